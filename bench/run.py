"""Benchmarks varnex against the alternative a user would pick, one run per workload.

Each workload runs in a fresh child process so that its peak memory can be read on its own:
the child reports its wall time and how far its resident set grew above what it held before the
workload started. Generated inputs are cached in bench/out/.

    python bench/run.py                 # every workload
    python bench/run.py inspect         # workloads whose name contains "inspect"
    python bench/run.py --repeat 5      # fastest of five runs per tool (a shared machine is noisy)
"""

from __future__ import annotations

import argparse
import hashlib
import json
import os
import resource
import shutil
import subprocess
import sys
import time
import zipfile
from pathlib import Path

OUT = Path(__file__).resolve().parent / "out"


# ---- generated inputs ----

def media_package(path: Path, entries: int = 400, media_bytes: int = 160_000, xml_bytes: int = 40_000) -> Path:
    """A package-shaped archive: hundreds of XML parts and incompressible media, 60+ MB."""
    if path.exists():
        return path
    rng = __import__("random").Random(7)
    path.parent.mkdir(parents=True, exist_ok=True)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("[Content_Types].xml", '<?xml version="1.0"?><Types/>')
        for i in range(1, entries + 1):
            text = ('<p:sp><p:txBody><a:p><a:r><a:t>Shape %d text %d</a:t></a:r></a:p></p:txBody></p:sp>' % (i, i))
            archive.writestr(f"ppt/slides/slide{i}.xml", "<p:sld>" + text * (xml_bytes // len(text)) + "</p:sld>")
            archive.writestr(zipfile.ZipInfo(f"ppt/media/image{i}.png"), rng.randbytes(media_bytes),
                             compress_type=zipfile.ZIP_STORED)
    return path


def inflating_package(path: Path, inflated: int = 1 << 30) -> Path:
    """A 1 MB package whose one media entry inflates to 1 GiB of zeros: what a reader must
    stream rather than hold."""
    if path.exists():
        return path
    path.parent.mkdir(parents=True, exist_ok=True)
    zeros = bytes(1 << 20)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        archive.writestr("[Content_Types].xml", '<?xml version="1.0"?><Types/>')
        with archive.open("ppt/media/image1.png", "w") as entry:
            for _ in range(inflated >> 20):
                entry.write(zeros)
    return path


def paragraph_slide_package(path: Path, megabytes: int = 100) -> Path:
    """A deck of one slide that is nothing but short paragraphs, 100 MB of them (300 KB
    compressed): dense records for a summary, whose memory must stay a small multiple of the
    slide besides its result."""
    if path.exists():
        return path
    path.parent.mkdir(parents=True, exist_ok=True)
    head = ('<p:sld xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" xmlns:p="http://schemas.'
            'openxmlformats.org/presentationml/2006/main"><p:cSld><p:spTree><p:sp><p:nvSpPr><p:cNvPr id="2" '
            'name="Text"/><p:cNvSpPr txBox="1"/><p:nvPr/></p:nvSpPr><p:txBody><a:bodyPr/>')
    paragraph = '<a:p><a:r><a:rPr lang="en-US"/><a:t>Paragraph text</a:t></a:r></a:p>'
    block = (paragraph * 10_000).encode()
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        with archive.open("ppt/slides/slide1.xml", "w") as entry:
            entry.write(head.encode())
            for _ in range(megabytes * 1_000_000 // len(block)):
                entry.write(block)
            entry.write(b"</p:txBody></p:sp></p:spTree></p:cSld></p:sld>")
    return path


def text_deck(path: Path, slides: int = 300, image_px: int = 256, table: bool = False) -> Path:
    """A python-pptx deck: every slide has a title, a text box with a few paragraphs and its own
    noise picture (incompressible, so the media dominates the package size); with `table`, also a
    small table."""
    if path.exists():
        return path
    from io import BytesIO

    from PIL import Image
    from pptx import Presentation
    from pptx.util import Inches

    rng = __import__("random").Random(11)
    path.parent.mkdir(parents=True, exist_ok=True)
    deck = Presentation()
    for number in range(1, slides + 1):
        slide = deck.slides.add_slide(deck.slide_layouts[5])
        slide.shapes.title.text = f"Revenue review {number}"
        frame = slide.shapes.add_textbox(Inches(1), Inches(1.5), Inches(5), Inches(3)).text_frame
        frame.text = f"Revenue grew in region {number}"
        for line in ("Costs were flat", "Revenue outlook is stable", "Questions & answers"):
            frame.add_paragraph().text = line
        image = BytesIO()
        Image.frombytes("RGB", (image_px, image_px), rng.randbytes(image_px * image_px * 3)).save(image, "PNG")
        image.seek(0)
        slide.shapes.add_picture(image, Inches(6), Inches(1.5), Inches(3), Inches(3))
        if table:
            cells = slide.shapes.add_table(3, 3, Inches(1), Inches(5), Inches(5), Inches(1.5)).table
            for row in range(3):
                for col in range(3):
                    cells.cell(row, col).text = f"r{row}c{col} of {number}"
    deck.save(str(path))
    return path


# ---- workloads: each returns a callable for the child process ----

def inspect_varnex(path: str):
    import varnex_native
    return lambda: varnex_native.inspect_package_json(path)


def inspect_zipfile(path: str):
    def run():
        parts = []
        with zipfile.ZipFile(path) as archive:
            for info in archive.infolist():
                data = archive.read(info)
                parts.append({"name": info.filename, "size": len(data),
                              "sha256": hashlib.sha256(data).hexdigest()})
        parts.sort(key=lambda p: p["name"].encode())
        return json.dumps({"path": path, "parts": parts}, indent=2)
    return run


def copy_file(path: str):
    target = str(OUT / "copy.tmp")
    return lambda: shutil.copyfile(path, target)


def summary_deck(path: Path, slides: int = 300) -> Path:
    """A python-pptx deck where every slide has text boxes with formatted runs, line breaks and a
    slide-number field, a table, nested groups, pictures and notes."""
    if path.exists():
        return path
    sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "python"))
    from rich_deck import rich_pptx
    path.parent.mkdir(parents=True, exist_ok=True)
    return rich_pptx(path, slides)


def summarize_varnex(path: str):
    import varnex_native
    return lambda: varnex_native.summarize_presentation_json(path)


def summarize_pptx_text(path: str):
    """python-pptx reading the text alone: every shape's paragraphs and runs, tables, notes."""
    from pptx import Presentation
    from pptx.enum.shapes import MSO_SHAPE_TYPE

    def shape_info(shape) -> dict:
        item = {"id": shape.shape_id, "name": shape.name}
        if shape.shape_type == MSO_SHAPE_TYPE.GROUP:
            item["children"] = [shape_info(child) for child in shape.shapes]
        if shape.has_text_frame:
            item["paragraphs"] = [{"text": p.text, "runs": [r.text for r in p.runs]}
                                  for p in shape.text_frame.paragraphs]
        if getattr(shape, "has_table", False):
            item["table"] = [[cell.text for cell in row.cells] for row in shape.table.rows]
        return item

    def run():
        slides = []
        for slide in Presentation(path).slides:
            notes = slide.notes_slide.notes_text_frame.text if slide.has_notes_slide else ""
            slides.append({"part": str(slide.part.partname), "shapes": [shape_info(s) for s in slide.shapes],
                           "notes": notes})
        return json.dumps({"path": path, "slides": slides}, indent=2)
    return run


def summarize_pptx(path: str):
    """python-pptx reading what a slide summary reports: every shape's identity, kind,
    placeholder, position and text frame (paragraphs, runs and their formatting), tables, group
    children, the slide's relationships and its notes."""
    from pptx import Presentation
    from pptx.enum.shapes import MSO_SHAPE_TYPE

    def run_info(run) -> dict:
        font = run.font
        return {"text": run.text, "bold": font.bold, "italic": font.italic, "underline": bool(font.underline),
                "size": font.size, "font": font.name}

    def shape_info(shape) -> dict:
        item = {"id": shape.shape_id, "name": shape.name, "kind": str(shape.shape_type),
                "placeholder": shape.is_placeholder, "xfrm": [shape.left, shape.top, shape.width, shape.height]}
        if shape.is_placeholder:
            item["placeholder_type"] = str(shape.placeholder_format.type)
        if shape.shape_type == MSO_SHAPE_TYPE.GROUP:
            item["children"] = [shape_info(child) for child in shape.shapes]
        if shape.has_text_frame:
            item["paragraphs"] = [{"text": p.text, "runs": [run_info(r) for r in p.runs]}
                                  for p in shape.text_frame.paragraphs]
        if getattr(shape, "has_table", False):
            item["table"] = [[cell.text for cell in row.cells] for row in shape.table.rows]
        return item

    def run():
        slides = []
        for slide in Presentation(path).slides:
            notes = slide.notes_slide.notes_text_frame.text if slide.has_notes_slide else ""
            relationships = [(rid, rel.reltype, rel.target_ref) for rid, rel in slide.part.rels.items()]
            slides.append({"part": str(slide.part.partname), "shapes": [shape_info(s) for s in slide.shapes],
                           "notes": notes, "relationships": relationships})
        return json.dumps({"path": path, "slides": slides}, indent=2, default=str)
    return run
TEXT_SLIDE = 150  # the slide that the one-slide text edit changes


def text_replace_varnex(slide_index):
    def factory(path: str):
        import varnex_native
        target = str(OUT / "text.varnex.pptx")
        if slide_index is None:
            return lambda: varnex_native.replace_slide_text_json(path, target, "Revenue", "Income")
        return lambda: varnex_native.replace_slide_text_at_index_json(path, target, slide_index, "Revenue", "Income")
    return factory


def text_replace_python_pptx(slide_index):
    def factory(path: str):
        from pptx import Presentation
        target = str(OUT / "text.python-pptx.pptx")

        def run():
            deck = Presentation(path)
            slides = list(deck.slides) if slide_index is None else [deck.slides[slide_index]]
            for slide in slides:
                for shape in slide.shapes:
                    if not shape.has_text_frame:
                        continue
                    for paragraph in shape.text_frame.paragraphs:
                        for piece in paragraph.runs:
                            if "Revenue" in piece.text:
                                piece.text = piece.text.replace("Revenue", "Income")
            deck.save(target)
        return run
    return factory


def add_shape_varnex(path: str):
    import varnex_native
    target = str(OUT / "shape.varnex.pptx")
    return lambda: varnex_native.add_slide_auto_shape_with_text_json(
        path, target, TEXT_SLIDE, "roundRect", 914400, 4572000, 2743200, 914400, "Added & checked")


def add_shape_python_pptx(path: str):
    from pptx import Presentation
    from pptx.enum.shapes import MSO_SHAPE
    target = str(OUT / "shape.python-pptx.pptx")

    def run():
        deck = Presentation(path)
        shape = deck.slides[TEXT_SLIDE].shapes.add_shape(MSO_SHAPE.ROUNDED_RECTANGLE, 914400, 4572000, 2743200, 914400)
        shape.text_frame.text = "Added & checked"
BATCH_EDITS = 1000  # spread over the 300 slides of the text deck


def batch_edits(count: int = BATCH_EDITS, slides: int = 300) -> list[dict]:
    """Shape texts, paragraph texts and positions on every slide, then a few deletions: one round
    of each kind over the slides in turn, the deletions (every tenth) in the last round."""
    edits = []
    for i in range(count):
        slide, round_ = i % slides, i // slides
        if round_ == 0:
            edits.append({"type": "set_shape_text", "slide_index": slide, "shape_index": 0,
                          "replacement": f"Income review {slide}"})
        elif round_ == 1:
            edits.append({"type": "set_paragraph_text", "slide_index": slide, "shape_index": 1, "paragraph_index": 1,
                          "replacement": f"Costs fell {slide}"})
        elif i % 10 or round_ == 2:
            edits.append({"type": "set_shape_geometry", "slide_index": slide, "shape_index": 1 + (round_ > 2),
                          "x_emu": 12700 * slide, "y_emu": 914400, "cx_emu": 3657600, "cy_emu": 914400})
        else:
            edits.append({"type": "delete_shape", "slide_index": slide, "shape_index": 2})
    return edits


def edit_batch_varnex(count: int):
    def factory(path: str):
        import varnex_native
        target = str(OUT / "batch.varnex.pptx")
        edits = json.dumps(batch_edits(count))
        return lambda: varnex_native.apply_edit_batch_json(path, target, edits)
    return factory


def edit_batch_python_pptx(path: str):
    """The same edits with python-pptx: texts, paragraph runs, positions; deletions last, as the
    batch applies them."""
    from pptx import Presentation
    target = str(OUT / "batch.python-pptx.pptx")
    edits = batch_edits()

    def run():
        deck = Presentation(path)
        slides = list(deck.slides)
        deletions = []
        for edit in edits:
            shapes = slides[edit["slide_index"]].shapes
            kind = edit["type"]
            if kind == "set_shape_text":
                shapes[edit["shape_index"]].text_frame.text = edit["replacement"]
            elif kind == "set_paragraph_text":
                runs = shapes[edit["shape_index"]].text_frame.paragraphs[edit["paragraph_index"]].runs
                runs[0].text = edit["replacement"]
                for other in runs[1:]:
                    other.text = ""
            elif kind == "set_shape_geometry":
                shape = shapes[edit["shape_index"]]
                shape.left, shape.top, shape.width, shape.height = (
                    edit["x_emu"], edit["y_emu"], edit["cx_emu"], edit["cy_emu"])
            else:
                deletions.append(shapes[edit["shape_index"]]._element)
        for element in deletions:
            element.getparent().remove(element)
        deck.save(target)
    return run


def text_addition_edits(slides: int = 300) -> list[dict]:
    """On every slide's text box: a paragraph appended, a run appended to its first paragraph, a
    line break at the end of its second."""
    edits = []
    for slide in range(slides):
        edits += [
            {"type": "append_paragraph_text", "slide_index": slide, "shape_index": 1, "text": f"Added {slide}"},
            {"type": "append_text_run", "slide_index": slide, "shape_index": 1, "paragraph_index": 0,
             "text": " and more"},
            {"type": "insert_paragraph_line_break", "slide_index": slide, "shape_index": 1, "paragraph_index": 1,
             "run_slot": 1},
        ]
    return edits


def text_additions_varnex(path: str):
    import varnex_native
    target = str(OUT / "text-additions.varnex.pptx")
    edits = json.dumps(text_addition_edits())
    return lambda: varnex_native.apply_edit_batch_json(path, target, edits)


def text_additions_python_pptx(path: str):
    from pptx import Presentation
    target = str(OUT / "text-additions.python-pptx.pptx")

    def run():
        deck = Presentation(path)
        for slide, page in enumerate(deck.slides):
            frame = page.shapes[1].text_frame
            frame.add_paragraph().text = f"Added {slide}"
            frame.paragraphs[0].add_run().text = " and more"
            frame.paragraphs[1].add_line_break()
        deck.save(target)
    return run


def table_structure_edits(slides: int = 300) -> list[dict]:
    """On the table of every slide: a row inserted, two cells merged with a new text, the style
    flags changed, a column deleted."""
    edits = []
    for slide in range(slides):
        at = {"slide_index": slide, "table_index": 0}
        edits += [{"type": "insert_table_row", **at, "row_index": 1},
                  {"type": "set_table_cell_merge", **at, "row_min": 0, "row_max": 0, "col_min": 0, "col_max": 1,
                   "kind": "merge", "paragraphs": [f"Totals {slide}"]},
                  {"type": "set_table_style_flags", **at, "flags": {"firstRow": False, "bandCol": True}},
                  {"type": "delete_table_column", **at, "col_index": 2}]
    return edits


def table_structure_varnex(path: str):
    import varnex_native
    target = str(OUT / "tables.varnex.pptx")
    edits = json.dumps(table_structure_edits())
    return lambda: varnex_native.apply_edit_batch_json(path, target, edits)


def table_structure_python_pptx(path: str):
    """The same with python-pptx: its merge and flag properties, and lxml for the rows and columns
    it has no call for (a copy of the row above with empty texts; a column's grid entry and cells)."""
    from copy import deepcopy

    from pptx import Presentation
    target = str(OUT / "tables.python-pptx.pptx")

    def run():
        deck = Presentation(path)
        for number, slide in enumerate(deck.slides):
            table = next(shape for shape in slide.shapes if shape.has_table).table
            rows = table._tbl.tr_lst
            copy = deepcopy(rows[0])
            for text in copy.iter("{http://schemas.openxmlformats.org/drawingml/2006/main}t"):
                text.text = ""
            rows[0].addnext(copy)
            table.cell(0, 0).merge(table.cell(0, 1))
            table.cell(0, 0).text = f"Totals {number}"
            table.first_row, table.vert_banding = False, True
            grid = table._tbl.tblGrid
            grid.remove(grid.gridCol_lst[2])
            for row in table._tbl.tr_lst:
                row.remove(row.tc_lst[2])
        deck.save(target)
    return run


RESTYLE = {"bold": True, "size": 20 * 12700, "color": "1F4E79", "name": "Georgia"}


def restyle_edits(path: str) -> list[dict]:
    """set_text_run_formatting for every run of every slide: bold, 20 pt, a colour, a font. The
    runs are counted in the slide XML (start and self-closing `a:r` tags), slides in order."""
    import re
    edits = []
    with zipfile.ZipFile(path) as archive:
        names = [n for n in archive.namelist() if re.fullmatch(r"ppt/slides/slide\d+\.xml", n)]
        names.sort(key=lambda n: int(re.search(r"\d+", n).group()))
        for slide, name in enumerate(names):
            runs = len(re.findall(rb"<a:r[ />]", archive.read(name)))
            for run in range(runs):
                edit = {"type": "set_text_run_formatting", "slide_index": slide, "run_index": run}
                for field in ("bold", "italic", "underline", "size", "name", "color"):
                    edit[f"set_{field}"] = field in RESTYLE
                    edit[field] = RESTYLE.get(field)
                edits.append(edit)
    return edits


def restyle_varnex(path: str):
    import varnex_native
    target = str(OUT / "restyle.varnex.pptx")
    edits = json.dumps(restyle_edits(path))
    return lambda: varnex_native.apply_edit_batch_json(path, target, edits)


def restyle_python_pptx(path: str):
    from pptx import Presentation
    from pptx.dml.color import RGBColor
    target = str(OUT / "restyle.python-pptx.pptx")

    def run():
        deck = Presentation(path)
        for slide in deck.slides:
            for shape in slide.shapes:
                if not shape.has_text_frame:
                    continue
                for paragraph in shape.text_frame.paragraphs:
                    for piece in paragraph.runs:
                        font = piece.font
                        font.bold, font.size, font.name = RESTYLE["bold"], RESTYLE["size"], RESTYLE["name"]
                        font.color.rgb = RGBColor.from_string(RESTYLE["color"])
        deck.save(target)
    return run


def picture_file(px: int = 200) -> str:
    """A noise PNG unlike every picture of the decks (a new media part for both tools)."""
    path = OUT / f"picture-{px}.png"
    if not path.exists():
        from PIL import Image
        rng = __import__("random").Random(23)
        Image.frombytes("RGB", (px, px), rng.randbytes(px * px * 3)).save(path, "PNG")
    return str(path)


def add_picture_varnex(path: str):
    import varnex_native
    target, picture = str(OUT / "picture.varnex.pptx"), picture_file()
    return lambda: varnex_native.add_slide_image_json(path, target, TEXT_SLIDE, picture, 914400, 914400, 1828800,
                                                      1828800)


def add_picture_python_pptx(path: str):
    from pptx import Presentation
    target, picture = str(OUT / "picture.python-pptx.pptx"), picture_file()

    def run():
        deck = Presentation(path)
        deck.slides[TEXT_SLIDE].shapes.add_picture(picture, 914400, 914400, 1828800, 1828800)
        deck.save(target)
    return run


TABLE_CELLS = [[row, col, f"r{row}c{col} & total"] for row in range(10) for col in range(10)]


def add_table_varnex(path: str):
    import varnex_native
    target, cells = str(OUT / "table.varnex.pptx"), json.dumps(TABLE_CELLS)
    return lambda: varnex_native.add_slide_table_with_cell_texts_json(path, target, TEXT_SLIDE, 10, 10, 914400,
                                                                      914400, 7315200, 3657600, cells)


def add_table_python_pptx(path: str):
    from pptx import Presentation
    target = str(OUT / "table.python-pptx.pptx")

    def run():
        deck = Presentation(path)
        table = deck.slides[TEXT_SLIDE].shapes.add_table(10, 10, 914400, 914400, 7315200, 3657600).table
        for row, col, text in TABLE_CELLS:
            table.cell(row, col).text = text
        deck.save(target)
    return run


def slide_xml_file(path: Path, megabytes: int = 24) -> Path:
    """One slide XML text of DrawingML shapes with formatted text, a table and a group."""
    if path.exists():
        return path
    path.parent.mkdir(parents=True, exist_ok=True)
    shape = ('<p:sp><p:nvSpPr><p:cNvPr id="{i}" name="TextBox {i}"/><p:cNvSpPr txBox="1"/><p:nvPr/></p:nvSpPr>'
             '<p:spPr><a:xfrm><a:off x="{x}" y="914400"/><a:ext cx="3657600" cy="914400"/></a:xfrm>'
             '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></p:spPr><p:txBody><a:bodyPr wrap="none"/>'
             '<a:lstStyle/><a:p><a:r><a:rPr lang="en-US" sz="1800" b="1" dirty="0"/><a:t>Quarter {i} &amp; '
             'results</a:t></a:r><a:br/><a:r><a:rPr lang="en-US"/><a:t>Revenue grew by {i}%</a:t></a:r>'
             '</a:p></p:txBody></p:sp>\n')
    table = ('<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id="{i}" name="Table {i}"/><p:cNvGraphicFramePr/>'
             '<p:nvPr/></p:nvGraphicFramePr><a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/'
             'drawingml/2006/table"><a:tbl><a:tr h="370840"><a:tc><a:txBody><a:bodyPr/><a:p><a:r><a:t>North'
             '</a:t></a:r></a:p></a:txBody><a:tcPr/></a:tc><a:tc><a:txBody><a:bodyPr/><a:p><a:r><a:t>{i}'
             '</a:t></a:r></a:p></a:txBody><a:tcPr/></a:tc></a:tr></a:tbl></a:graphicData></a:graphic>'
             '</p:graphicFrame>\n')
    pieces, size, i = [], 0, 2
    while size < megabytes * 1_000_000:
        piece = (shape if i % 5 else table).format(i=i, x=i * 12700)
        pieces.append(piece)
        size += len(piece)
        i += 1
    head = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n<p:sld xmlns:a="http://schemas.'
            'openxmlformats.org/drawingml/2006/main" xmlns:p="http://schemas.openxmlformats.org/'
            'presentationml/2006/main"><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/>'
            '<p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>\n')
    path.write_text(head + "".join(pieces) + "</p:spTree></p:cSld></p:sld>", encoding="utf-8")
    return path


def xml_events_varnex(path: str):
    import varnex_frame_probe  # test-only module built beside varnex_native
    data = Path(path).read_bytes()

    def run():
        result = json.loads(varnex_frame_probe.probe_xml_roundtrip_json(data))
        assert result["identical"] and result["bytes"] == len(data), result
    return run


def xml_events_expat(path: str):
    import xml.parsers.expat
    data = Path(path).read_bytes()
    return lambda: xml.parsers.expat.ParserCreate().Parse(data, True)


SLIDE_EDIT = 150  # the slide that the slide structure workloads duplicate or delete


def add_slide_varnex(path: str):
    import varnex_native
    target = str(OUT / "add.varnex.pptx")
    return lambda: varnex_native.add_blank_slide_with_layout_json(path, target, 1)


def add_slide_python_pptx(path: str):
    from pptx import Presentation
    target = str(OUT / "add.python-pptx.pptx")

    def run():
        deck = Presentation(path)
        deck.slides.add_slide(deck.slide_layouts[1])
        deck.save(target)
    return run


def duplicate_slide_varnex(path: str):
    import varnex_native
    target = str(OUT / "duplicate.varnex.pptx")
    return lambda: varnex_native.duplicate_slide_json(path, target, f"ppt/slides/slide{SLIDE_EDIT + 1}.xml")


def duplicate_slide_python_pptx(path: str):
    """The usual recipe: a new slide on the same layout, the source's shape elements deep-copied
    into it, and the image relationships they use copied."""
    import copy
    from pptx import Presentation
    target = str(OUT / "duplicate.python-pptx.pptx")

    def run():
        deck = Presentation(path)
        source = deck.slides[SLIDE_EDIT]
        slide = deck.slides.add_slide(source.slide_layout)
        for shape in list(slide.shapes):
            shape._element.getparent().remove(shape._element)
        for shape in source.shapes:
            slide.shapes._spTree.insert_element_before(copy.deepcopy(shape._element), "p:extLst")
        for rel in source.part.rels.values():
            if "image" in rel.reltype:
                slide.part.rels._rels[rel.rId] = type(rel)(slide.part.partname.baseURI, rel.rId, rel.reltype,
                                                           rel._target_mode, rel._target)
        deck.save(target)
    return run


def delete_slide_varnex(path: str):
    import varnex_native
    target = str(OUT / "delete.varnex.pptx")
    return lambda: varnex_native.delete_slide_json(path, target, f"ppt/slides/slide{SLIDE_EDIT + 1}.xml")


def delete_slide_python_pptx(path: str):
    """The usual recipe: drop the slide's id from the list and its relationship, then save."""
    from pptx import Presentation
    target = str(OUT / "delete.python-pptx.pptx")

    def run():
        deck = Presentation(path)
        slide_ids = deck.slides._sldIdLst
        slide_id = slide_ids[SLIDE_EDIT]
        deck.part.drop_rel(slide_id.rId)
        slide_ids.remove(slide_id)
        deck.save(target)
    return run


def workbook_file(path: Path, rows: int = 10_000) -> Path:
    """A chart-style workbook from XlsxWriter: a header row, then a category name and four
    values per row (strings in the shared strings), and a second sheet."""
    if path.exists():
        return path
    import xlsxwriter
    path.parent.mkdir(parents=True, exist_ok=True)
    book = xlsxwriter.Workbook(str(path))
    sheet = book.add_worksheet("Data")
    sheet.write_row(0, 0, ["Category", "North", "South", "East", "West"])
    for row in range(1, rows + 1):
        sheet.write_row(row, 0, [f"Item {row % 997}", row * 1.5, row % 89, row / 7, -row])
    book.add_worksheet("Notes").write("A1", "generated")
    book.close()
    return path


def workbook_updates() -> list:
    """100 cells over the whole sheet: numbers, existing and new strings, and new rows."""
    cells = []
    for i in range(1, 91):
        row = i * 111
        cells.append([f"B{row}", "n", f"{i}.25"] if i % 3 else [f"A{row}", "s", f"Item {i}" if i % 2 else f"New {i}"])
    cells += [[f"{'ABCDE'[i % 5]}{10_010 + i}", "n", str(i)] for i in range(10)]
    return cells


def workbook_varnex(path: str):
    import varnex_native
    data = Path(path).read_bytes()
    cells = json.dumps(workbook_updates())
    # Untimed: every entry but the worksheet and the shared strings is a raw copy.
    sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "python"))
    from workbook_factory import changed_entries
    assert changed_entries(data, varnex_native.update_workbook_cells(data, "Data", cells)) == {
        "xl/worksheets/sheet1.xml", "xl/sharedStrings.xml"}
    return lambda: varnex_native.update_workbook_cells(data, "Data", cells)


def workbook_openpyxl(path: str):
    from io import BytesIO

    import openpyxl
    data = Path(path).read_bytes()
    cells = workbook_updates()

    def run():
        book = openpyxl.load_workbook(BytesIO(data))
        sheet = book["Data"]
        for cell, kind, value in cells:
            sheet[cell] = float(value) if kind == "n" else value
        out = BytesIO()
        book.save(out)
        return out.getvalue()
    return run


# name -> (input builder, {tool: workload factory}); the first tool is varnex, compared to the rest.
WORKLOADS = {
    "xml_events_roundtrip": (lambda: slide_xml_file(OUT / "slide-24mb.xml"),
                             {"varnex": xml_events_varnex, "expat": xml_events_expat}),
    "inspect_package": (lambda: media_package(OUT / "media.pptx"),
                        {"varnex": inspect_varnex, "zipfile+hashlib": inspect_zipfile, "cp": copy_file}),
    # Peak memory must stay at a few MB whatever the entry sizes: digests stream.
    "inspect_package_1gib_entry": (lambda: inflating_package(OUT / "inflating-1gib.pptx"),
                                   {"varnex": inspect_varnex, "zipfile+hashlib": inspect_zipfile}),
    "summarize_presentation": (lambda: summary_deck(OUT / "summary_deck.pptx"),
                               {"varnex": summarize_varnex, "python-pptx": summarize_pptx,
                                "python-pptx-text": summarize_pptx_text}),
    "summarize_presentation_100mb_slide": (lambda: paragraph_slide_package(OUT / "paragraphs-100mb.pptx"),
                                           {"varnex": summarize_varnex}),
    "text_replace_one_slide": (lambda: text_deck(OUT / "text.pptx"),
                               {"varnex": text_replace_varnex(TEXT_SLIDE),
                                "python-pptx": text_replace_python_pptx(TEXT_SLIDE), "cp": copy_file}),
    # The same edit with four times the media: the peak memory must stay where it was.
    "text_replace_one_slide_4x_media": (lambda: text_deck(OUT / "text-4x.pptx", image_px=512),
                                        {"varnex": text_replace_varnex(TEXT_SLIDE), "cp": copy_file}),
    "add_auto_shape_one_slide": (lambda: text_deck(OUT / "text.pptx"),
                                 {"varnex": add_shape_varnex, "python-pptx": add_shape_python_pptx, "cp": copy_file}),
    # The same addition with four times the media: the peak memory must stay where it was.
    "add_auto_shape_one_slide_4x_media": (lambda: text_deck(OUT / "text-4x.pptx", image_px=512),
                                          {"varnex": add_shape_varnex, "cp": copy_file}),
    "text_replace_all_slides": (lambda: text_deck(OUT / "text.pptx"),
                                {"varnex": text_replace_varnex(None),
                                 "python-pptx": text_replace_python_pptx(None), "cp": copy_file}),
    "add_blank_slide": (lambda: text_deck(OUT / "text.pptx"),
                        {"varnex": add_slide_varnex, "python-pptx": add_slide_python_pptx, "cp": copy_file}),
    "add_blank_slide_4x_media": (lambda: text_deck(OUT / "text-4x.pptx", image_px=512),
                                 {"varnex": add_slide_varnex, "cp": copy_file}),
    "duplicate_slide": (lambda: text_deck(OUT / "text-table.pptx", table=True),
                        {"varnex": duplicate_slide_varnex, "python-pptx": duplicate_slide_python_pptx,
                         "cp": copy_file}),
    "delete_slide": (lambda: text_deck(OUT / "text.pptx"),
                     {"varnex": delete_slide_varnex, "python-pptx": delete_slide_python_pptx, "cp": copy_file}),
    "delete_slide_4x_media": (lambda: text_deck(OUT / "text-4x.pptx", image_px=512),
                              {"varnex": delete_slide_varnex, "cp": copy_file}),
    # The new picture's size matches no stored one, so the identical-image search hashes nothing.
    "add_picture_one_slide": (lambda: text_deck(OUT / "text.pptx"),
                              {"varnex": add_picture_varnex, "python-pptx": add_picture_python_pptx,
                               "cp": copy_file}),
    "add_table_10x10_one_slide": (lambda: text_deck(OUT / "text.pptx"),
                                  {"varnex": add_table_varnex, "python-pptx": add_table_python_pptx,
                                   "cp": copy_file}),
    "workbook_update_100_cells": (lambda: workbook_file(OUT / "workbook-10k-rows.xlsx"),
                                  {"varnex": workbook_varnex, "openpyxl": workbook_openpyxl, "cp": copy_file}),
    "edit_batch_1000_edits": (lambda: text_deck(OUT / "text.pptx"),
                              {"varnex": edit_batch_varnex(BATCH_EDITS), "python-pptx": edit_batch_python_pptx,
                               "cp": copy_file}),
    # The same batch with four times the media: the peak memory must stay where it was.
    "edit_batch_1000_edits_4x_media": (lambda: text_deck(OUT / "text-4x.pptx", image_px=512),
                                       {"varnex": edit_batch_varnex(BATCH_EDITS), "cp": copy_file}),
    "edit_batch_one_edit": (lambda: text_deck(OUT / "text.pptx"), {"varnex": edit_batch_varnex(1), "cp": copy_file}),
    "edit_batch_text_additions": (lambda: text_deck(OUT / "text.pptx"),
                                  {"varnex": text_additions_varnex, "python-pptx": text_additions_python_pptx,
                                   "cp": copy_file}),
    "edit_batch_table_structure": (lambda: text_deck(OUT / "text-table.pptx", table=True),
                                   {"varnex": table_structure_varnex, "python-pptx": table_structure_python_pptx,
                                    "cp": copy_file}),
    # Every run of the 300 slides restyled: bold, size, colour and font in one batch.
    "edit_batch_restyle_every_run": (lambda: text_deck(OUT / "text.pptx"),
                                     {"varnex": restyle_varnex, "python-pptx": restyle_python_pptx, "cp": copy_file}),
}


def rss_kb() -> int:
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") // 1024


def peak_rss_kb() -> int:
    # The high-water mark of this process image. ru_maxrss would not do: on Linux it keeps the
    # parent's peak across fork and exec, so every child would report the harness's own size.
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss


def child(workload: str, tool: str, path: str) -> None:
    run = WORKLOADS[workload][1][tool](path)
    before = rss_kb()
    start = time.perf_counter()
    run()
    seconds = time.perf_counter() - start
    print(json.dumps({"seconds": seconds, "peak_growth_kb": max(0, peak_rss_kb() - before)}))


def measure(workload: str, tool: str, path: Path, repeat: int = 1) -> dict:
    """The fastest of `repeat` fresh runs, with the largest peak among them."""
    runs = []
    for _ in range(repeat):
        output = subprocess.run([sys.executable, __file__, "--child", workload, tool, str(path)],
                                check=True, capture_output=True, text=True).stdout
        runs.append(json.loads(output.strip().splitlines()[-1]))
    return {"seconds": min(r["seconds"] for r in runs), "peak_growth_kb": max(r["peak_growth_kb"] for r in runs)}


def largest_entry_kb(path: Path) -> int:
    if not zipfile.is_zipfile(path):
        return path.stat().st_size // 1024
    with zipfile.ZipFile(path) as archive:
        return max((i.file_size for i in archive.infolist()), default=0) // 1024


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("filter", nargs="?", default="")
    parser.add_argument("--child", nargs=3, metavar=("WORKLOAD", "TOOL", "PATH"))
    parser.add_argument("--repeat", type=int, default=1, help="runs per tool; the fastest counts")
    args = parser.parse_args()
    if args.child:
        child(*args.child)
        return
    for name, (build, tools) in WORKLOADS.items():
        if args.filter not in name:
            continue
        path = build()
        size_mb = path.stat().st_size / 1e6
        results = {tool: measure(name, tool, path, args.repeat) for tool in tools}
        print(f"\n{name}: input {size_mb:.1f} MB, largest entry {largest_entry_kb(path)} KB")
        base = results["varnex"]["seconds"]
        for tool, result in results.items():
            ratio = "" if tool == "varnex" else f"  {tool}/varnex time = {result['seconds'] / base:.2f}"
            print(f"  {tool:<18} {result['seconds'] * 1000:9.1f} ms  peak +{result['peak_growth_kb'] / 1024:7.1f} MB{ratio}")


if __name__ == "__main__":
    main()
