"""A second real reader: LibreOffice opens an edited deck and lays its text out.

Slow (a headless office start per deck), so it runs only when asked: VARNEX_LIBREOFFICE=1
(`make check-libreoffice`), with `soffice` and `pdftotext` on the path."""

from __future__ import annotations

import json
import os
import shutil
import subprocess

import pytest

import varnex_native as vn

pytestmark = pytest.mark.skipif(
    os.environ.get("VARNEX_LIBREOFFICE") != "1" or not shutil.which("soffice") or not shutil.which("pdftotext"),
    reason="set VARNEX_LIBREOFFICE=1 with LibreOffice and poppler installed")


def pdf_text(deck, tmp_path) -> str:
    """The deck converted to PDF by LibreOffice, as plain text."""
    subprocess.run(["soffice", "--headless", f"-env:UserInstallation=file://{tmp_path}/profile",
                    "--convert-to", "pdf", "--outdir", str(tmp_path), str(deck)],
                   check=True, capture_output=True, timeout=180)
    pdf = tmp_path / (deck.stem + ".pdf")
    return subprocess.run(["pdftotext", "-layout", str(pdf), "-"], check=True, capture_output=True,
                          text=True).stdout


def test_every_kind_of_batch_edit_opens_in_libreoffice(tmp_path):
    from pptx import Presentation
    from pptx.util import Inches

    deck = Presentation()
    page = deck.slides.add_slide(deck.slide_layouts[6])
    frame = page.shapes.add_textbox(Inches(0.5), Inches(0.5), Inches(5), Inches(2)).text_frame
    frame.text = "Run zero"
    frame.paragraphs[0].add_run().text = " run one"
    frame.add_paragraph().text = "Second paragraph"
    pair = page.shapes.add_group_shape()
    for k in range(2):
        pair.shapes.add_textbox(Inches(1 + 3 * k), Inches(2.6), Inches(2), Inches(0.5)).text_frame.text = f"child {k}"
    grid = page.shapes.add_table(3, 3, Inches(0.5), Inches(3.5), Inches(6), Inches(1.5)).table
    for r in range(3):
        for c in range(3):
            grid.cell(r, c).text = f"r{r}c{c}"
    source = tmp_path / "in.pptx"
    deck.save(str(source))

    font = {f"set_{k}": False for k in ("bold", "italic", "underline", "size", "name", "color")}
    at = {"slide_index": 0}
    edits = [
        {"type": "set_text_run_bold", **at, "run_index": 0, "bold": True},
        {"type": "set_text_run_italic", **at, "run_index": 1, "italic": True},
        {"type": "set_text_run_underline", **at, "run_index": 1, "underline": True},
        {"type": "set_text_run_font_size", **at, "run_index": 0, "size": 28 * 12700},
        {"type": "set_text_run_font_name", **at, "run_index": 1, "name": "DejaVu Serif"},
        {"type": "set_text_run_formatting", **at, "run_index": 2, **font, "set_size": True, "size": 20 * 12700,
         "set_color": True, "color": "C00000"},
        {"type": "set_paragraph_properties", **at, "shape_index": 0, "paragraph_index": 1, "set_alignment": True,
         "alignment": "ctr", "set_level": False, "level": 0,
         "spacing": {"space_before": {"kind": "emu", "value": 12 * 12700}}},
        {"type": "set_paragraph_font_properties", **at, "shape_index": 0, "paragraph_index": 1, **font,
         "set_bold": True, "bold": True, "set_fill_type": False, "set_language": False},
        {"type": "set_text_frame_properties", **at, "shape_index": 0,
         "properties": {"set_word_wrap": True, "word_wrap": "square", "set_vertical_anchor": True,
                        "vertical_anchor": "ctr", "set_auto_size": False, "margins": {"left": 182880}}},
        {"type": "append_paragraph_text", **at, "shape_index": 0, "text": "Appended paragraph"},
        {"type": "append_text_run", **at, "shape_index": 0, "paragraph_index": 1, "text": " plus run"},
        {"type": "insert_paragraph_line_break", **at, "shape_index": 0, "paragraph_index": 1, "run_slot": 1},
        {"type": "set_group_shape_child_text", **at, "group_index": 0, "child_index": 1, "replacement": "new child"},
        {"type": "insert_table_row", **at, "table_index": 0, "row_index": 3},
        {"type": "insert_table_column", **at, "table_index": 0, "col_index": 1},
        {"type": "set_table_cell_merge", **at, "table_index": 0, "row_min": 0, "row_max": 0, "col_min": 0,
         "col_max": 1, "kind": "merge", "paragraphs": ["Merged header"]},
        {"type": "delete_table_row", **at, "table_index": 0, "row_index": 1},
        {"type": "set_table_style_flags", **at, "table_index": 0, "flags": {"bandRow": False, "firstCol": True}},
        {"type": "replace_table_cell_text", **at, "table_index": 0, "row_index": 2, "col_index": 0,
         "replacement": "new last row"},
    ]
    target = tmp_path / "edited.pptx"
    assert json.loads(vn.apply_edit_batch_json(str(source), str(target), json.dumps(edits)))["edits"] == len(edits)

    lines = [" ".join(line.split()) for line in pdf_text(target, tmp_path).splitlines() if line.strip()]
    text = "\n".join(lines)
    for expected in ("Run zero run one", "Second paragraph", "plus run", "Appended paragraph", "child 0",
                     "new child", "Merged header", "new last row"):
        assert expected in text, (expected, text)
    # The break put the appended run on a line of its own; the deleted row's texts are gone.
    assert "Second paragraph plus run" not in text
    assert "r1c0" not in text and "r2c0" in text
