"""Duplicating slides: the copy's own charts, notes and objects, shared layouts and media, the
copy-policy refusals before anything is written. Each output is re-read by python-pptx."""

import json
import zipfile

import pytest
from package_factory import Entry, assert_readable, raw_members, write_zip
from rich_deck import png_bytes, rich_pptx
from slide_decks import Deck, Slide, names, picture, read, rels, slide_texts, text_shape

import varnex_native as vn


def shape_texts(slide) -> list:
    return [shape.text_frame.text for shape in slide.shapes if shape.has_text_frame]


def test_copy_shares_pictures_and_owns_its_notes(tmp_path):
    source = rich_pptx(tmp_path / "in.pptx", slides=3)
    target = tmp_path / "out.pptx"
    summary = json.loads(vn.duplicate_slide_json(str(source), str(target), "ppt/slides/slide2.xml"))
    assert {k: summary[k] for k in ("slide_part", "layout_target", "slide_id", "slide_count")} == {
        "slide_part": "ppt/slides/slide4.xml", "layout_target": "../slideLayouts/slideLayout6.xml",
        "slide_id": 259, "slide_count": 4}
    before = raw_members(source)
    after = raw_members(target)
    assert [m.name for m in after][:len(before)] == [m.name for m in before]
    added = [m.name for m in after][len(before):]
    assert added == ["ppt/slides/slide4.xml", "ppt/slides/_rels/slide4.xml.rels",
                     "ppt/notesSlides/notesSlide4.xml", "ppt/notesSlides/_rels/notesSlide4.xml.rels"]
    assert not [n for n in added if n.startswith("ppt/media/")]
    assert_readable(target)

    from pptx import Presentation
    deck = Presentation(str(target))
    slides = list(deck.slides)
    assert shape_texts(slides[3]) == shape_texts(slides[1])
    table = [s for s in slides[3].shapes if s.has_table][0].table
    assert table.cell(0, 0).text == "r0c0 of 2"
    assert slides[3].notes_slide.notes_text_frame.text == "Speaker notes for slide 2\nSecond notes paragraph"
    # The notes of the copy point back at the copy; the source's notes are untouched.
    assert 'Target="../slides/slide4.xml"' in read(target, "ppt/notesSlides/_rels/notesSlide4.xml.rels")
    assert read(target, "ppt/notesSlides/_rels/notesSlide2.xml.rels") == read(source, "ppt/notesSlides/_rels/notesSlide2.xml.rels")
    pictures = [s for s in slides[3].shapes if s.shape_type == 13]
    assert pictures and pictures[0].image.blob == png_bytes()


def chart_deck(path):
    from pptx import Presentation
    from pptx.chart.data import CategoryChartData
    from pptx.enum.chart import XL_CHART_TYPE
    from pptx.util import Inches
    deck = Presentation()
    for number in (1, 2):
        slide = deck.slides.add_slide(deck.slide_layouts[5])
        slide.shapes.title.text = f"Chart slide {number}"
        data = CategoryChartData()
        data.categories = ["East", "West"]
        data.add_series("Sales", (number, number * 10))
        slide.shapes.add_chart(XL_CHART_TYPE.COLUMN_CLUSTERED, Inches(1), Inches(1), Inches(4), Inches(3), data)
    deck.save(str(path))
    return path


def with_changes(source, target, changes: dict):
    """A copy of the package with entries replaced (bytes), removed (None) or added (new names)."""
    with zipfile.ZipFile(source) as archive:
        entries = [Entry(i.filename, archive.read(i)) for i in archive.infolist()]
    kept = []
    for entry in entries:
        if entry.name in changes:
            if changes[entry.name] is None:
                continue
            entry.data = changes[entry.name]
        kept.append(entry)
    known = {e.name for e in entries}
    kept += [Entry(name, data) for name, data in changes.items() if name not in known and data is not None]
    return write_zip(target, kept)


def test_chart_is_copied_with_its_workbook_under_the_lowest_free_numbers(tmp_path):
    source = chart_deck(tmp_path / "in.pptx")
    target = tmp_path / "out.pptx"
    vn.duplicate_slide_json(str(source), str(target), "ppt/slides/slide1.xml")
    new = set(names(target)) - set(names(source))
    assert new == {"ppt/slides/slide3.xml", "ppt/slides/_rels/slide3.xml.rels", "ppt/charts/chart3.xml",
                   "ppt/charts/_rels/chart3.xml.rels", "ppt/embeddings/Microsoft_Excel_Sheet3.xlsx"}
    assert 'Target="../charts/chart3.xml"' in read(target, "ppt/slides/_rels/slide3.xml.rels")
    assert 'Target="../embeddings/Microsoft_Excel_Sheet3.xlsx"' in read(target, "ppt/charts/_rels/chart3.xml.rels")
    assert '<Override PartName="/ppt/charts/chart3.xml"' in read(target, "[Content_Types].xml")
    for name in ("ppt/charts/chart1.xml", "ppt/charts/_rels/chart1.xml.rels"):
        assert read(target, name) == read(source, name)

    from pptx import Presentation
    slides = list(Presentation(str(target)).slides)
    chart = [s for s in slides[2].shapes if s.has_chart][0].chart
    assert list(chart.plots[0].categories) == ["East", "West"]
    assert list(chart.series[0].values) == [1.0, 10.0]
    assert slides[2].shapes.title.text == "Chart slide 1"
    import openpyxl, io
    workbook = openpyxl.load_workbook(io.BytesIO(zipfile.ZipFile(target).read("ppt/embeddings/Microsoft_Excel_Sheet3.xlsx")))
    assert workbook.active["B2"].value == 1


def test_chart_sub_parts_with_relationships_are_copied_or_refused(tmp_path):
    source = chart_deck(tmp_path / "plain.pptx")
    chart_rels = read(source, "ppt/charts/_rels/chart1.xml.rels").replace(
        "</Relationships>",
        '<Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
        'chartUserShapes" Target="../drawings/drawing1.xml"/><Relationship Id="rId8" Type="http://schemas.'
        'openxmlformats.org/officeDocument/2006/relationships/image" Target="../media/logo.png"/></Relationships>')
    types = read(source, "[Content_Types].xml").replace(
        "</Types>", '<Default Extension="png" ContentType="image/png"/></Types>')
    shared = {"ppt/charts/_rels/chart1.xml.rels": chart_rels.encode(), "[Content_Types].xml": types.encode(),
              "ppt/drawings/drawing1.xml": b"<c:userShapes xmlns:c='c'/>",
              "ppt/media/logo.png": png_bytes(seed=9)}
    good = with_changes(source, tmp_path / "in.pptx", {
        **shared, "ppt/drawings/_rels/drawing1.xml.rels": rels(("rId1", "image", "../media/logo.png")).encode()})
    vn.duplicate_slide_json(str(good), str(tmp_path / "out.pptx"), "ppt/slides/slide1.xml")
    copied_rels = read(tmp_path / "out.pptx", "ppt/charts/_rels/chart3.xml.rels")
    assert 'Target="../drawings/drawing2.xml"' in copied_rels and 'Target="../media/logo.png"' in copied_rels
    assert read(tmp_path / "out.pptx", "ppt/drawings/_rels/drawing2.xml.rels") == read(good, "ppt/drawings/_rels/drawing1.xml.rels")
    assert sum(n.startswith("ppt/media/") for n in names(tmp_path / "out.pptx")) == 1
    from pptx import Presentation
    copy = Presentation(str(tmp_path / "out.pptx")).slides[2]
    assert [s for s in copy.shapes if s.has_chart][0].chart.series[0].values == (1.0, 10.0)

    bad = with_changes(source, tmp_path / "bad.pptx", {
        **shared, "ppt/drawings/_rels/drawing1.xml.rels": rels(("rId1", "chart", "../charts/chart2.xml")).encode()})
    with pytest.raises(RuntimeError, match=r"^invalid input: cannot duplicate slide relationship type "
                                           r"http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart "
                                           r"without an explicit copy policy$"):
        vn.duplicate_slide_json(str(bad), str(tmp_path / "never.pptx"), "ppt/slides/slide1.xml")
    assert not (tmp_path / "never.pptx").exists()


def test_relationships_are_carried_shared_or_refused(tmp_path):
    link = ('<a:hlinkClick r:id="rId3"/>')
    slides = [Slide(1, text_shape(2, "One", link) + picture(3, "rId2"),
                    [("rId2", "image", "../media/image1.png"), ("rId3", "hyperlink", "https://example.com/?a=1&amp;b=2", "External")]),
              Slide(2, text_shape(2, "Two"), [("rId2", "tags", "../tags/tag1.xml")])]
    source = Deck(slides, extra_entries=[Entry("ppt/media/image1.png", png_bytes()),
                                         Entry("ppt/tags/tag1.xml", b"<p:tagLst/>")]).write(tmp_path / "in.pptx")
    vn.duplicate_slide_json(str(source), str(tmp_path / "out.pptx"), "ppt/slides/slide1.xml")
    assert read(tmp_path / "out.pptx", "ppt/slides/_rels/slide3.xml.rels") == read(source, "ppt/slides/_rels/slide1.xml.rels")
    assert read(tmp_path / "out.pptx", "ppt/slides/slide3.xml") == read(source, "ppt/slides/slide1.xml")
    assert slide_texts(tmp_path / "out.pptx") == [["One"], ["Two"], ["One"]]
    # Any letter case of the target mode means external (python-pptx reads only "External", so
    # zipfile alone reads this one).
    shouting = Deck([Slide(1, "", [("rId3", "hyperlink", "https://example.com/", "EXTERNAL")]), Slide(2)])
    vn.duplicate_slide_json(str(shouting.write(tmp_path / "loud.pptx")), str(tmp_path / "loud-out.pptx"),
                            "ppt/slides/slide1.xml")
    assert 'TargetMode="EXTERNAL"' in read(tmp_path / "loud-out.pptx", "ppt/slides/_rels/slide3.xml.rels")

    failures = [
        ("ppt/slides/slide2.xml", r"^invalid input: cannot duplicate slide relationship type "
                                  r"http://schemas.openxmlformats.org/officeDocument/2006/relationships/tags without"),
        ("ppt/slides/slide9.xml", r"^invalid input: source slide part ppt/slides/slide9.xml was not found in the presentation$"),
        ("ppt/media/image1.png", r"^invalid input: source slide part ppt/media/image1.png was not found"),
    ]
    for part, message in failures:
        with pytest.raises(RuntimeError, match=message):
            vn.duplicate_slide_json(str(source), str(tmp_path / "never.pptx"), part)
        assert not (tmp_path / "never.pptx").exists()


def test_missing_layout_and_missing_copied_parts(tmp_path):
    no_layout = Deck([Slide(1, text_shape(2, "One"), layout_target="x"), Slide(2)]).write(tmp_path / "a.pptx")
    no_layout = with_changes(no_layout, tmp_path / "b.pptx", {"ppt/slides/_rels/slide1.xml.rels": rels().encode()})
    with pytest.raises(RuntimeError, match=r"^invalid input: source slide part ppt/slides/slide1.xml has no slide layout relationship$"):
        vn.duplicate_slide_json(str(no_layout), str(tmp_path / "x.pptx"), "ppt/slides/slide1.xml")
    cases = [("chart", "../charts/chart9.xml", "chart part ppt/charts/chart9.xml"),
             ("notesSlide", "../notesSlides/notesSlide9.xml", "notes slide part ppt/notesSlides/notesSlide9.xml"),
             ("oleObject", "../embeddings/oleObject9.bin", "OLE part ppt/embeddings/oleObject9.bin"),
             ("comments", "../comments/comment9.xml", "comment part ppt/comments/comment9.xml")]
    for kind, part, message in cases:
        deck = Deck([Slide(1, "", [("rId2", kind, part)]), Slide(2)]).write(tmp_path / f"{kind}.pptx")
        with pytest.raises(RuntimeError, match=f"^invalid input: {message} was not found$"):
            vn.duplicate_slide_json(str(deck), str(tmp_path / "x.pptx"), "ppt/slides/slide1.xml")
    assert not (tmp_path / "x.pptx").exists()


def test_copied_parts_skip_names_taken_in_any_case(tmp_path):
    slides = [Slide(1, "", [("rId2", "oleObject", "../embeddings/oleObject1.bin"),
                            ("rId3", "comments", "../comments/comment1.xml")]), Slide(2)]
    source = Deck(slides, extra_entries=[Entry("ppt/embeddings/oleObject1.bin", b"\x01ole"),
                                         Entry("ppt/embeddings/OLEOBJECT2.BIN", b"other"),
                                         Entry("ppt/embeddings/_rels/oleObject3.bin.rels", b"<Relationships/>"),
                                         Entry("ppt/comments/comment1.xml", b"<p:cmLst/>")]).write(tmp_path / "in.pptx")
    vn.duplicate_slide_json(str(source), str(tmp_path / "out.pptx"), "ppt/slides/slide1.xml")
    copy_rels = read(tmp_path / "out.pptx", "ppt/slides/_rels/slide3.xml.rels")
    assert 'Target="../embeddings/oleObject4.bin"' in copy_rels and 'Target="../comments/comment2.xml"' in copy_rels
    types = read(tmp_path / "out.pptx", "[Content_Types].xml")
    assert types.count('Extension="bin"') == 1
    assert '<Override PartName="/ppt/comments/comment2.xml" ContentType="application/vnd.openxmlformats-officedocument.presentationml.comments+xml"/>' in types
    with zipfile.ZipFile(tmp_path / "out.pptx") as archive:
        assert archive.read("ppt/embeddings/oleObject4.bin") == b"\x01ole"
    from pptx import Presentation
    assert len(Presentation(str(tmp_path / "out.pptx")).slides) == 3
