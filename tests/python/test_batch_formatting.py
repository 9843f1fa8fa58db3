"""Formatting through the edit batch: run properties, paragraph properties and defaults, text
frame properties, read back by python-pptx; only the edited slides change."""

from __future__ import annotations

import json
import zipfile

import pytest
from fragments import package, slide_xml, sp
from package_factory import assert_readable, raw_by_name

import varnex_native as vn

FONT_FIELDS = ("bold", "italic", "underline", "size", "name", "color")


def batch(source, target, edits) -> dict:
    return json.loads(vn.apply_edit_batch_json(str(source), str(target), json.dumps(edits)))


def run_formatting(slide, run, **values) -> dict:
    """A set_text_run_formatting edit: the given properties flagged, the others left alone."""
    edit = {"type": "set_text_run_formatting", "slide_index": slide, "run_index": run}
    for field in FONT_FIELDS:
        edit[f"set_{field}"] = field in values
        edit[field] = values.get(field)
    return edit


def open_deck(path):
    from pptx import Presentation
    return Presentation(str(path))


def assert_only_changed(source, target, changed):
    assert_readable(target)
    before, after = raw_by_name(source), raw_by_name(target)
    assert set(before) == set(after)
    assert {name for name in before if before[name] != after[name]} == set(changed)


@pytest.fixture(scope="module")
def deck(tmp_path_factory):
    """Three slides, each with a title and a text box: a bold Calibri run "Revenue " and a plain
    run "grew" in the first paragraph, a second paragraph "costs" aligned right."""
    from pptx import Presentation
    from pptx.enum.text import PP_ALIGN
    from pptx.util import Inches

    path = tmp_path_factory.mktemp("formatting") / "deck.pptx"
    presentation = Presentation()
    for number in range(3):
        page = presentation.slides.add_slide(presentation.slide_layouts[5])
        page.shapes.title.text = f"Title {number}"
        frame = page.shapes.add_textbox(Inches(1), Inches(2), Inches(4), Inches(1)).text_frame
        first = frame.paragraphs[0]
        revenue = first.add_run()
        revenue.text, revenue.font.bold, revenue.font.name = "Revenue ", True, "Calibri"
        first.add_run().text = "grew"
        second = frame.add_paragraph()
        second.text, second.alignment = "costs", PP_ALIGN.RIGHT
    presentation.save(str(path))
    return path


def test_run_formatting_is_read_back(deck, tmp_path):
    from pptx.dml.color import RGBColor
    from pptx.util import Pt

    target = tmp_path / "out.pptx"
    # Runs of slide 1: 0 the title, 1 "Revenue ", 2 "grew", 3 "costs".
    edits = [
        run_formatting(1, 1, bold=None, italic=True, size=28 * 12700, name="Georgia", color="1f4e79"),
        run_formatting(1, 2, bold=True, underline=True, color="C00000"),
        {"type": "set_text_run_italic", "slide_index": 1, "run_index": 3, "italic": True},
        {"type": "set_text_run_underline", "slide_index": 1, "run_index": 3, "underline": False},
        {"type": "set_text_run_font_size", "slide_index": 1, "run_index": 3, "size": 2540 * 127},
        {"type": "set_text_run_font_name", "slide_index": 1, "run_index": 0, "name": "Courier New"},
        {"type": "set_text_run_bold", "slide_index": 2, "run_index": 1, "bold": False},
        {"type": "set_text_run_font_name", "slide_index": 2, "run_index": 1, "name": None},
        {"type": "set_text_run_bold", "slide_index": 2, "run_index": 9, "bold": True},  # no such run
    ]
    result = batch(deck, target, edits)
    assert result["replacements"] == len(edits) - 1
    assert_only_changed(deck, target, {"ppt/slides/slide2.xml", "ppt/slides/slide3.xml"})

    slides = open_deck(target).slides
    title, box = slides[1].shapes
    revenue, grew = box.text_frame.paragraphs[0].runs
    costs = box.text_frame.paragraphs[1].runs[0]
    fonts = [(r.text, r.font.bold, r.font.italic, r.font.underline, r.font.size, r.font.name)
             for r in (title.text_frame.paragraphs[0].runs[0], revenue, grew, costs)]
    assert fonts == [
        ("Title 1", None, None, None, None, "Courier New"),
        ("Revenue ", None, True, None, Pt(28), "Georgia"),
        ("grew", True, None, True, None, None),
        ("costs", None, True, False, Pt(25.4), None),
    ]
    assert (revenue.font.color.rgb, grew.font.color.rgb) == (RGBColor(0x1F, 0x4E, 0x79), RGBColor(0xC0, 0, 0))
    other = slides[2].shapes[1].text_frame.paragraphs[0].runs[0]
    assert (other.font.bold, other.font.name) == (False, None)


def test_paragraph_properties_and_defaults_are_read_back(deck, tmp_path):
    from pptx.dml.color import RGBColor
    from pptx.enum.text import PP_ALIGN
    from pptx.util import Pt

    target = tmp_path / "out.pptx"
    spacing = {"line_spacing": {"kind": "multiple", "value": 1.5}, "space_before": {"kind": "emu", "value": 76200},
               "space_after": {"kind": "emu", "value": 12 * 12700}}
    edits = [
        {"type": "set_paragraph_properties", "slide_index": 0, "shape_index": 1, "paragraph_index": 0,
         "set_alignment": True, "alignment": "ctr", "set_level": True, "level": 2, "spacing": spacing},
        {"type": "set_paragraph_properties", "slide_index": 0, "shape_index": 1, "paragraph_index": 1,
         "set_alignment": True, "alignment": None, "set_level": False, "level": 7,
         "spacing": {"line_spacing": {"kind": "emu", "value": 20 * 12700}}},
        {"type": "set_paragraph_font_properties", "slide_index": 0, "shape_index": 1, "paragraph_index": 1,
         "set_bold": True, "bold": True, "set_italic": False, "italic": None, "set_underline": False,
         "underline": None, "set_size": True, "size": 18 * 12700, "set_name": True, "name": "Arial",
         "set_color": True, "color": "00b050", "set_fill_type": False, "fill_type": None,
         "set_language": True, "language_id": "de-DE"},
    ]
    assert batch(deck, target, edits)["replacements"] == 3
    assert_only_changed(deck, target, {"ppt/slides/slide1.xml"})

    first, second = open_deck(target).slides[0].shapes[1].text_frame.paragraphs
    assert (first.alignment, first.level, first.line_spacing, first.space_before, first.space_after) == (
        PP_ALIGN.CENTER, 2, 1.5, Pt(6), Pt(12))
    assert (second.alignment, second.level, second.line_spacing) == (None, 0, Pt(20))
    font = second.font
    assert (font.bold, font.size, font.name, font.color.rgb) == (True, Pt(18), "Arial", RGBColor(0, 0xB0, 0x50))
    with zipfile.ZipFile(target) as archive:
        assert 'lang="de-DE"' in archive.read("ppt/slides/slide1.xml").decode()


def test_text_frame_properties_are_read_back(deck, tmp_path):
    from pptx.enum.text import MSO_ANCHOR, MSO_AUTO_SIZE

    target = tmp_path / "out.pptx"

    def frame(shape, **properties) -> dict:
        patch = {"margins": properties.pop("margins", {})}
        for field in ("word_wrap", "vertical_anchor", "auto_size"):
            patch[f"set_{field}"] = field in properties
            patch[field] = properties.get(field)
        return {"type": "set_text_frame_properties", "slide_index": 2, "shape_index": shape, "properties": patch}

    edits = [
        frame(1, word_wrap="none", vertical_anchor="ctr", auto_size="shape",
              margins={"left": 0, "top": 45720, "right": 182880, "bottom": 9144}),
        frame(0, word_wrap="square", vertical_anchor="b", auto_size="normal"),
    ]
    assert batch(deck, target, edits)["replacements"] == 2
    assert_only_changed(deck, target, {"ppt/slides/slide3.xml"})
    title, box = open_deck(target).slides[2].shapes
    assert (box.text_frame.word_wrap, box.text_frame.vertical_anchor, box.text_frame.auto_size) == (
        False, MSO_ANCHOR.MIDDLE, MSO_AUTO_SIZE.SHAPE_TO_FIT_TEXT)
    margins = box.text_frame
    assert (margins.margin_left, margins.margin_top, margins.margin_right, margins.margin_bottom) == (
        0, 45720, 182880, 9144)
    assert (title.text_frame.word_wrap, title.text_frame.vertical_anchor, title.text_frame.auto_size) == (
        True, MSO_ANCHOR.BOTTOM, MSO_AUTO_SIZE.TEXT_TO_FIT_SHAPE)

    # Clearing takes the properties off again; the python-pptx names of the choices are accepted.
    cleared = tmp_path / "cleared.pptx"
    batch(target, cleared, [frame(1, word_wrap=None, vertical_anchor=None, auto_size=None),
                            frame(0, auto_size="shape_to_fit_text")])
    title, box = open_deck(cleared).slides[2].shapes
    assert (box.text_frame.word_wrap, box.text_frame.vertical_anchor, box.text_frame.auto_size) == (None, None, None)
    assert title.text_frame.auto_size == MSO_AUTO_SIZE.SHAPE_TO_FIT_TEXT


def test_existing_properties_keep_their_bytes(tmp_path):
    """Exact XML: what an edit does not name stays as it was, a missing element is created in its
    place."""
    properties = ('<a:rPr lang="en-US" altLang="ja-JP" dirty="0"><a:solidFill><a:schemeClr val="accent1"/>'
                  '</a:solidFill><a:latin typeface="Calibri" panose="020F0502020204030204"/>'
                  '<a:hlinkClick r:id="rId2"/></a:rPr>')
    body = ('<a:p><a:pPr marL="342900" indent="-342900"><a:buFont typeface="Arial"/><a:buChar char="-"/></a:pPr>'
            f'<a:r>{properties}<a:t>linked</a:t></a:r><a:r><a:t>plain</a:t></a:r></a:p>')
    source = package(tmp_path, [slide_xml(sp(body))])
    target = tmp_path / "out.pptx"
    batch(source, target, [
        run_formatting(0, 0, size=2400 * 127, name="Segoe UI"),
        run_formatting(0, 1, color="ABCDEF"),
        {"type": "set_paragraph_properties", "slide_index": 0, "shape_index": 0, "paragraph_index": 0,
         "set_alignment": True, "alignment": "just", "set_level": False, "level": 0, "spacing": {}},
    ])
    with zipfile.ZipFile(target) as archive:
        written = archive.read("ppt/slides/slide1.xml").decode()
    assert written == slide_xml(sp(
        '<a:p><a:pPr marL="342900" indent="-342900" algn="just"><a:buFont typeface="Arial"/><a:buChar char="-"/>'
        '</a:pPr><a:r><a:rPr lang="en-US" altLang="ja-JP" dirty="0" sz="2400"><a:solidFill>'
        '<a:schemeClr val="accent1"/></a:solidFill><a:latin typeface="Segoe UI"/><a:hlinkClick r:id="rId2"/></a:rPr>'
        '<a:t>linked</a:t></a:r><a:r><a:rPr><a:solidFill><a:srgbClr val="ABCDEF"/></a:solidFill></a:rPr>'
        '<a:t>plain</a:t></a:r></a:p>'))
    assert_only_changed(source, target, {"ppt/slides/slide1.xml"})


@pytest.mark.parametrize("edit, message", [
    ({"type": "set_text_run_font_size", "slide_index": 0, "run_index": 99, "size": 100},
     "font size 100 EMU is outside the range 100 to 400000 hundredths of a point"),
    (run_formatting(0, 0, color="#FF0000"), 'color "#FF0000" is not six hexadecimal digits'),
    ({"type": "set_paragraph_properties", "slide_index": 0, "shape_index": 0, "paragraph_index": 0,
      "set_alignment": True, "alignment": "center", "set_level": False, "level": 0, "spacing": {}},
     'alignment "center" is not one of l, ctr, r, just, justLow, dist, thaiDist'),
    ({"type": "set_text_frame_properties", "slide_index": 0, "shape_index": 0,
      "properties": {"set_word_wrap": False, "set_vertical_anchor": False, "set_auto_size": False,
                     "margins": {"inside": 5}}},
     'margin "inside" is not one of left, top, right, bottom'),
])
def test_invalid_values_are_refused_before_anything_is_written(deck, tmp_path, edit, message):
    target = tmp_path / "never.pptx"
    with pytest.raises(RuntimeError) as error:
        batch(deck, target, [edit])
    assert str(error.value) == "invalid input: " + message
    assert not target.exists()


def test_a_run_patched_twice_in_one_group_is_refused(deck, tmp_path):
    with pytest.raises(RuntimeError, match="^invalid input: target run has an active formatting patch$"):
        batch(deck, tmp_path / "out.pptx", [run_formatting(0, 1, bold=True), run_formatting(0, 1, italic=True)])
