"""Adding blank slides: names, ids and relationships that never collide, layout placeholders, and
every untouched entry copied as stored. Each output is re-read by zipfile and python-pptx."""

import json
import re

import pytest
from package_factory import Entry, assert_readable, minimal_pptx, raw_members
from slide_decks import PML, Deck, Slide, names, read, slide_texts, text_shape, titled

import varnex_native as vn


def assert_appended(source, target, new_names):
    """Input entries keep their order and bytes except the three rewritten; the new ones come last."""
    rewritten = {"[Content_Types].xml", "ppt/presentation.xml", "ppt/_rels/presentation.xml.rels"}
    before, after = raw_members(source), raw_members(target)
    assert [m.name for m in after] == [m.name for m in before] + new_names
    for old, new in zip(before, after):
        if old.name not in rewritten:
            assert (old.stored, old.crc, old.method) == (new.stored, new.crc, new.method), old.name
    assert_readable(target)


def test_blank_slide_takes_the_first_layout_and_copies_its_placeholders(tmp_path):
    source = minimal_pptx(tmp_path / "in.pptx", slides=3)
    summary = json.loads(vn.add_blank_slide_json(str(source), str(tmp_path / "out" / "new.pptx")))
    target = tmp_path / "out" / "new.pptx"
    assert summary == {"path": str(target), "slide_part": "ppt/slides/slide4.xml", "relationship_id": "rId10",
                       "layout_target": "../slideLayouts/slideLayout2.xml", "slide_id": 259, "slide_count": 4,
                       "part_count": len(names(source)) + 2, "has_vba": False}
    assert_appended(source, target, ["ppt/slides/slide4.xml", "ppt/slides/_rels/slide4.xml.rels"])

    from pptx import Presentation
    deck = Presentation(str(target))
    new = deck.slides[3]
    assert [s.shapes.title.text for s in list(deck.slides)[:3]] == ["Slide 1", "Slide 2", "Slide 3"]
    assert new.slide_layout.name == "Title and Content"
    assert [(p.placeholder_format.idx, p.name) for p in new.placeholders] == [(0, "Title 1"), (1, "Content Placeholder 2")]
    assert [s.shape_id for s in new.shapes] == [2, 3]
    assert all(s.text_frame.text == "" for s in new.shapes)
    assert new.slide_id == 259


def test_chosen_layout_and_slide_count_of_an_empty_deck(tmp_path):
    from pptx import Presentation
    empty = tmp_path / "empty.pptx"
    Presentation().save(str(empty))
    with pytest.raises(RuntimeError, match=r"^xml text decode error: no slide layout relationship found$"):
        vn.add_blank_slide_json(str(empty), str(tmp_path / "never.pptx"))
    assert not (tmp_path / "never.pptx").exists()
    summary = json.loads(vn.add_blank_slide_with_layout_json(str(empty), str(tmp_path / "one.pptx"), 0))
    assert (summary["slide_part"], summary["slide_count"], summary["slide_id"]) == ("ppt/slides/slide1.xml", 1, 256)
    deck = Presentation(str(tmp_path / "one.pptx"))
    assert len(deck.slides) == 1 and deck.slides[0].slide_layout.name == "Title Slide"
    # Date, footer and slide number placeholders are not copied.
    assert [p.placeholder_format.type for p in deck.slides[0].placeholders] == [3, 4]  # CENTER_TITLE, SUBTITLE
    summary = json.loads(vn.add_blank_slide_with_layout_json(str(empty), str(tmp_path / "t.pptx"), 10))
    assert summary["layout_target"] == "../slideLayouts/slideLayout11.xml"  # natural order: 10 before 11
    with pytest.raises(RuntimeError, match=r"^xml text decode error: slide layout index 11 was not found$"):
        vn.add_blank_slide_with_layout_json(str(empty), str(tmp_path / "x.pptx"), 11)


def test_new_names_never_collide_in_any_letter_case(tmp_path):
    deck = Deck(titled([1, 2, 7]), extra_entries=[
        Entry("ppt/slides/Slide8.xml", b"<orphan/>"),                       # another spelling of slide8
        Entry("ppt/slides/_rels/slide9.xml.rels", b"<Relationships/>"),      # a stray relationships part
    ], extra_overrides=f'<Override PartName="/PPT/SLIDES/SLIDE10.XML" ContentType="{PML}slide+xml"/>')
    source = deck.write(tmp_path / "in.pptx")
    summary = json.loads(vn.add_blank_slide_json(str(source), str(tmp_path / "out.pptx")))
    assert summary["slide_part"] == "ppt/slides/slide10.xml"
    types = read(tmp_path / "out.pptx", "[Content_Types].xml")
    assert len(re.findall(r'PartName="/ppt/slides/slide10.xml"', types, re.I)) == 1
    assert slide_texts(tmp_path / "out.pptx") == [["Slide 1"], ["Slide 2"], ["Slide 7"], [""]]


def test_slide_ids_stay_in_range_and_the_new_slide_joins_the_last_section(tmp_path):
    sections = ('<p:ext uri="{521415D9-36F7-43E2-AB2F-B90AF26B5E84}"><p14:sectionLst '
                'xmlns:p14="http://schemas.microsoft.com/office/powerpoint/2010/main">'
                '<p14:section name="A" id="{1}"><p14:sldIdLst><p14:sldId id="2147483646"/></p14:sldIdLst></p14:section>'
                '<p14:section name="B" id="{2}"><p14:sldIdLst><p14:sldId id="2147483647"/></p14:sldIdLst>'
                '</p14:section></p14:sectionLst></p:ext>')
    source = Deck(titled([1, 2]), first_slide_id=2147483646, presentation_extensions=sections).write(tmp_path / "in.pptx")
    summary = json.loads(vn.add_blank_slide_json(str(source), str(tmp_path / "out.pptx")))
    assert summary["slide_id"] == 256
    presentation = read(tmp_path / "out.pptx", "ppt/presentation.xml")
    assert '<p14:sldId id="2147483647"/><p14:sldId id="256"/></p14:sldIdLst></p14:section></p14:sectionLst>' in presentation
    from pptx import Presentation
    assert [s.slide_id for s in Presentation(str(tmp_path / "out.pptx")).slides] == [2147483646, 2147483647, 256]


def test_layout_target_is_copied_verbatim_and_escaped(tmp_path):
    from slide_decks import LAYOUT, rels
    odd = Slide(1, text_shape(2, "One"), layout_target="../slideLayouts/layout&amp;&lt;1&gt;.xml")
    layout = (LAYOUT.replace('<p:cSld name="Title Only">', '<p:cSld name="Odd">')
              .replace('name="Title 1"/>', 'name="Title 1"><a:hlinkClick r:id="rId7"/></p:cNvPr>')
              .replace('<p:ph type="title"/>', '<p:ph type="title"/><p:extLst><p:ext uri="{x}"><p14:a '
                       'xmlns:p14="http://schemas.microsoft.com/office/powerpoint/2010/main" xml:lang="en"/>'
                       '</p:ext></p:extLst>'))
    assert layout.count("<a:hlinkClick") == 1
    deck = Deck([odd, Slide(2, text_shape(2, "Two"))], extra_entries=[
        Entry("ppt/slideLayouts/layout&<1>.xml", layout.encode()),
        Entry("ppt/slideLayouts/_rels/layout&<1>.xml.rels",
              rels(("rId1", "slideMaster", "../slideMasters/slideMaster1.xml"),
                   ("rId7", "hyperlink", "https://example.com", "External")).encode())],
        extra_overrides=f'<Override PartName="/ppt/slideLayouts/layout&amp;&lt;1&gt;.xml" ContentType="{PML}slideLayout+xml"/>')
    source = deck.write(tmp_path / "in.pptx")
    summary = json.loads(vn.add_blank_slide_json(str(source), str(tmp_path / "out.pptx")))
    assert summary["layout_target"] == "../slideLayouts/layout&<1>.xml"
    new_rels = read(tmp_path / "out.pptx", "ppt/slides/_rels/slide3.xml.rels")
    assert 'Target="../slideLayouts/layout&amp;&lt;1&gt;.xml"' in new_rels
    # The copied title keeps its extension, loses the hyperlink the new slide cannot resolve.
    new_slide = read(tmp_path / "out.pptx", "ppt/slides/slide3.xml")
    assert "hlinkClick" not in new_slide and "<p14:a " in new_slide
    from pptx import Presentation
    new = Presentation(str(tmp_path / "out.pptx")).slides[2]
    assert new.slide_layout.name == "Odd"
    assert [(s.shape_id, s.name, s.is_placeholder, s.click_action.hyperlink.address) for s in new.shapes] == [
        (2, "Title 1", True, None)]


def test_a_layout_target_that_names_no_part_gives_an_empty_tree(tmp_path):
    odd = Slide(1, text_shape(2, "One"), layout_target="../slideLayouts/slideLayout9.xml")
    source = Deck([odd, Slide(2, text_shape(2, "Two"))]).write(tmp_path / "in.pptx")
    summary = json.loads(vn.add_blank_slide_json(str(source), str(tmp_path / "out.pptx")))
    assert summary["layout_target"] == "../slideLayouts/slideLayout9.xml"
    assert "<p:grpSpPr/>\n      \n    </p:spTree>" in read(tmp_path / "out.pptx", "ppt/slides/slide3.xml")
    import zipfile
    with zipfile.ZipFile(tmp_path / "out.pptx") as archive:
        assert archive.testzip() is None and len(archive.namelist()) == len(names(source)) + 2


def test_first_slide_without_a_layout_is_passed_over(tmp_path):
    first = Slide(1, text_shape(2, "One"), layout_target="")
    source = Deck([first, Slide(2, text_shape(2, "Two"))]).write(tmp_path / "in.pptx")
    # An empty first relationships part: rewrite slide 1's to hold none.
    import zipfile
    from package_factory import write_zip
    with zipfile.ZipFile(source) as archive:
        entries = [Entry(i.filename, archive.read(i)) for i in archive.infolist()]
    for entry in entries:
        if entry.name == "ppt/slides/_rels/slide1.xml.rels":
            entry.data = b'<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"/>'
    write_zip(source, entries)
    summary = json.loads(vn.add_blank_slide_json(str(source), str(tmp_path / "out.pptx")))
    assert summary["layout_target"] == "../slideLayouts/slideLayout1.xml"
    # The layout's title is copied with an empty text body; its date placeholder is not.
    from pptx import Presentation
    new = Presentation(str(tmp_path / "out.pptx")).slides[2]
    assert [(s.shape_id, s.name, s.text_frame.text) for s in new.shapes] == [(2, "Title 1", "")]
