"""The text operations of edit batches: paragraphs and runs appended to shapes, line breaks
inserted between runs, and the texts of groups' child shapes.

A python-pptx deck shows that a reader sees the new paragraphs, runs, breaks (as "\\v") and child
texts where the batch put them; exact packages show the markup around them and that nothing
else changes."""

from __future__ import annotations

import json
import zipfile

import pytest
from fragments import group, paragraph, run, sp, xfrm
from package_factory import assert_readable, raw_by_name
from slide_decks import Deck, Slide

import varnex_native as vn


def batch(source, target, edits) -> dict:
    return json.loads(vn.apply_edit_batch_json(str(source), str(target), json.dumps(edits)))


def slide_text(path, number=1) -> str:
    with zipfile.ZipFile(path) as archive:
        return archive.read(f"ppt/slides/slide{number}.xml").decode()


def assert_only_slides_changed(source, target, changed):
    before, after = raw_by_name(source), raw_by_name(target)
    assert set(before) == set(after)
    for name, member in before.items():
        if name not in changed:
            assert after[name] == member, name


def open_deck(path):
    from pptx import Presentation
    return Presentation(str(path))


@pytest.fixture(scope="module")
def deck(tmp_path_factory):
    """Two slides, each with a text box of two paragraphs (the first of two formatted runs) and a
    group of a picture, a text box and a nested group holding a text box."""
    from pptx import Presentation
    from pptx.util import Inches, Pt
    from rich_deck import png_bytes

    folder = tmp_path_factory.mktemp("text-batch")
    image = folder / "dot.png"
    image.write_bytes(png_bytes(seed=3))
    presentation = Presentation()
    for number in range(2):
        page = presentation.slides.add_slide(presentation.slide_layouts[6])
        frame = page.shapes.add_textbox(Inches(1), Inches(1), Inches(4), Inches(1)).text_frame
        first = frame.paragraphs[0]
        for text, size in ((f"Body {number}", 24), (" tail", 12)):
            piece = first.add_run()
            piece.text, piece.font.size = text, Pt(size)
        frame.add_paragraph().text = "second"
        pair = page.shapes.add_group_shape()
        pair.shapes.add_picture(str(image), Inches(1), Inches(3), Inches(1), Inches(1))
        pair.shapes.add_textbox(Inches(3), Inches(3), Inches(1), Inches(1)).text_frame.text = "child"
        inner = pair.shapes.add_group_shape()
        inner.shapes.add_textbox(Inches(5), Inches(3), Inches(1), Inches(1)).text_frame.text = "deep"
    path = folder / "deck.pptx"
    presentation.save(str(path))
    return path


def test_text_operations_read_back_by_python_pptx(deck, tmp_path):
    target = tmp_path / "out.pptx"
    edits = [
        {"type": "append_paragraph_text", "slide_index": 1, "shape_index": 0, "text": "third\nfourth\vline & co"},
        {"type": "append_text_run", "slide_index": 1, "shape_index": 0, "paragraph_index": 1, "text": " more"},
        {"type": "insert_paragraph_line_break", "slide_index": 1, "shape_index": 0, "paragraph_index": 0,
         "run_slot": 1},
        {"type": "set_group_shape_child_text", "slide_index": 1, "group_index": 0, "child_index": 1,
         "replacement": "one\ntwo"},
        {"type": "set_group_shape_child_paragraph_text", "slide_index": 1, "group_index": 0, "child_index": 1,
         "paragraph_index": 1, "replacement": "2"},
        {"type": "set_group_shape_child_run_text", "slide_index": 1, "group_index": 0, "child_index": 1,
         "paragraph_index": 0, "run_index": 0, "replacement": "1"},
        # a picture and a nested group hold no text of their own: nothing changes, nothing counts
        {"type": "set_group_shape_child_text", "slide_index": 1, "group_index": 0, "child_index": 0,
         "replacement": "x"},
        {"type": "set_group_shape_child_text", "slide_index": 1, "group_index": 0, "child_index": 2,
         "replacement": "x"},
        {"type": "insert_paragraph_line_break", "slide_index": 1, "shape_index": 0, "paragraph_index": 0,
         "run_slot": 9},
    ]
    result = batch(deck, target, edits)
    assert result["replacements"] == 6
    assert_readable(target)
    assert_only_slides_changed(deck, target, {"ppt/slides/slide2.xml"})

    first, second = open_deck(target).slides
    body, pair = second.shapes[0], second.shapes[1]
    assert [p.text for p in body.text_frame.paragraphs] == [
        "Body 1\v tail", "second more", "third", "fourth\vline & co"]
    # The break keeps the height of the line it ends: it carries the properties of the run before.
    assert '<a:br><a:rPr sz="2400"/></a:br>' in slide_text(target, 2)
    picture, child, inner = pair.shapes
    assert [p.text for p in child.text_frame.paragraphs] == ["1", "2"]
    assert inner.shapes[0].text_frame.text == "deep"
    assert first.shapes[0].text_frame.text == "Body 0 tail\nsecond"

    # The summaries see the break after the first run.
    summary = json.loads(vn.summarize_slide_at_index_json(str(target), 1))["shapes"][0]
    assert summary["paragraph_line_breaks"][0] == [1]
    assert summary["paragraph_runs"][1] == ["second", " more"]


# ---- exact packages ----

def package(tmp_path, shapes: str):
    """A deck of one slide holding `shapes`, readable by python-pptx."""
    return Deck([Slide(1, shapes)]).write(tmp_path / "deck.pptx")


BARE = ('<p:sp><p:nvSpPr><p:cNvPr id="3" name="Line"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr>'
        f'<p:spPr>{xfrm(1, 2, 3, 4)}<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></p:spPr></p:sp>')


def test_a_shape_without_a_text_body_gets_one_with_the_paragraphs(tmp_path):
    source = package(tmp_path, BARE)
    target = tmp_path / "out.pptx"
    result = batch(source, target, [
        {"type": "append_paragraph_text", "slide_index": 0, "shape_index": 0, "text": "new\nbody"},
        {"type": "append_text_run", "slide_index": 0, "shape_index": 0, "paragraph_index": 1, "text": "!"},
    ])
    assert result["replacements"] == 2
    assert ('</p:spPr><p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:t>new</a:t></a:r></a:p>'
            '<a:p><a:r><a:t>body</a:t></a:r><a:r><a:t>!</a:t></a:r></a:p></p:txBody></p:sp>') in slide_text(target)
    shape = open_deck(target).slides[0].shapes[0]
    assert shape.has_text_frame and shape.text_frame.text == "new\nbody!"


def test_runs_and_breaks_keep_paragraph_properties_first_and_end_properties_last(tmp_path):
    kept = '<a:pPr algn="ctr"/>' + run("A") + '<a:endParaRPr lang="en-US" sz="1000"/>'
    source = package(tmp_path, sp(f"<a:p>{kept}</a:p><a:p/>"))
    target = tmp_path / "out.pptx"
    batch(source, target, [
        {"type": "append_text_run", "slide_index": 0, "shape_index": 0, "paragraph_index": 0, "text": "B\nC"},
        {"type": "insert_paragraph_line_break", "slide_index": 0, "shape_index": 0, "paragraph_index": 0,
         "run_slot": 0},
        {"type": "insert_paragraph_line_break", "slide_index": 0, "shape_index": 0, "paragraph_index": 1,
         "run_slot": 0},
    ])
    props = '<a:rPr lang="en-US" b="1"/>'
    assert (f'<a:p><a:pPr algn="ctr"/><a:br>{props}</a:br>{run("A")}<a:r><a:t>B</a:t></a:r><a:br/>'
            '<a:r><a:t>C</a:t></a:r><a:endParaRPr lang="en-US" sz="1000"/></a:p><a:p><a:br/></a:p>') in slide_text(target)
    paragraphs = open_deck(target).slides[0].shapes[0].text_frame.paragraphs
    assert [p.text for p in paragraphs] == ["\vAB\vC", "\v"]
    assert paragraphs[0].alignment is not None


def test_group_children_are_counted_as_the_summary_lists_them(tmp_path):
    """An mc:AlternateContent block is not a listed child; the group index counts groups only."""
    hidden = ('<mc:AlternateContent xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006">'
              '<mc:Choice Requires="p14">' + sp(paragraph(run("hidden")), id=5) +
              '</mc:Choice></mc:AlternateContent>')
    first = group(4, xfrm(0, 0, 9, 9, (0, 0, 9, 9)), hidden + sp(paragraph(run("listed")), id=6))
    second = group(7, xfrm(0, 0, 9, 9, (0, 0, 9, 9)), sp(paragraph(run("other")), id=8))
    source = package(tmp_path, sp(paragraph(run("top"))) + first + second)
    children = json.loads(vn.summarize_slide_at_index_json(str(source), 0))["shapes"][1]["children"]
    assert [child["text"] for child in children] == ["listed"]
    target = tmp_path / "out.pptx"
    result = batch(source, target, [
        {"type": "set_group_shape_child_text", "slide_index": 0, "group_index": 0, "child_index": 0,
         "replacement": "L"},
        {"type": "set_group_shape_child_run_text", "slide_index": 0, "group_index": 1, "child_index": 0,
         "paragraph_index": 0, "run_index": 0, "replacement": "O\vP"},
        {"type": "set_group_shape_child_text", "slide_index": 0, "group_index": 2, "child_index": 0,
         "replacement": "none"},
    ])
    assert result["replacements"] == 2
    shapes = open_deck(target).slides[0].shapes
    assert [s.text_frame.text for s in shapes[1].shapes] == ["L"]
    assert shapes[2].shapes[0].text_frame.text == "O\vP"
    xml = slide_text(target)
    assert "hidden" in xml and "top" in xml


@pytest.mark.parametrize("edit", [
    {"type": "append_paragraph_text", "slide_index": 0, "shape_index": 0, "text": "bell \x07"},
    {"type": "append_text_run", "slide_index": 0, "shape_index": 0, "paragraph_index": 0, "text": "\x07"},
    {"type": "set_group_shape_child_text", "slide_index": 0, "group_index": 0, "child_index": 0,
     "replacement": "\x07"},
])
def test_text_xml_cannot_hold_writes_nothing(tmp_path, edit):
    source = package(tmp_path, sp(paragraph(run("a"))) + group(4, xfrm(0, 0, 1, 1), sp(paragraph(run("c")))))
    target = tmp_path / "out.pptx"
    with pytest.raises(RuntimeError) as info:
        batch(source, target, [edit])
    assert str(info.value) == "invalid input: text contains U+0007, which XML cannot hold"
    assert not target.exists()
