"""Fast streaming inspection and editing of PowerPoint (.pptx) packages.

The functions that read or edit a package return pretty-printed JSON text (a str) describing
what they read or did; update_workbook_cells, which edits a file held in memory, returns the
new file's bytes.
Failures of the package or its XML raise RuntimeError whose message starts with one of
"io error: ", "zip error: ", "xml error: ", "xml text decode error: " or "invalid input: ".
"""

# One `def` per exported function, in any order: every parameter and the return annotated
# (`str` for JSON results, `bytes` for file contents), a parameter that may be omitted written
# `name: T | None = None`. `make test` checks this file against the built module
# (mypy.stubtest): a function missing here, a stub without a function, or a parameter name,
# order or default that differs fails the suite.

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

def add_slide_table_json(input: str, output: str, slide_index: int, rows: int, cols: int, x_emu: int, y_emu: int,
                         cx_emu: int, cy_emu: int) -> str:
    """Add a table of empty cells to a slide; returns a TableAddSummary (path, slide_index,
    slide_part, table_index, shape_id, rows, cols, part_count, has_vba)."""

def add_slide_table_with_cell_texts_json(input: str, output: str, slide_index: int, rows: int, cols: int, x_emu: int,
                                         y_emu: int, cx_emu: int, cy_emu: int, cell_texts_json: str) -> str:
    """Add a table with text in the cells of a JSON list of [row, col, text]; returns a
    TableAddSummary."""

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

# ---- Shape insertion. Every function adds its shape as the last child of its target: the
# slide's shape tree, a top-level group (`group_index` counts top-level groups), a group nested
# in it or one level deeper (`nested_group_child_index`, `deeper_group_child_index` count all
# child shapes), or a new group created in a top-level group (`..._in_new_group_...`). ----

def replace_slide_image_json(input: str, output: str, relationship_id: str, image_path: str) -> str:
    """Replace the image behind an image relationship id on every slide; returns an
    ImageReplacementSummary (path, relationship_id, replacements, replaced_parts, part_count, has_vba)."""

def replace_slide_image_at_index_json(input: str, output: str, slide_index: int, relationship_id: str,
                                      image_path: str) -> str:
    """Replace the image behind an image relationship id on one slide; returns an ImageReplacementSummary."""

def add_slide_image_json(input: str, output: str, slide_index: int, image_path: str, x_emu: int, y_emu: int,
                         cx_emu: int, cy_emu: int) -> str:
    """Add a picture to a slide; returns an ImageAddSummary (path, slide_index, slide_part,
    relationship_id, image_part, shape_id, part_count, has_vba)."""

def add_slide_group_image_json(input: str, output: str, slide_index: int, group_index: int, image_path: str,
                               x_emu: int, y_emu: int, cx_emu: int, cy_emu: int) -> str:
    """Add a picture to a top-level group; returns an ImageAddSummary."""

def add_slide_nested_group_image_json(input: str, output: str, slide_index: int, group_index: int,
                                      nested_group_child_index: int, image_path: str, x_emu: int, y_emu: int,
                                      cx_emu: int, cy_emu: int) -> str:
    """Add a picture to a nested group; returns an ImageAddSummary."""

def add_slide_deeper_nested_group_image_json(input: str, output: str, slide_index: int, group_index: int,
                                             nested_group_child_index: int, deeper_group_child_index: int,
                                             image_path: str, x_emu: int, y_emu: int, cx_emu: int,
                                             cy_emu: int) -> str:
    """Add a picture to a group nested one level deeper; returns an ImageAddSummary."""

def add_slide_nested_group_image_in_new_group_json(input: str, output: str, slide_index: int, group_index: int,
                                                   image_path: str, x_emu: int, y_emu: int, cx_emu: int,
                                                   cy_emu: int) -> str:
    """Add a picture inside a new group made in a top-level group; returns an ImageAddSummary."""

def add_slide_movie_json(input: str, output: str, slide_index: int, movie_path: str, poster_frame_path: str,
                         x_emu: int, y_emu: int, cx_emu: int, cy_emu: int, mime_type: str) -> str:
    """Add a movie with its poster image to a slide; returns a MovieAddSummary (path, slide_index,
    slide_part, media_relationship_id, video_relationship_id, poster_relationship_id, media_part,
    poster_part, shape_id, part_count, has_vba)."""

def add_slide_ole_object_json(input: str, output: str, slide_index: int, object_path: str, prog_id: str, x_emu: int,
                              y_emu: int, cx_emu: int, cy_emu: int, icon_path: str | None, icon_cx_emu: int,
                              icon_cy_emu: int) -> str:
    """Embed a file as an OLE object shown as an icon; returns an OleObjectAddSummary (path,
    slide_index, slide_part, ole_relationship_id, icon_relationship_id, ole_part, icon_part,
    shape_id, part_count, has_vba)."""

def add_slide_group_ole_object_json(input: str, output: str, slide_index: int, group_index: int, object_path: str,
                                    prog_id: str, x_emu: int, y_emu: int, cx_emu: int, cy_emu: int,
                                    icon_path: str | None, icon_cx_emu: int, icon_cy_emu: int) -> str:
    """Embed an OLE object in a top-level group; returns an OleObjectAddSummary."""

def add_slide_nested_group_ole_object_json(input: str, output: str, slide_index: int, group_index: int,
                                           nested_group_child_index: int, object_path: str, prog_id: str,
                                           x_emu: int, y_emu: int, cx_emu: int, cy_emu: int,
                                           icon_path: str | None, icon_cx_emu: int, icon_cy_emu: int) -> str:
    """Embed an OLE object in a nested group; returns an OleObjectAddSummary."""

def add_slide_deeper_nested_group_ole_object_json(input: str, output: str, slide_index: int, group_index: int,
                                                  nested_group_child_index: int, deeper_group_child_index: int,
                                                  object_path: str, prog_id: str, x_emu: int, y_emu: int,
                                                  cx_emu: int, cy_emu: int, icon_path: str | None,
                                                  icon_cx_emu: int, icon_cy_emu: int) -> str:
    """Embed an OLE object in a group nested one level deeper; returns an OleObjectAddSummary."""

def add_slide_nested_group_ole_object_in_new_group_json(input: str, output: str, slide_index: int, group_index: int,
                                                        object_path: str, prog_id: str, x_emu: int, y_emu: int,
                                                        cx_emu: int, cy_emu: int, icon_path: str | None,
                                                        icon_cx_emu: int, icon_cy_emu: int) -> str:
    """Embed an OLE object inside a new group made in a top-level group; returns an OleObjectAddSummary."""

def add_slide_auto_shape_json(input: str, output: str, slide_index: int, preset_geometry: str, x_emu: int, y_emu: int,
                              cx_emu: int, cy_emu: int) -> str:
    """Add a preset auto shape with a centred empty paragraph; returns an AutoShapeAddSummary (path,
    slide_index, slide_part, preset_geometry, shape_id, part_count, has_vba)."""

def add_slide_auto_shape_with_text_json(input: str, output: str, slide_index: int, preset_geometry: str, x_emu: int,
                                        y_emu: int, cx_emu: int, cy_emu: int, text: str) -> str:
    """Add a preset auto shape holding one paragraph per line of `text`; returns an AutoShapeAddSummary."""

def add_slide_auto_shape_with_options_json(input: str, output: str, slide_index: int, preset_geometry: str,
                                           x_emu: int, y_emu: int, cx_emu: int, cy_emu: int, text: str | None,
                                           adjustment_guides_json: str) -> str:
    """Add a preset auto shape with optional text and adjustment guides given as a JSON list of
    [name, value] pairs; returns an AutoShapeAddSummary."""

def add_slide_text_box_json(input: str, output: str, slide_index: int, x_emu: int, y_emu: int, cx_emu: int,
                            cy_emu: int) -> str:
    """Add an empty text box; returns a TextBoxAddSummary (path, slide_index, slide_part, shape_id,
    part_count, has_vba)."""

def add_slide_text_box_with_text_json(input: str, output: str, slide_index: int, x_emu: int, y_emu: int, cx_emu: int,
                                      cy_emu: int, text: str) -> str:
    """Add a text box holding one paragraph per line of `text`; returns a TextBoxAddSummary."""

def add_slide_group_text_box_with_text_json(input: str, output: str, slide_index: int, group_index: int, x_emu: int,
                                            y_emu: int, cx_emu: int, cy_emu: int, text: str) -> str:
    """Add a text box to a top-level group; returns a TextBoxAddSummary."""

def add_slide_nested_group_text_box_with_text_json(input: str, output: str, slide_index: int, group_index: int,
                                                   nested_group_child_index: int, x_emu: int, y_emu: int,
                                                   cx_emu: int, cy_emu: int, text: str) -> str:
    """Add a text box to a group nested in a top-level group; returns a TextBoxAddSummary."""

def add_slide_deeper_nested_group_text_box_with_text_json(input: str, output: str, slide_index: int, group_index: int,
                                                          nested_group_child_index: int, deeper_group_child_index: int,
                                                          x_emu: int, y_emu: int, cx_emu: int, cy_emu: int,
                                                          text: str) -> str:
    """Add a text box to a group nested two levels down; returns a TextBoxAddSummary."""

def add_slide_nested_group_text_box_in_new_group_with_text_json(input: str, output: str, slide_index: int,
                                                                group_index: int, x_emu: int, y_emu: int, cx_emu: int,
                                                                cy_emu: int, text: str) -> str:
    """Add a text box inside a new group appended to a top-level group; returns a TextBoxAddSummary
    whose shape_id is the text box's."""

def add_slide_group_auto_shape_with_text_json(input: str, output: str, slide_index: int, group_index: int,
                                              preset_geometry: str, x_emu: int, y_emu: int, cx_emu: int, cy_emu: int,
                                              text: str) -> str:
    """Add an auto shape with text to a top-level group; returns an AutoShapeAddSummary."""

def add_slide_nested_group_auto_shape_with_text_json(input: str, output: str, slide_index: int, group_index: int,
                                                     nested_group_child_index: int, preset_geometry: str, x_emu: int,
                                                     y_emu: int, cx_emu: int, cy_emu: int, text: str) -> str:
    """Add an auto shape with text to a group nested in a top-level group; returns an AutoShapeAddSummary."""

def add_slide_deeper_nested_group_auto_shape_with_text_json(input: str, output: str, slide_index: int,
                                                            group_index: int, nested_group_child_index: int,
                                                            deeper_group_child_index: int, preset_geometry: str,
                                                            x_emu: int, y_emu: int, cx_emu: int, cy_emu: int,
                                                            text: str) -> str:
    """Add an auto shape with text to a group nested two levels down; returns an AutoShapeAddSummary."""

def add_slide_nested_group_auto_shape_in_new_group_with_text_json(input: str, output: str, slide_index: int,
                                                                  group_index: int, preset_geometry: str, x_emu: int,
                                                                  y_emu: int, cx_emu: int, cy_emu: int,
                                                                  text: str) -> str:
    """Add an auto shape with text inside a new group appended to a top-level group; returns an
    AutoShapeAddSummary whose shape_id is the auto shape's."""

def add_slide_connector_json(input: str, output: str, slide_index: int, preset_geometry: str, begin_x_emu: int,
                             begin_y_emu: int, end_x_emu: int, end_y_emu: int) -> str:
    """Add a connector (line, bentConnector3 or curvedConnector3) from the begin point to the end
    point; returns a ConnectorAddSummary (path, slide_index, slide_part, preset_geometry, shape_id,
    part_count, has_vba)."""

def add_slide_connected_connector_json(input: str, output: str, slide_index: int, preset_geometry: str,
                                       begin_x_emu: int, begin_y_emu: int, end_x_emu: int, end_y_emu: int,
                                       begin_shape_id: int | None, begin_cxn_pt_idx: int | None,
                                       end_shape_id: int | None, end_cxn_pt_idx: int | None) -> str:
    """Add a connector whose ends are glued to the shapes with the given ids (an end without a
    shape id stays free; a missing point index is 0); returns a ConnectorAddSummary."""

def add_slide_connected_connector_with_auto_shapes_json(
        input: str, output: str, slide_index: int, begin_preset_geometry: str, begin_x_emu: int, begin_y_emu: int,
        begin_cx_emu: int, begin_cy_emu: int, end_preset_geometry: str, end_x_emu: int, end_y_emu: int,
        end_cx_emu: int, end_cy_emu: int, connector_preset_geometry: str, connector_begin_x_emu: int,
        connector_begin_y_emu: int, connector_end_x_emu: int, connector_end_y_emu: int, begin_cxn_pt_idx: int,
        end_cxn_pt_idx: int) -> str:
    """Add two auto shapes and a connector glued from the first to the second; returns a
    ConnectorAddSummary for the connector."""

def add_slide_group_connector_json(input: str, output: str, slide_index: int, group_index: int,
                                   preset_geometry: str, begin_x_emu: int, begin_y_emu: int, end_x_emu: int,
                                   end_y_emu: int) -> str:
    """Add a connector to a top-level group; returns a ConnectorAddSummary."""

def add_slide_connected_group_connector_json(input: str, output: str, slide_index: int, group_index: int,
                                             preset_geometry: str, begin_x_emu: int, begin_y_emu: int,
                                             end_x_emu: int, end_y_emu: int, begin_shape_id: int | None,
                                             begin_cxn_pt_idx: int | None, end_shape_id: int | None,
                                             end_cxn_pt_idx: int | None) -> str:
    """Add a connector with optional connection sites to a top-level group; returns a ConnectorAddSummary."""

def add_slide_connected_group_connector_with_auto_shapes_json(
        input: str, output: str, slide_index: int, group_index: int, begin_preset_geometry: str, begin_x_emu: int,
        begin_y_emu: int, begin_cx_emu: int, begin_cy_emu: int, end_preset_geometry: str, end_x_emu: int,
        end_y_emu: int, end_cx_emu: int, end_cy_emu: int, connector_preset_geometry: str,
        connector_begin_x_emu: int, connector_begin_y_emu: int, connector_end_x_emu: int, connector_end_y_emu: int,
        begin_cxn_pt_idx: int, end_cxn_pt_idx: int) -> str:
    """Add two auto shapes and a glued connector to a top-level group; returns a ConnectorAddSummary
    for the connector."""

def add_slide_nested_group_connector_json(input: str, output: str, slide_index: int, group_index: int,
                                          nested_group_child_index: int, preset_geometry: str, begin_x_emu: int,
                                          begin_y_emu: int, end_x_emu: int, end_y_emu: int) -> str:
    """Add a connector to a group nested in a top-level group; returns a ConnectorAddSummary."""

def add_slide_deeper_nested_group_connector_json(input: str, output: str, slide_index: int, group_index: int,
                                                 nested_group_child_index: int, deeper_group_child_index: int,
                                                 preset_geometry: str, begin_x_emu: int, begin_y_emu: int,
                                                 end_x_emu: int, end_y_emu: int) -> str:
    """Add a connector to a group nested two levels down; returns a ConnectorAddSummary."""

def add_slide_nested_group_connector_in_new_group_json(input: str, output: str, slide_index: int, group_index: int,
                                                       preset_geometry: str, begin_x_emu: int, begin_y_emu: int,
                                                       end_x_emu: int, end_y_emu: int) -> str:
    """Add a connector inside a new group appended to a top-level group; returns a
    ConnectorAddSummary whose shape_id is the connector's."""

def add_slide_group_shape_json(input: str, output: str, slide_index: int) -> str:
    """Add an empty group with an all-zero transform to the slide; returns a GroupShapeAddSummary
    (path, slide_index, slide_part, shape_id, part_count, has_vba)."""

def add_slide_nested_group_shape_json(input: str, output: str, slide_index: int, group_index: int) -> str:
    """Add an empty group to a top-level group; returns a GroupShapeAddSummary."""

def add_slide_group_shape_to_nested_group_json(input: str, output: str, slide_index: int, group_index: int,
                                               nested_group_child_index: int) -> str:
    """Add an empty group to a group nested in a top-level group; returns a GroupShapeAddSummary."""

def add_slide_group_shape_to_deeper_nested_group_json(input: str, output: str, slide_index: int, group_index: int,
                                                      nested_group_child_index: int,
                                                      deeper_group_child_index: int) -> str:
    """Add an empty group to a group nested two levels down; returns a GroupShapeAddSummary."""

def group_slide_existing_group_children_json(input: str, output: str, slide_index: int, group_index: int,
                                             child_indices: Sequence[int]) -> str:
    """Move the chosen children of a top-level group, in list order, into a new group appended to
    it, framed by their bounding box; returns a GroupShapeAddSummary for the new group."""

def group_slide_existing_nested_group_children_json(input: str, output: str, slide_index: int, group_index: int,
                                                    nested_group_child_index: int,
                                                    child_indices: Sequence[int]) -> str:
    """Regroup children of a group nested in a top-level group; returns a GroupShapeAddSummary."""

def group_slide_existing_deeper_nested_group_children_json(input: str, output: str, slide_index: int,
                                                           group_index: int, nested_group_child_index: int,
                                                           deeper_group_child_index: int,
                                                           child_indices: Sequence[int]) -> str:
    """Regroup children of a group nested two levels down; returns a GroupShapeAddSummary."""

def add_slide_freeform_shape_json(input: str, output: str, slide_index: int, x_emu: int, y_emu: int, cx_emu: int,
                                  cy_emu: int, path_w: int, path_h: int, operations_json: str) -> str:
    """Add a freeform shape whose one path is the JSON list of move_to, line_to and close steps
    in a path_w by path_h space (positions may be negative); returns a FreeformShapeAddSummary
    (path, slide_index, slide_part, shape_id, part_count, has_vba)."""

def add_slide_freeform_shape_with_text_json(input: str, output: str, slide_index: int, x_emu: int, y_emu: int,
                                            cx_emu: int, cy_emu: int, path_w: int, path_h: int, operations_json: str,
                                            text: str) -> str:
    """Add a freeform shape holding one paragraph per line of `text`; returns a FreeformShapeAddSummary."""

def add_slide_group_freeform_shape_with_text_json(input: str, output: str, slide_index: int, group_index: int,
                                                  x_emu: int, y_emu: int, cx_emu: int, cy_emu: int, path_w: int,
                                                  path_h: int, operations_json: str, text: str) -> str:
    """Add a freeform shape with text to a top-level group; returns a FreeformShapeAddSummary."""

def add_slide_nested_group_freeform_shape_with_text_json(input: str, output: str, slide_index: int, group_index: int,
                                                         nested_group_child_index: int, x_emu: int, y_emu: int,
                                                         cx_emu: int, cy_emu: int, path_w: int, path_h: int,
                                                         operations_json: str, text: str) -> str:
    """Add a freeform shape with text to a group nested in a top-level group; returns a
    FreeformShapeAddSummary."""

def add_slide_deeper_nested_group_freeform_shape_with_text_json(input: str, output: str, slide_index: int,
                                                                group_index: int, nested_group_child_index: int,
                                                                deeper_group_child_index: int, x_emu: int, y_emu: int,
                                                                cx_emu: int, cy_emu: int, path_w: int, path_h: int,
                                                                operations_json: str, text: str) -> str:
    """Add a freeform shape with text to a group nested two levels down; returns a FreeformShapeAddSummary."""

def add_slide_nested_group_freeform_shape_in_new_group_with_text_json(input: str, output: str, slide_index: int,
                                                                      group_index: int, x_emu: int, y_emu: int,
                                                                      cx_emu: int, cy_emu: int, path_w: int,
                                                                      path_h: int, operations_json: str,
                                                                      text: str) -> str:
    """Add a freeform shape with text inside a new group appended to a top-level group; returns a
    FreeformShapeAddSummary whose shape_id is the freeform's."""

def apply_edit_batch_json(input: str, output: str, edits_json: str) -> str:
    """Apply a JSON array of typed edit operations slide by slide in one pass; returns an
    EditBatchSummary (path, edits, replacements, part_count, has_vba)."""
