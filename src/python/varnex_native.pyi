"""Fast streaming inspection and editing of PowerPoint (.pptx) packages.

Every function returns pretty-printed JSON text describing what it read or did, except
update_workbook_cells, which returns the rewritten workbook as bytes. Failures of the
package or its XML raise RuntimeError whose message starts with one of "io error: ",
"zip error: ", "xml error: ", "xml text decode error: " or "invalid input: ".
"""

from collections.abc import Sequence

__all__: list[str]

def build_info_json() -> str:
    """Fixed build facts: profile, debug assertions, package name and version."""

def inspect_package_json(path: str) -> str:
    """Manifest of every ZIP entry: name, decompressed size, SHA-256 and kind, sorted by name."""

def summarize_presentation_json(path: str) -> str:
    """Every slide in presentation order (texts, shapes, tables, notes, relationships) and whether
    the package holds a VBA project."""

def summarize_slide_at_index_json(path: str, slide_index: int) -> str:
    """The summary of the slide at the zero-based position in presentation order."""

def roundtrip_package_json(input: str, output: str) -> str:
    """Copy the package byte for byte to `output` and return the manifest under the output path."""

def add_blank_slide_json(input: str, output: str) -> str:
    """Append an empty slide bound to the layout of the first slide that has one, with copies of
    that layout's placeholders; returns a SlideAddSummary (path, slide_part, relationship_id,
    layout_target, slide_id, slide_count, part_count, has_vba)."""

def add_blank_slide_with_layout_json(input: str, output: str, layout_index: int) -> str:
    """Append an empty slide bound to the layout at the zero-based index (layout parts in natural
    order); returns a SlideAddSummary."""

def duplicate_slide_json(input: str, output: str, source_slide_part: str) -> str:
    """Append a copy of the slide with its own charts, objects, notes and comments; layouts and media
    stay shared. Returns a SlideAddSummary."""

def delete_slide_json(input: str, output: str, target_slide_part: str) -> str:
    """Delete one slide and every part only it used; returns a SlideDeleteSummary (path,
    deleted_slide_parts, deleted_relationship_ids, survivor_count, part_count, has_vba)."""

def delete_slides_json(input: str, output: str, target_slide_parts: Sequence[str],
                       ordered_survivor_parts: Sequence[str] | None = None) -> str:
    """Delete slides and every part only they used, optionally giving the survivors a new order;
    returns a SlideDeleteSummary."""

def replace_slide_text_json(input: str, output: str, search: str, replacement: str) -> str:
    """Replace every occurrence of `search` in the text elements of every slide; returns a
    TextReplacementSummary (path, replacements, part_count, has_vba)."""

def replace_slide_text_at_index_json(input: str, output: str, slide_index: int, search: str, replacement: str) -> str:
    """Replace every occurrence of `search` in the text elements of one slide; returns a
    TextReplacementSummary (path, replacements, part_count, has_vba)."""

def replace_slide_text_run_at_index_json(input: str, output: str, slide_index: int, run_index: int,
                                         replacement: str) -> str:
    """Set the text of one run of a slide, keeping its run properties; returns a
    TextRunReplacementSummary (path, slide_index, run_index, replacements, part_count, has_vba)."""

def set_slide_shape_text_at_index_json(input: str, output: str, slide_index: int, shape_index: int,
                                       replacement: str) -> str:
    """Replace all paragraphs of a shape by one paragraph per line of `replacement`; returns a
    ShapeTextSetSummary (path, slide_index, shape_index, replacements, part_count, has_vba)."""

def set_slide_shape_paragraph_text_at_index_json(input: str, output: str, slide_index: int, shape_index: int,
                                                 paragraph_index: int, replacement: str) -> str:
    """Set the text of one paragraph of a shape, keeping its runs and their properties; returns a
    ParagraphTextSetSummary (path, slide_index, shape_index, paragraph_index, replacements,
    part_count, has_vba)."""

def replace_table_cell_text_json(input: str, output: str, slide_index: int, table_index: int, row_index: int,
                                 col_index: int, replacement: str) -> str:
    """Set the text of one table cell; returns a TableCellReplacementSummary (path, slide_index,
    table_index, row_index, col_index, replacements, part_count, has_vba)."""

def add_slide_placeholder_shape_json(input: str, output: str, slide_index: int, placeholder_type: str,
                                     placeholder_orient: str, placeholder_size: str | None,
                                     placeholder_idx: str | None) -> str:
    """Add one empty placeholder shape to a slide; returns a PlaceholderShapeAddSummary (path,
    slide_index, slide_part, placeholder_type, placeholder_idx, shape_id, part_count, has_vba)."""

def add_slide_placeholder_shapes_json(input: str, output: str, slide_index: int, placeholders_json: str) -> str:
    """Add the placeholders of a JSON list of objects (placeholder_type, placeholder_orient,
    placeholder_size, placeholder_idx: strings or null); returns a PlaceholderShapeBatchAddSummary
    (path, slide_index, slide_part, shape_ids, part_count, has_vba)."""

def add_slide_layout_placeholders_json(input: str, output: str, slide_index: int, layout_index: int) -> str:
    """Add a placeholder for each placeholder of the layout at the zero-based index; returns a
    PlaceholderShapeBatchAddSummary."""
def update_workbook_cells(xlsx: bytes, sheet_name: str, cells_json: str) -> bytes:
    """Write cells into the worksheet `sheet_name` of a workbook given as bytes (such as the one
    behind a chart) and return the new workbook. `cells_json` is a JSON array of
    [cell, kind, value] strings: kind "n" number, "s" string, "e" empty (clear)."""
