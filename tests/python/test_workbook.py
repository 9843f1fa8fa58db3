"""update_workbook_cells: values written into a worksheet of an in-memory workbook, checked by
openpyxl and by the raw bytes of every entry."""

import inspect
import io
import struct
import zipfile

import openpyxl
import pytest
import varnex_native

from package_factory import Entry
from workbook_factory import (MAIN, REL, SHEET, STRINGS, changed_entries, minimal_xlsx, openpyxl_workbook, part,
                              relationships, update, values, worksheet, xlsxwriter_workbook)

BASE = {"A1": "Region", "B1": "Sales", "C1": "Units", "A2": "East", "B2": 10, "C2": 1, "D2": "=B2*2",
        "F2": "=B2:B4*2", "F3": 0, "F4": 0, "A3": "West", "B3": 20.5, "C3": 2, "A4": "North", "B4": 30, "C4": 3, "B6": 7,
        "A8": "East"}


@pytest.fixture(scope="module")
def book() -> bytes:
    return xlsxwriter_workbook()


def formulas_of(xlsx: bytes) -> dict:
    found = values(xlsx)
    return {cell: found.get(cell) for cell in ("D2", "F2")}


@pytest.mark.parametrize("cells, changes", [
    ([["B2", "n", "3.50"], ["C3", "n", "12"]], {"B2": 3.5, "C3": 12}),
    ([["B2", "s", "ten"]], {"B2": "ten"}),
    ([["$c$7", "n", "-1.5e2"]], {"C7": -150.0}),
    ([["A4", "e", ""], ["B6", "e", "ignored"], ["Z99", "e", ""]], {"A4": None, "B6": None}),
    # a string cell to a number: it loses t="s" (and its style stays, below)
    ([["A8", "n", "8"]], {"A8": 8}),
    # rows beyond the last, between rows and a cell before the first of its row
    ([["B10", "n", "1"], ["A6", "s", "six"], ["A5", "n", "5"], ["E12", "s", "twelve"]],
     {"B10": 1, "A6": "six", "A5": 5, "E12": "twelve"}),
    # the last update of a cell wins, whatever its kind
    ([["B2", "s", "gone"], ["B2", "e", ""], ["C2", "e", ""], ["C2", "n", "4"]], {"B2": None, "C2": 4}),
    ([["G1", "s", " padded "], ["G2", "s", "Zürich — 東京 🎉"], ["G3", "s", "two\nlines"], ["G4", "s", "a & <b>"]],
     {"G1": " padded ", "G2": "Zürich — 東京 🎉", "G3": "two\nlines", "G4": "a & <b>"}),
])
def test_values_are_read_back_by_openpyxl_with_formulas_and_styles_kept(book, cells, changes):
    out = update(book, "Data", cells)
    expected = {k: v for k, v in {**BASE, **changes}.items() if v is not None}
    got = values(out)
    assert got == expected
    assert {k: type(v) for k, v in got.items()} == {k: type(v) for k, v in expected.items()}
    assert formulas_of(out) == {"D2": "=B2*2", "F2": "=B2:B4*2"}
    assert values(out, "Other") == {"A1": "x"}
    assert changed_entries(book, out) <= {SHEET, STRINGS}


def test_styles_stay_when_values_change(book):
    out = update(book, "Data", [["B6", "s", "seven"]])
    cell = openpyxl.load_workbook(io.BytesIO(out))["Data"]["B6"]
    assert (cell.value, cell.font.b) == ("seven", True)
    cleared = openpyxl.load_workbook(io.BytesIO(update(book, "Data", [["B6", "e", ""]])))["Data"]["B6"]
    assert (cleared.value, cleared.font.b) == (None, True)


def test_shared_strings_are_reused_appended_and_counted(book):
    assert 'count="8" uniqueCount="7"' in part(book, STRINGS)
    reused = update(book, "Data", [["B2", "s", "West"]])
    assert 'count="9" uniqueCount="7"' in part(reused, STRINGS)
    # a cell that referred to a string now holds a number: one reference fewer
    assert 'count="7" uniqueCount="7"' in part(update(book, "Data", [["A8", "n", "1"]]), STRINGS)
    appended = update(book, "Data", [["B2", "s", "new"], ["B3", "s", "new"], ["B4", "s", "newer"]])
    strings = part(appended, STRINGS)
    assert 'count="11" uniqueCount="9"' in strings
    assert strings.endswith("<si><t>x</t></si><si><t>new</t></si><si><t>newer</t></si></sst>")
    # a string written and then cleared is not added
    assert changed_entries(book, update(book, "Data", [["B2", "s", "brand new"], ["B2", "e", ""]])) == {SHEET}
    # nothing to change: every entry is a raw copy
    assert changed_entries(book, update(book, "Data", [["Z9", "e", ""]])) == set()
    assert changed_entries(book, update(book, "Data", [])) == set()


def test_a_workbook_without_shared_strings_gets_inline_strings():
    book = openpyxl_workbook()
    out = update(book, "Data", [["B2", "s", "ten"], ["C5", "s", "new"], ["A2", "n", "1"]])
    assert values(out) == {"A1": "Region", "B1": "Sales", "A2": 1, "B2": "ten", "C5": "new"}
    assert '<c r="C5" t="inlineStr"><is><t>new</t></is></c>' in part(out, SHEET)
    assert changed_entries(book, out) == {SHEET}


STRINGS_XML = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
               f'<x:sst xmlns:x="{MAIN}" count="3" uniqueCount="2"><x:si><x:t>plain</x:t></x:si>'
               '<x:si><x:r><x:rPr><x:b/></x:rPr><x:t>rich</x:t></x:r></x:si><x:si><x:t>third</x:t></x:si></x:sst>')


def test_shared_strings_take_the_root_prefix_and_index_after_every_item():
    sheet = worksheet('<sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c>'
                      '<c r="C1" t="s"><v>2</v></c></row></sheetData>')
    book = minimal_xlsx(sheet, STRINGS_XML)
    out = update(book, "Data", [["D1", "s", "fresh"], ["A2", "s", "plain"], ["B2", "s", "rich"]])
    strings = part(out, STRINGS)
    assert 'count="6" uniqueCount="5"' in strings  # uniqueCount is the number of items
    # new items in the order their cells are written (row by row), after the rich one
    assert strings.endswith("<x:si><x:t>third</x:t></x:si><x:si><x:t>fresh</x:t></x:si><x:si><x:t>rich</x:t></x:si></x:sst>")
    assert values(out) == {"A1": "plain", "B1": "rich", "C1": "third", "D1": "fresh", "A2": "plain", "B2": "rich"}


@pytest.mark.filterwarnings("ignore:Unknown extension")
def test_empty_sheet_data_rows_and_extension_lists_receive_new_cells():
    sheet = worksheet('<x:sheetData/>', prefix="x")
    out = update(minimal_xlsx(sheet), "Data", [["B2", "n", "2"], ["A1", "s", "one"]])
    assert values(out) == {"A1": "one", "B2": 2}
    sheet = worksheet('<sheetData><row r="1" spans="2:2"/><row r="2"><c r="A2"><v>1</v></c>'
                      '<extLst><ext uri="{X}"/></extLst></row></sheetData>')
    out = update(minimal_xlsx(sheet), "Data", [["A1", "n", "5"], ["C2", "n", "3"]])
    assert values(out) == {"A1": 5, "A2": 1, "C2": 3}
    assert ('<row r="1" spans="1:2"><c r="A1"><v>5</v></c></row><row r="2"><c r="A2"><v>1</v></c>'
            '<c r="C2"><v>3</v></c><extLst>') in part(out, SHEET)
    assert '<dimension ref="A1:C2"/>' in part(out, SHEET)


SHARED_FORMULA_SHEET = worksheet(
    '<sheetData><row r="1"><c r="A1"><v>1</v></c><c r="B1"><f t="shared" ref="B1:B3" si="0">A1*2</f><v>2</v></c>'
    '</row><row r="2"><c r="A2"><v>2</v></c><c r="B2"><f t="shared" si="0"/><v>4</v></c></row>'
    '<row r="3"><c r="A3"><v>3</v></c><c r="B3"><f t="shared" si="0"/><v>6</v></c></row></sheetData>')


@pytest.mark.parametrize("sheet, cells, allowed", [
    ("book", [["D2", "n", "1"]], False),            # a formula cell
    ("book", [["F2", "e", ""]], False),             # the array formula's master
    ("book", [["F3", "n", "1"]], False),            # inside the array formula's range
    ("book", [["F4", "e", ""]], False),
    ("book", [["D2", "e", ""]], True),              # a plain formula may be cleared
    ("book", [["E2", "n", "1"], ["F5", "n", "1"], ["G3", "e", ""]], True),
    ("shared", [["B1", "e", ""]], False),           # the shared formula's master
    ("shared", [["B2", "n", "1"]], False),
    ("shared", [["B3", "e", ""], ["A1", "n", "10"]], True),
])
def test_formulas_are_never_broken(book, sheet, cells, allowed):
    source = book if sheet == "book" else minimal_xlsx(SHARED_FORMULA_SHEET)
    if not allowed:
        with pytest.raises(RuntimeError) as info:
            update(source, "Data", cells)
        assert str(info.value) == "invalid input: worksheet cell to update holds a formula"
        return
    out = update(source, "Data", cells)
    reread = openpyxl.load_workbook(io.BytesIO(out))["Data"]
    if sheet == "shared":
        assert reread["B1"].value == "=A1*2" and reread["B2"].value == "=A2*2" and reread["A1"].value == 10
        assert reread["B3"].value is None
    else:
        assert formulas_of(out)["F2"] == "=B2:B4*2"


def test_clearing_a_formula_drops_the_calculation_chain():
    chain = f'<calcChain xmlns="{MAIN}"><c r="B1" i="1"/><c r="B2"/></calcChain>'
    sheet = worksheet('<sheetData><row r="1"><c r="A1"><v>1</v></c><c r="B1"><f>A1+1</f><v>2</v></c></row>'
                      '<row r="2"><c r="B2"><f>A1+2</f><v>3</v></c></row></sheetData>')
    rels = relationships(("rId1", f"{REL}/worksheet", "worksheets/sheet1.xml"),
                         ("rId7", f"{REL}/calcChain", "calcChain.xml"))
    types = part(minimal_xlsx(sheet), "[Content_Types].xml").replace(
        "</Types>", '<Override PartName="/xl/calcChain.xml" ContentType="application/vnd.openxmlformats-'
                    'officedocument.spreadsheetml.calcChain+xml"/></Types>')
    book = minimal_xlsx(sheet, workbook_rels=rels, content_types=types,
                        extra=[Entry("xl/calcChain.xml", chain.encode())])
    # a value next to the formulas leaves the chain alone
    assert changed_entries(book, update(book, "Data", [["A1", "n", "5"]])) == {SHEET}
    out = update(book, "Data", [["B1", "e", ""]])
    assert changed_entries(book, out) == {SHEET, "xl/calcChain.xml", "xl/_rels/workbook.xml.rels", "[Content_Types].xml"}
    assert "xl/calcChain.xml" not in zipfile.ZipFile(io.BytesIO(out)).namelist()
    assert "calcChain" not in part(out, "xl/_rels/workbook.xml.rels")
    assert "calcChain" not in part(out, "[Content_Types].xml")
    assert 'rId1' in part(out, "xl/_rels/workbook.xml.rels") and "/xl/worksheets/sheet1.xml" in part(out, "[Content_Types].xml")
    assert values(out) == {"A1": 1, "B2": "=A1+2"}


def test_table_header_cells_rename_their_columns(book):
    out = update(book, "Data", [["B1", "s", "Revenue"], ["C1", "n", "2021"], ["B2", "n", "11"]])
    table = openpyxl.load_workbook(io.BytesIO(out))["Data"].tables["Sales"]
    assert [column.name for column in table.tableColumns] == ["Region", "Revenue", "2021"]
    assert values(out)["C1"] == "2021"  # header cells hold text
    assert changed_entries(book, out) == {SHEET, STRINGS, "xl/tables/table1.xml"}
    # a header written with its own name changes no table
    assert changed_entries(book, update(book, "Data", [["A1", "s", "Region"]])) <= {SHEET, STRINGS}
    for cells, message in [([["A1", "e", ""]], "cell A1 is a table header and cannot be empty"),
                           ([["C1", "s", "sales"]], "table Sales would have two columns named sales")]:
        with pytest.raises(RuntimeError, match=f"^invalid input: {message}$"):
            update(book, "Data", cells)


BAD_SHEET = minimal_xlsx(worksheet('<sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData>'))


@pytest.mark.parametrize("xlsx, sheet, cells_json, message", [
    (BAD_SHEET, "Data", '[["A1", "str", "x"]]', "unsupported workbook cell kind: str"),
    (BAD_SHEET, "Data", '[["A1", "", "x"]]', "unsupported workbook cell kind: "),
    (b"not a zip", "Data", '[["A1", "N", "1"]]', "unsupported workbook cell kind: N"),  # before the package is read
    (BAD_SHEET, "Data", '[["A0", "n", "1"]]', "invalid input: invalid cell reference: A0"),
    (BAD_SHEET, "Data", '[["XFE1", "n", "1"]]', "invalid input: invalid cell reference: XFE1"),
    (BAD_SHEET, "Data", '[["A1048577", "e", ""]]', "invalid input: invalid cell reference: A1048577"),
    (BAD_SHEET, "Data", '[["B1", "n", "inf"]]', "invalid input: cell B1 value is not a finite number: inf"),
    (BAD_SHEET, "Data", '[["B1", "n", "NaN"]]', "invalid input: cell B1 value is not a finite number: NaN"),
    (BAD_SHEET, "Data", '[["B1", "n", "abc"]]', "invalid input: cell B1 value is not a finite number: abc"),
    (BAD_SHEET, "Data", '[["B1", "n", " 1"]]', "invalid input: cell B1 value is not a finite number:  1"),
    (BAD_SHEET, "Data", '[["B1", "n", "0x1A"]]', "invalid input: cell B1 value is not a finite number: 0x1A"),
    (BAD_SHEET, "Data", '[["B1", "n", "1,5"]]', "invalid input: cell B1 value is not a finite number: 1,5"),
    (BAD_SHEET, "Data", '[["B1", "n", "1e999"]]', "invalid input: cell B1 value is not a finite number: 1e999"),
    (BAD_SHEET, "Data", '[["B1", "s", "bell\\u0007"]]', "invalid input: text contains U+0007, which XML cannot hold"),
    (BAD_SHEET, "Data", '[["B1", "s", "\\uffff"]]', "invalid input: text contains U+FFFF, which XML cannot hold"),
    (BAD_SHEET, "Nope", '[]', "invalid input: sheet Nope was not found"),
    (BAD_SHEET, "data", '[]', "invalid input: sheet data was not found"),
    (b"PK\x05\x06" + bytes(18), "Data", "[]", "invalid input: workbook part is missing"),
    (b"not a zip", "Data", "[]", "zip error: "),
    (minimal_xlsx(worksheet(""), workbook_rels=relationships()), "Data", "[]",
     "invalid input: sheet Data relationship is missing"),
    (minimal_xlsx(worksheet(""), workbook_rels=relationships(("rId1", f"{REL}/worksheet", "worksheets/gone.xml"))),
     "Data", "[]", "invalid input: sheet part xl/worksheets/gone.xml is missing"),
    (minimal_xlsx(worksheet("")), "Data", "[]", "invalid input: worksheet has no sheetData"),
    (minimal_xlsx(worksheet('<sheetData><row><c r="A1"/></row></sheetData>')), "Data", "[]",
     "invalid input: worksheet row has no index"),
    (minimal_xlsx(worksheet('<sheetData><row r="1"><c/></row></sheetData>')), "Data", '[["A1", "n", "1"]]',
     "invalid input: worksheet cell has no reference"),
    (minimal_xlsx(worksheet('<sheetData><row r="1"><c r="A2"/></row></sheetData>')), "Data", '[["A1", "n", "1"]]',
     "invalid input: worksheet cell reference is outside its row"),
    (minimal_xlsx(worksheet('<sheetData><row r="1"><c r="A1"></row></sheetData>')), "Data", '[["A1", "n", "1"]]',
     "xml error: "),
    # JSON that is not a list of string triples: the reader's message with line and column
    (BAD_SHEET, "Data", '[["A1", "n"]]', "invalid length 2, expected a [cell, kind, value] array of strings at line 1 column 12"),
    (BAD_SHEET, "Data", '[["A1", "n", "1", "x"]]', "invalid length 4, expected a [cell, kind, value] array of strings at line 1 column 21"),
    (BAD_SHEET, "Data", '{"A1": 1}', "invalid type: object, expected an array of cell updates at line 1 column 1"),
    (BAD_SHEET, "Data", '[\n  ["A1", "n", 1]\n]', "invalid type: number, expected a string at line 2 column 16"),
    (BAD_SHEET, "Data", '[["A1", "n", "1"]', "syntax error while parsing array - unexpected end of input; expected ']' at line 1 column 17"),
    (BAD_SHEET, "Data", '', "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal at line 1 column 0"),
    (BAD_SHEET, "Data", '[] x', "syntax error while parsing value - invalid literal; last read: '[] x'; expected end of input at line 1 column 4"),
    (BAD_SHEET, "Data", "[" * 100_000, "invalid type: array, expected a string at line 1 column 3"),
])
def test_failures_and_their_messages(xlsx, sheet, cells_json, message):
    with pytest.raises(RuntimeError) as info:
        varnex_native.update_workbook_cells(xlsx, sheet, cells_json)
    assert type(info.value) is RuntimeError
    assert str(info.value).startswith(message) if message.endswith(": ") else str(info.value) == message
    assert not hasattr(info.value, "__notes__")


def test_conversion_and_signature():
    with pytest.raises(TypeError) as info:
        varnex_native.update_workbook_cells(bytearray(BAD_SHEET), "Data", "[]")
    assert str(info.value) == "'bytearray' object is not an instance of 'bytes'"
    assert info.value.__notes__ == ["while processing 'xlsx'"]
    with pytest.raises(TypeError) as info:
        varnex_native.update_workbook_cells(BAD_SHEET, "Data", [["A1", "n", "1"]])
    assert info.value.__notes__ == ["while processing 'cells_json'"]
    assert str(inspect.signature(varnex_native.update_workbook_cells)) == "(xlsx, sheet_name, cells_json)"
    out = varnex_native.update_workbook_cells(xlsx=BAD_SHEET, sheet_name="Data", cells_json='[["B1","n","2"]]')
    assert values(out) == {"A1": 1, "B1": 2}


def test_a_declared_size_the_data_cannot_produce_is_refused():
    book = bytearray(minimal_xlsx(worksheet('<sheetData/>')))
    # The worksheet's central record claims 4 GB for a few hundred compressed bytes.
    record = book.index(b"PK\x01\x02")
    while bytes(book[record + 46:record + 46 + len(SHEET)]) != SHEET.encode():
        record = book.index(b"PK\x01\x02", record + 4)
    struct.pack_into("<I", book, record + 24, 0xFFFFFFF0)
    with pytest.raises(RuntimeError, match="^zip error: "):
        update(bytes(book), "Data", [["A1", "n", "1"]])


def test_chart_workbook_in_a_deck_takes_new_values(tmp_path):
    from pptx import Presentation
    from pptx.chart.data import CategoryChartData
    from pptx.enum.chart import XL_CHART_TYPE
    from pptx.util import Inches

    deck = Presentation()
    slide = deck.slides.add_slide(deck.slide_layouts[6])
    data = CategoryChartData()
    data.categories = ["East", "West", "Midwest"]
    data.add_series("Q1 Sales", (19.2, 21.4, 16.7))
    data.add_series("Q2 Sales", (22.3, 28.6, 15.2))
    slide.shapes.add_chart(XL_CHART_TYPE.COLUMN_CLUSTERED, Inches(1), Inches(1), Inches(6), Inches(4), data)
    source = tmp_path / "chart.pptx"
    deck.save(str(source))

    chart = Presentation(str(source)).slides[0].shapes[0].chart
    xlsx_part = chart.part.chart_workbook.xlsx_part
    embedded, name = xlsx_part.blob, str(xlsx_part.partname).lstrip("/")
    sheet = openpyxl.load_workbook(io.BytesIO(embedded)).sheetnames[0]
    updated = update(embedded, sheet, [["A3", "s", "Far West"], ["B3", "n", "99.5"], ["C1", "s", "Q2 Actual"],
                                       ["A5", "s", "South"], ["B5", "n", "12"], ["C5", "n", "13"]])
    assert changed_entries(embedded, updated) <= {SHEET, STRINGS}

    target = tmp_path / "updated.pptx"
    with zipfile.ZipFile(source) as old, zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as new:
        for info in old.infolist():
            new.writestr(info, updated if info.filename == name else old.read(info))
    reread = Presentation(str(target)).slides[0].shapes[0].chart.part.chart_workbook.xlsx_part.blob
    assert reread == updated
    rows = list(openpyxl.load_workbook(io.BytesIO(reread))[sheet].iter_rows(values_only=True))
    assert rows == [(None, "Q1 Sales", "Q2 Actual"), ("East", 19.2, 22.3), ("Far West", 99.5, 28.6),
                    ("Midwest", 16.7, 15.2), ("South", 12, 13)]
