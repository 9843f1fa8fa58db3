"""Table structure edits of a batch: rows and columns inserted and deleted, cells merged and
unmerged, style flags; every output re-read by python-pptx, untouched entries compared raw."""

from __future__ import annotations

import json
import re
import zipfile

import pytest
from fragments import package, slide_xml
from package_factory import assert_readable, raw_by_name

import varnex_native as vn

SLIDE = "ppt/slides/slide1.xml"


def batch(source, target, edits) -> dict:
    return json.loads(vn.apply_edit_batch_json(str(source), str(target), json.dumps(edits)))


def op(type_, **fields) -> dict:
    return {"type": type_, "slide_index": 0, "table_index": 0, **fields}


def merge(rows, cols, kind="merge", paragraphs=()) -> dict:
    """Cells rows[0]..rows[1] by cols[0]..cols[1]."""
    return op("set_table_cell_merge", row_min=rows[0], row_max=rows[1], col_min=cols[0], col_max=cols[1], kind=kind,
              paragraphs=list(paragraphs))


def open_table(path, slide=0, shape=0):
    from pptx import Presentation
    return Presentation(str(path)).slides[slide].shapes[shape].table


def texts(table) -> list[list[str]]:
    return [[table.cell(r, c).text for c in range(len(table.columns))] for r in range(len(table.rows))]


@pytest.fixture(scope="module")
def deck(tmp_path_factory):
    """A 3x3 table of texts "rc" with distinct row heights and column widths, row 0 centred on a
    dark fill, then a second slide."""
    from pptx import Presentation
    from pptx.dml.color import RGBColor
    from pptx.enum.text import PP_ALIGN
    from pptx.util import Emu, Inches, Pt

    path = tmp_path_factory.mktemp("tables") / "deck.pptx"
    presentation = Presentation()
    page = presentation.slides.add_slide(presentation.slide_layouts[6])
    table = page.shapes.add_table(3, 3, Inches(1), Inches(1), Inches(6), Inches(3)).table
    for r in range(3):
        table.rows[r].height = Emu(300000 + r)
        table.columns[r].width = Emu(1000000 + r)
        for c in range(3):
            table.cell(r, c).text = f"{r}{c}"
            table.cell(r, c).text_frame.paragraphs[0].runs[0].font.size = Pt(10 + r + c)
    for cell in (table.cell(0, c) for c in range(3)):
        cell.text_frame.paragraphs[0].alignment = PP_ALIGN.CENTER
        cell.fill.solid()
        cell.fill.fore_color.rgb = RGBColor(0x11, 0x22, 0x33)
    presentation.slides.add_slide(presentation.slide_layouts[6]).shapes.add_textbox(0, 0, 10, 10).text = "other"
    presentation.save(str(path))
    return path


def test_structure_edits_read_back_by_python_pptx(deck, tmp_path):
    target = tmp_path / "out.pptx"
    result = batch(deck, target, [
        op("insert_table_row", row_index=1),       # a copy of row 0
        op("insert_table_column", col_index=3),    # a copy of column 2
        op("delete_table_row", row_index=3),       # the old row 2
        op("delete_table_column", col_index=0),
        merge((0, 1), (0, 1), "merge", ["A & B", "C"]),
        merge((2, 2), (1, 2)),
        op("set_table_style_flags", flags={"firstRow": False, "bandCol": True, "lastRow": True}),
    ])
    assert result["replacements"] == 6 + 3
    assert_readable(target)

    table = open_table(target)
    # cell 0,1 is merged over: its text stays, hidden, as PowerPoint keeps it
    assert texts(table) == [["A & B\nC", "02", ""], ["", "", ""], ["11", "12", ""]]
    assert [row.height for row in table.rows] == [300000, 300000, 300001]
    assert [column.width for column in table.columns] == [1000001, 1000002, 1000002]
    origin, right, below, corner = table.cell(0, 0), table.cell(0, 1), table.cell(1, 0), table.cell(1, 1)
    assert origin.is_merge_origin and (origin.span_height, origin.span_width) == (2, 2)
    assert all(cell.is_spanned and not cell.is_merge_origin for cell in (right, below, corner))
    assert not table.cell(0, 2).is_spanned and not table.cell(0, 2).is_merge_origin
    second = table.cell(2, 1)
    assert second.is_merge_origin and (second.span_height, second.span_width) == (1, 2)
    assert second.text == "12" and table.cell(2, 2).is_spanned  # merged without paragraphs: texts stay
    assert (table.first_row, table.last_row, table.horz_banding, table.vert_banding) == (False, True, True, True)

    # A copy of row 0 keeps its cells' fill and paragraph alignment; other rows have neither.
    from pptx.enum.text import PP_ALIGN
    copied, other = table.cell(1, 2), table.cell(2, 2)
    assert str(copied.fill.fore_color.rgb) == "112233" and copied.text_frame.paragraphs[0].alignment == PP_ALIGN.CENTER
    assert other.text_frame.paragraphs[0].alignment is None
    before, after = raw_by_name(deck), raw_by_name(target)
    assert set(before) == set(after)
    assert [name for name in before if before[name] != after[name]] == [SLIDE]


def test_unmerge_and_a_batch_of_edits_on_one_table_in_order(deck, tmp_path):
    merged, split = tmp_path / "merged.pptx", tmp_path / "split.pptx"
    batch(deck, merged, [merge((0, 2), (1, 2))])
    table = open_table(merged)
    assert table.cell(0, 1).span_height == 3 and table.cell(2, 2).is_spanned
    batch(merged, split, [merge((0, 2), (1, 2), "unmerge")])
    table = open_table(split)
    assert not any(table.cell(r, c).is_spanned or table.cell(r, c).is_merge_origin for r in range(3) for c in range(3))
    assert texts(table) == texts(open_table(deck))
    assert zipfile.ZipFile(split).read(SLIDE) == zipfile.ZipFile(deck).read(SLIDE)


@pytest.mark.parametrize("edits, message", [
    ([op("insert_table_row", table_index=1, row_index=0)], "table index 1 was not found"),
    ([op("insert_table_row", row_index=4)], "table row index 4 out of range (table has 3 rows)"),
    ([op("delete_table_column", col_index=3)], "table column index 3 out of range (table has 3 columns)"),
    ([merge((0, 1), (0, 0)),
      op("insert_table_row", row_index=1)], "cannot insert row 1 through merged cells"),
    ([merge((0, 0), (1, 2)),
      op("insert_table_column", col_index=2)], "cannot insert column 2 through merged cells"),
    ([merge((1, 2), (0, 0)),
      op("delete_table_row", row_index=2)], "cannot delete row 2 because it contains merged cells"),
    ([merge((1, 1), (1, 2)),
      op("delete_table_column", col_index=2)], "cannot delete column 2 because it contains merged cells at row 1"),
    ([op("delete_table_row", row_index=0), op("delete_table_row", row_index=0), op("delete_table_row", row_index=0)],
     "cannot delete the last row of a table"),
    ([merge((0, 1), (0, 1)),
      merge((1, 2), (1, 2))],
     "table cells 1,1 to 2,2 overlap part of the merge at 0,0"),
    ([merge((0, 0), (2, 3))],
     "table cell 0,3 is outside 3x3 table"),
    ([merge((1, 0), (0, 0))],
     "row_min 1 is greater than row_max 0"),
    ([merge((0, 0), (0, 0), "join")],
     "unknown table cell merge edit: join"),
    ([op("set_table_style_flags", flags={"firstRow": True, "rtl": True})], "unsupported table style flag: rtl"),
    ([merge((0, 0), (0, 1), "merge", ["\x01"])],
     "text contains U+0001, which XML cannot hold"),
])
def test_refused_edits_write_nothing(deck, tmp_path, edits, message):
    target = tmp_path / "out.pptx"
    with pytest.raises(RuntimeError) as info:
        batch(deck, target, edits)
    assert str(info.value) == "invalid input: " + message
    assert not target.exists()


def grid_table(rows: str, columns: str = "") -> str:
    columns = columns or ''.join(
        f'<a:gridCol w="{w}"><a:extLst><a:ext uri="{{9D8B030D-6E8A-4147-A177-3AD203B41FA5}}">'
        f'<a16:colId xmlns:a16="http://schemas.microsoft.com/office/drawing/2014/main" val="{w}"/></a:ext>'
        '</a:extLst></a:gridCol>' for w in (1000000, 2000000))
    return ('<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id="4" name="Table"/><p:cNvGraphicFramePr/><p:nvPr/>'
            '</p:nvGraphicFramePr><p:xfrm><a:off x="0" y="0"/><a:ext cx="3000000" cy="740000"/></p:xfrm><a:graphic>'
            '<a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/table"><a:tbl>'
            f'<a:tblPr/><a:tblGrid>{columns}</a:tblGrid>{rows}</a:tbl></a:graphicData></a:graphic></p:graphicFrame>')


def row(number: int, *cells: str) -> str:
    body = "".join(f'<a:tc><a:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:t>{text}</a:t></a:r></a:p></a:txBody>'
                   '<a:tcPr/></a:tc>' for text in cells)
    return (f'<a:tr h="370000">{body}<a:extLst><a:ext uri="{{0D108BD9-81ED-4DB2-BD59-A6C34878D82A}}">'
            f'<a16:rowId xmlns:a16="http://schemas.microsoft.com/office/drawing/2014/main" val="{number}"/></a:ext>'
            '</a:extLst></a:tr>')


def deck_with_slide(path, xml: str):
    """A python-pptx deck of one blank slide whose XML is `xml`."""
    from pptx import Presentation

    blank = path.with_suffix(".blank.pptx")
    presentation = Presentation()
    presentation.slides.add_slide(presentation.slide_layouts[6])
    presentation.save(str(blank))
    with zipfile.ZipFile(blank) as source, zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as target:
        for info in source.infolist():
            target.writestr(info, xml if info.filename == SLIDE else source.read(info))
    return path


def test_copies_never_duplicate_row_and_column_ids(tmp_path):
    deck = deck_with_slide(tmp_path / "deck.pptx", slide_xml(grid_table(row(10, "a", "b") + row(11, "c", "d"))))
    target = tmp_path / "out.pptx"
    batch(deck, target, [op("insert_table_row", row_index=0), op("insert_table_row", row_index=3),
                         op("insert_table_column", col_index=1), op("insert_table_column", col_index=0)])
    xml = zipfile.ZipFile(target).read(SLIDE).decode()
    assert sorted(re.findall(r'rowId [^>]*val="(\d+)"', xml)) == ["10", "11"]
    assert sorted(re.findall(r'colId [^>]*val="(\d+)"', xml)) == ["1000000", "2000000"]
    table = open_table(target)
    assert texts(table) == [[""] * 4, ["", "a", "", "b"], ["", "c", "", "d"], [""] * 4]
    assert [column.width for column in table.columns] == [1000000, 1000000, 1000000, 2000000]


def test_tables_that_are_not_a_valid_grid_are_refused(tmp_path):
    cases = [
        (grid_table(row(1, "a", "b"), columns='<a:gridCol w="5"/>'), "table row 0 has 2 cells for 1 grid columns"),
        (grid_table(row(1, "a", "b").replace("<a:tc>", '<a:tc gridSpan="3">', 1)),
         "table cell 0,0 spans past the 1x2 grid"),
        (grid_table(row(1, "a", "b").replace("<a:tc>", '<a:tc vMerge="1">', 1)),
         "table cell 0,0 is merged over outside any merge"),
        (grid_table(row(1, "a", "b"), columns=" "), "table has no grid columns"),
    ]
    for frame, message in cases:
        deck = package(tmp_path, [slide_xml(frame)])
        for edit in (op("insert_table_row", row_index=0), op("set_table_style_flags", flags={})):
            with pytest.raises(RuntimeError) as info:
                batch(deck, tmp_path / "out.pptx", [edit])
            assert str(info.value) == "invalid input: " + message
