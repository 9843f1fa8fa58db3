"""New tables: the exact graphic frame, cell texts through the text body writer, the table
index, and the refusals that come before anything is written."""

from __future__ import annotations

import json
import zipfile

import pytest
from fragments import package, slide_xml, sp, paragraph, run
from package_factory import assert_readable, minimal_pptx, raw_members

import varnex_native as vn

SLIDE = "ppt/slides/slide1.xml"
STYLE = "{5C22544A-7EE6-4342-B048-85BDC9FD1C3A}"
EMPTY_CELL = ("<a:tc><a:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:t></a:t></a:r></a:p></a:txBody><a:tcPr/>"
              "</a:tc>")


def cell(paragraphs: str) -> str:
    return f"<a:tc><a:txBody><a:bodyPr/><a:lstStyle/>{paragraphs}</a:txBody><a:tcPr/></a:tc>"


def table_xml(shape_id, x, y, cx, cy, grid: str, rows: str) -> str:
    return (f'<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id="{shape_id}" name="Table {shape_id}"/>'
            '<p:cNvGraphicFramePr><a:graphicFrameLocks noGrp="1"/></p:cNvGraphicFramePr><p:nvPr/>'
            f'</p:nvGraphicFramePr><p:xfrm><a:off x="{x}" y="{y}"/><a:ext cx="{cx}" cy="{cy}"/></p:xfrm>'
            '<a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/table"><a:tbl>'
            f'<a:tblPr firstRow="1" bandRow="1"><a:tableStyleId>{STYLE}</a:tableStyleId></a:tblPr>'
            f'<a:tblGrid>{grid}</a:tblGrid>{rows}</a:tbl></a:graphicData></a:graphic></p:graphicFrame>')


@pytest.fixture
def deck(tmp_path):
    return package(tmp_path, [slide_xml(sp(paragraph(run("Hello")), id=4)), slide_xml()])


def slide_text(path) -> str:
    with zipfile.ZipFile(path) as archive:
        return archive.read(SLIDE).decode()


def test_exact_frame_with_first_text_per_cell_line_breaks_and_escaping(deck, tmp_path):
    out = tmp_path / "out.pptx"
    texts = [[1, 2, "last & \"cell\""], [0, 0, "a\nb\x0bc"], [1, 2, "ignored"]]
    result = json.loads(vn.add_slide_table_with_cell_texts_json(str(deck), str(out), 0, 2, 3, 10, 20, 1000000,
                                                                 500001, json.dumps(texts)))
    assert result == {"path": str(out), "slide_index": 0, "slide_part": SLIDE, "table_index": 0, "shape_id": 5,
                      "rows": 2, "cols": 3, "part_count": len(raw_members(deck)), "has_vba": False}
    first = cell("<a:p><a:r><a:t>a</a:t></a:r></a:p><a:p><a:r><a:t>b</a:t></a:r><a:br/><a:r><a:t>c</a:t></a:r></a:p>")
    last = cell("<a:p><a:r><a:t>last &amp; &quot;cell&quot;</a:t></a:r></a:p>")
    expected = table_xml(5, 10, 20, 1000000, 500001, '<a:gridCol w="333333"/>' * 3,
                         f'<a:tr h="250000">{first}{EMPTY_CELL}{EMPTY_CELL}</a:tr>'
                         f'<a:tr h="250000">{EMPTY_CELL}{EMPTY_CELL}{last}</a:tr>')
    before, after = slide_text(deck), slide_text(out)
    assert after == before.replace("</p:spTree>", expected + "</p:spTree>")
    for old, new in zip(raw_members(deck), raw_members(out), strict=True):
        assert old.name == new.name and (old == new or old.name == SLIDE)
    assert_readable(out)


def test_python_pptx_reads_the_cells_and_the_table_index_counts_tables(tmp_path):
    from pptx import Presentation

    deck = minimal_pptx(tmp_path / "deck.pptx")
    first, second = tmp_path / "one.pptx", tmp_path / "two.pptx"
    assert json.loads(vn.add_slide_table_json(str(deck), str(first), 0, 1, 1, 0, 0, 100, 100))["table_index"] == 0
    texts = [[r, c, f"r{r}c{c}"] for r in range(10) for c in range(10)]
    result = json.loads(vn.add_slide_table_with_cell_texts_json(str(first), str(second), 0, 10, 10, 914400, 914400,
                                                                 5000000, 3000000, json.dumps(texts)))
    assert result["table_index"] == 1
    assert result["shape_id"] == json.loads(vn.add_slide_table_json(str(deck), str(tmp_path / "x.pptx"), 0, 1, 1, 0,
                                                                     0, 1, 1))["shape_id"] + 1
    frame = [shape for shape in Presentation(str(second)).slides[0].shapes if shape.has_table][-1]
    assert (frame.left, frame.top, frame.width, frame.height) == (914400, 914400, 5000000, 3000000)
    table = frame.table
    assert [[table.cell(r, c).text for c in range(10)] for r in range(10)] == \
        [[f"r{r}c{c}" for c in range(10)] for r in range(10)]
    tables = json.loads(vn.summarize_slide_at_index_json(str(second), 0))
    assert "r9c9" in json.dumps(tables)


@pytest.mark.parametrize("rows, cols, texts, message", [
    (0, 3, "[]", "invalid input: table rows and columns must be greater than zero"),
    (2, 0, "[]", "invalid input: table rows and columns must be greater than zero"),
    (2, 3, '[[1, 2, "ok"], [2, 0, "x"], [0, 9, "y"]]', "invalid input: table cell 2,0 is outside 2x3 table"),
    (100000, 100000, "[]", "invalid input: a table of 100000x100000 cells would be larger than 4 GiB of markup"),
    (2, 2, '[[0, 0, "bad \\u0001"]]', r"invalid input: text contains U\+0001, which XML cannot hold"),
    (2, 2, '[[0, 0]]', r"invalid length 2, expected a cell text \[row, col, text\] at line 1 column 7"),
    (2, 2, '[[-1, 0, "x"]]', r"invalid type: integer `-1`, expected a row index at line 1 column 4"),
    (2, 2, '[[0, 0, "x"]', "at line 1 column 12"),
    (2, 2, "[" * 65 + "]" * 65, "at line 1 column 65"),
])
def test_refusals_write_nothing(deck, tmp_path, rows, cols, texts, message):
    out = tmp_path / "out.pptx"
    with pytest.raises((RuntimeError, ValueError), match=message):
        vn.add_slide_table_with_cell_texts_json(str(deck), str(out), 0, rows, cols, 0, 0, 100, 100, texts)
    assert not out.exists()
