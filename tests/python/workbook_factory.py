"""Workbooks for the cell update tests: realistic ones from XlsxWriter (shared strings, styles,
formulas, a table) and openpyxl (inline strings), and exact ones assembled with zipfile."""

from __future__ import annotations

import io
import json

import openpyxl
import varnex_native

from package_factory import Entry, raw_members, zip_bytes

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PACKAGE_REL = "http://schemas.openxmlformats.org/package/2006/relationships"
SHEET = "xl/worksheets/sheet1.xml"
STRINGS = "xl/sharedStrings.xml"


def xlsxwriter_workbook() -> bytes:
    """Sheet "Data": a table "Sales" over A1:C4 (header Region, Sales, Units), a bold B6, a
    formula in D2, an array formula over F2:F4, "East" twice in the shared strings; and a sheet
    "Other"."""
    import xlsxwriter

    buffer = io.BytesIO()
    book = xlsxwriter.Workbook(buffer, {"in_memory": True})
    sheet = book.add_worksheet("Data")
    sheet.add_table("A1:C4", {"name": "Sales", "columns": [{"header": h} for h in ("Region", "Sales", "Units")],
                              "data": [["East", 10, 1], ["West", 20.5, 2], ["North", 30, 3]]})
    sheet.write("B6", 7, book.add_format({"bold": True}))
    sheet.write_formula("D2", "=B2*2", None, 20)
    sheet.write_array_formula("F2:F4", "{=B2:B4*2}")
    sheet.write("A8", "East")
    book.add_worksheet("Other").write("A1", "x")
    book.close()
    return buffer.getvalue()


def openpyxl_workbook() -> bytes:
    """openpyxl writes strings inline and no shared-strings part."""
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Data"
    sheet.append(["Region", "Sales"])
    sheet.append(["East", 10])
    buffer = io.BytesIO()
    book.save(buffer)
    return buffer.getvalue()


def worksheet(sheet_data: str, prefix: str = "") -> str:
    p = f"{prefix}:" if prefix else ""
    xmlns = f"xmlns:{prefix}" if prefix else "xmlns"
    return (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<{p}worksheet {xmlns}="{MAIN}">'
            f'<{p}dimension ref="A1"/>{sheet_data}<{p}pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" '
            f'header="0.3" footer="0.3"/></{p}worksheet>')


def relationships(*targets: tuple[str, str, str]) -> str:
    items = "".join(f'<Relationship Id="{i}" Type="{t}" Target="{target}"/>' for i, t, target in targets)
    return f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Relationships xmlns="{PACKAGE_REL}">{items}</Relationships>'


def minimal_xlsx(sheet_xml: str, strings_xml: str | None = None, *, sheet_name: str = "Data",
                 workbook_xml: str | None = None, workbook_rels: str | None = None, package_rels: str | None = None,
                 extra: list[Entry] = (), content_types: str | None = None) -> bytes:
    """An exact workbook: one worksheet, shared strings when given, and any extra entries."""
    overrides = ('<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.'
                 'spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="'
                 'application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>')
    if strings_xml is not None:
        overrides += ('<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-'
                      'officedocument.spreadsheetml.sharedStrings+xml"/>')
    types = content_types or (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Types xmlns="http://schemas.openxmlformats.org/'
        'package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.'
        f'relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>{overrides}</Types>')
    rels = [("rId1", f"{REL}/worksheet", "worksheets/sheet1.xml")]
    if strings_xml is not None:
        rels.append(("rId2", f"{REL}/sharedStrings", "sharedStrings.xml"))
    entries = [
        Entry("[Content_Types].xml", types.encode()),
        Entry("_rels/.rels", (package_rels or relationships(("rId1", f"{REL}/officeDocument", "xl/workbook.xml"))).encode()),
        Entry("xl/workbook.xml", (workbook_xml or (
            f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<workbook xmlns="{MAIN}" xmlns:r="{REL}">'
            f'<sheets><sheet name="{sheet_name}" sheetId="1" r:id="rId1"/></sheets></workbook>')).encode()),
        Entry("xl/_rels/workbook.xml.rels", (workbook_rels or relationships(*rels)).encode()),
        Entry(SHEET, sheet_xml.encode()),
    ]
    if strings_xml is not None:
        entries.append(Entry(STRINGS, strings_xml.encode()))
    return zip_bytes(entries + list(extra))


def update(xlsx: bytes, sheet_name: str, cells: list) -> bytes:
    out = varnex_native.update_workbook_cells(xlsx, sheet_name, json.dumps(cells))
    assert type(out) is bytes
    return out


def part(xlsx: bytes, name: str) -> str:
    import zipfile
    with zipfile.ZipFile(io.BytesIO(xlsx)) as archive:
        assert archive.testzip() is None
        return archive.read(name).decode()


def changed_entries(before: bytes, after: bytes) -> set[str]:
    """The names of entries whose stored bytes differ; every other entry must be a raw copy
    (same stored bytes, CRC, time and attributes), in the same order."""
    old, new = raw_members(before), raw_members(after)
    old_names = [m.name for m in old]
    assert [m.name for m in new if m.name in old_names] == [n for n in old_names if n in {m.name for m in new}]
    new_by_name = {m.name: m for m in new}
    changed = {m.name for m in new if m.name not in old_names}
    for member in old:
        if member.name not in new_by_name:
            changed.add(member.name)
        elif new_by_name[member.name] != member:
            changed.add(member.name)
    return changed


def values(xlsx: bytes, sheet_name: str = "Data", **options) -> dict[str, object]:
    """Every non-empty cell as openpyxl reads it, by reference (an array formula as its text)."""
    book = openpyxl.load_workbook(io.BytesIO(xlsx), **options)
    return {cell.coordinate: getattr(cell.value, "text", cell.value) for row in book[sheet_name].iter_rows()
            for cell in row if cell.value is not None}
