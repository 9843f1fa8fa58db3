"""Deleting slides: every part only the deleted slides used goes, nothing a survivor uses does,
and nothing is left pointing at what went. Each output is re-read by zipfile and python-pptx."""

import json
import zipfile

import pytest
from package_factory import Entry, assert_readable
from rich_deck import png_bytes
from slide_decks import PML, Deck, Slide, names, picture, read, rels, slide_texts, text_shape

import varnex_native as vn

SECTIONS = ('<p:ext uri="{521415D9-36F7-43E2-AB2F-B90AF26B5E84}"><p14:sectionLst '
            'xmlns:p14="http://schemas.microsoft.com/office/powerpoint/2010/main">'
            '<p14:section name="A" id="{1}"><p14:sldIdLst><p14:sldId id="256"/><p14:sldId id="257"/></p14:sldIdLst>'
            '</p14:section><p14:section name="B" id="{2}"><p14:sldIdLst><p14:sldId id="258"/><p14:sldId id="259"/>'
            '</p14:sldIdLst></p14:section></p14:sectionLst></p:ext>')
CUSTOM_SHOW = ('<p:custShowLst><p:custShow name="Short" id="0"><p:sldLst><p:sld r:id="rId11"/><p:sld r:id="rId12"/>'
               '</p:sldLst></p:custShow></p:custShowLst>')
NOTES = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<p:notes xmlns:a="http://schemas.openxmlformats.org/'
         'drawingml/2006/main" xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"><p:cSld><p:spTree>'
         '<p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/></p:spTree></p:cSld>'
         '</p:notes>')


def linked_deck(path):
    """Slide 1 links to slide 2; slide 2 has its own picture, a picture shared with slide 3 (named
    there with an explicit Internal target mode) and notes; the presentation names slide 2 twice,
    in a custom show and in a section."""
    link = '<a:hlinkClick r:id="rId3" action="ppaction://hlinksldjump"/>'
    slides = [
        Slide(1, text_shape(2, "One", link) + picture(3, "rId2"),
              [("rId2", "image", "../media/image1.png"), ("rId3", "slide", "slide2.xml")]),
        Slide(2, text_shape(2, "Two") + picture(3, "rId2") + picture(4, "rId4"),
              [("rId2", "image", "../media/image2.png"), ("rId4", "image", "../media/Image3.png"),
               ("rId5", "notesSlide", "../notesSlides/notesSlide2.xml")]),
        Slide(3, text_shape(2, "Three") + picture(3, "rId2"),
              [("rId2", "image", "../media/image3.png", "Internal")]),
        Slide(4, text_shape(2, "Four")),
    ]
    deck = Deck(slides, presentation_tail=CUSTOM_SHOW, presentation_extensions=SECTIONS,
                extra_presentation_rels=[("rId20", "slide", "/ppt/slides/slide2.xml")],
                extra_overrides=f'<Override PartName="/ppt/notesSlides/notesSlide2.xml" ContentType="{PML}notesSlide+xml"/>',
                extra_entries=[Entry("ppt/media/image1.png", png_bytes(seed=1)),
                               Entry("ppt/media/image2.png", png_bytes(seed=2)),
                               Entry("ppt/media/image3.png", png_bytes(seed=3)),
                               Entry("ppt/media/orphan.png", png_bytes(seed=4)),
                               Entry("ppt/notesSlides/notesSlide2.xml", NOTES.encode()),
                               Entry("ppt/notesSlides/_rels/notesSlide2.xml.rels",
                                     rels(("rId1", "slide", "../slides/slide2.xml")).encode())])
    return deck.write(path)


def test_deleted_slide_takes_only_what_no_survivor_uses(tmp_path):
    source = linked_deck(tmp_path / "in.pptx")
    target = tmp_path / "out.pptx"
    summary = json.loads(vn.delete_slide_json(str(source), str(target), "ppt/slides/slide2.xml"))
    gone = {"ppt/slides/slide2.xml", "ppt/slides/_rels/slide2.xml.rels", "ppt/media/image2.png",
            "ppt/notesSlides/notesSlide2.xml", "ppt/notesSlides/_rels/notesSlide2.xml.rels"}
    assert summary == {"path": str(target), "deleted_slide_parts": ["ppt/slides/slide2.xml"],
                       "deleted_relationship_ids": ["rId11", "rId20"], "survivor_count": 3,
                       "part_count": len(names(source)) - len(gone), "has_vba": False}
    assert names(target) == [n for n in names(source) if n not in gone]
    assert_readable(target)
    # Every kept entry is written anew with the same content.
    with zipfile.ZipFile(source) as before, zipfile.ZipFile(target) as after:
        for name in names(target):
            if name not in ("[Content_Types].xml", "ppt/presentation.xml", "ppt/_rels/presentation.xml.rels",
                            "ppt/slides/slide1.xml", "ppt/slides/_rels/slide1.xml.rels"):
                assert after.read(name) == before.read(name), name

    # Nothing points at the deleted slide any more.
    assert "slide2.xml" not in read(target, "ppt/_rels/presentation.xml.rels")
    assert "slide2.xml" not in read(target, "ppt/slides/_rels/slide1.xml.rels")
    assert "hlinkClick" not in read(target, "ppt/slides/slide1.xml")
    assert "notesSlide2" not in read(target, "[Content_Types].xml")
    presentation = read(target, "ppt/presentation.xml")
    assert '<p:sldLst><p:sld r:id="rId12"/></p:sldLst>' in presentation
    assert '<p14:sldIdLst><p14:sldId id="256"/></p14:sldIdLst>' in presentation
    assert '<p14:sldIdLst><p14:sldId id="258"/><p14:sldId id="259"/></p14:sldIdLst>' in presentation

    from pptx import Presentation
    deck = Presentation(str(target))
    assert slide_texts(target) == [["One"], ["Three"], ["Four"]]
    assert [s.shapes[1].image.blob for s in list(deck.slides)[:2]] == [png_bytes(seed=1), png_bytes(seed=3)]


def test_one_target_gives_the_same_output_either_way_and_survivors_take_a_new_order(tmp_path):
    source = linked_deck(tmp_path / "in.pptx")
    vn.delete_slide_json(str(source), str(tmp_path / "a.pptx"), "ppt/slides/slide2.xml")
    vn.delete_slides_json(str(source), str(tmp_path / "b.pptx"), ("ppt/slides/slide2.xml",))
    vn.delete_slides_json(str(source), str(tmp_path / "c.pptx"), ["ppt/slides/slide2.xml"], None)
    assert (tmp_path / "a.pptx").read_bytes() == (tmp_path / "b.pptx").read_bytes() == (tmp_path / "c.pptx").read_bytes()

    summary = json.loads(vn.delete_slides_json(
        str(source), str(tmp_path / "d.pptx"), ["ppt/slides/slide3.xml", "ppt/slides/slide1.xml"],
        ordered_survivor_parts=["ppt/slides/slide4.xml", "ppt/slides/slide2.xml"]))
    assert summary["deleted_slide_parts"] == ["ppt/slides/slide1.xml", "ppt/slides/slide3.xml"]
    assert summary["deleted_relationship_ids"] == ["rId10", "rId12"]
    assert slide_texts(tmp_path / "d.pptx") == [["Four"], ["Two"]]
    kept = names(tmp_path / "d.pptx")
    # image3 stays for slide 2 (named there in another letter case); image1 was slide 1's alone.
    assert "ppt/media/image3.png" in kept and "ppt/media/image1.png" not in kept
    assert "ppt/media/orphan.png" in kept and "ppt/slideLayouts/slideLayout1.xml" in kept


def test_many_slides_with_a_rich_deck(tmp_path):
    from rich_deck import rich_pptx
    source = rich_pptx(tmp_path / "in.pptx", slides=4)
    vn.delete_slides_json(str(source), str(tmp_path / "out.pptx"), ["ppt/slides/slide1.xml", "ppt/slides/slide3.xml"])
    from pptx import Presentation
    deck = Presentation(str(tmp_path / "out.pptx"))
    assert [s.shapes.title.text for s in deck.slides] == ["Slide 2: summary", "Slide 4: summary"]
    assert [s.notes_slide.notes_text_frame.text.split("\n")[0] for s in deck.slides] == [
        "Speaker notes for slide 2", "Speaker notes for slide 4"]
    kept = names(tmp_path / "out.pptx")
    assert "ppt/notesSlides/notesSlide1.xml" not in kept and "ppt/notesSlides/notesSlide2.xml" in kept
    assert "ppt/media/image1.png" in kept  # the picture every slide shares


@pytest.mark.parametrize("targets, order, message", [
    ([], None, "no target slide parts specified for deletion"),
    (["ppt/slides/slide1.xml", "ppt/slides/slide1.xml"], None,
     "duplicate target slide part specified for deletion: ppt/slides/slide1.xml"),
    (["ppt/slides/slide9.xml"], None, "target slide part ppt/slides/slide9.xml was not found in the presentation"),
    (["ppt/slides/Slide1.xml"], None, "target slide part ppt/slides/Slide1.xml was not found in the presentation"),
    ([f"ppt/slides/slide{n}.xml" for n in (1, 2, 3, 4)], None,
     "cannot delete all slides; presentation must contain at least one slide"),
    (["ppt/slides/slide1.xml"], ["ppt/slides/slide2.xml"],
     r"ordered survivor parts count \(1\) does not match surviving slides count \(3\)"),
    (["ppt/slides/slide1.xml"], ["ppt/slides/slide1.xml", "ppt/slides/slide2.xml", "ppt/slides/slide3.xml"],
     "deleted slide part ppt/slides/slide1.xml cannot be included in ordered survivors"),
    (["ppt/slides/slide1.xml"], ["ppt/slides/slide2.xml", "ppt/slides/slide2.xml", "ppt/slides/slide3.xml"],
     "duplicate survivor slide part in ordered survivors: ppt/slides/slide2.xml"),
    (["ppt/slides/slide1.xml"], ["ppt/slides/slide2.xml", "ppt/slides/slide3.xml", "ppt/media/image1.png"],
     "survivor slide part ppt/media/image1.png was not found in the presentation"),
])
def test_refusals_write_nothing(tmp_path, targets, order, message):
    source = linked_deck(tmp_path / "in.pptx")
    with pytest.raises(RuntimeError, match=f"^invalid input: {message}$"):
        vn.delete_slides_json(str(source), str(tmp_path / "never.pptx"), targets, order)
    assert not (tmp_path / "never.pptx").exists()


def test_a_bare_string_is_not_a_list_of_targets(tmp_path):
    with pytest.raises(TypeError) as raised:
        vn.delete_slides_json("in.pptx", "out.pptx", "ppt/slides/slide1.xml")
    assert "while processing 'target_slide_parts'" in raised.value.__notes__
    assert vn.delete_slides_json.__text_signature__ == "(input, output, target_slide_parts, ordered_survivor_parts=None)"


def test_a_slide_the_presentation_does_not_name_cannot_be_deleted(tmp_path):
    source = Deck([Slide(1, text_shape(2, "One")), Slide(2, text_shape(2, "Two"))],
                  extra_entries=[Entry("ppt/slides/slide9.xml", b"<p:sld/>")]).write(tmp_path / "in.pptx")
    with pytest.raises(RuntimeError, match="^invalid input: presentation relationship for slide part "
                                           "ppt/slides/slide9.xml was not found$"):
        vn.delete_slide_json(str(source), str(tmp_path / "never.pptx"), "ppt/slides/slide9.xml")
