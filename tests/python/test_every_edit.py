"""Checks every editing function must pass, run over one table. A new function joins by adding
a row: how to call it on the shared deck with a given slide index, and which entries it may
rewrite. Each row is then checked for the same-file refusal, a slide index past the end,
malformed slide XML, and raw copies of everything it does not touch, with the output re-read
by zipfile and python-pptx."""

from __future__ import annotations

import json
import tempfile
import zipfile
from dataclasses import dataclass, field
from pathlib import Path
from typing import Callable

import pytest
from package_factory import assert_readable, raw_members

import varnex_native as vn

SLIDE1 = "ppt/slides/slide1.xml"
# What an addition that stores parts of its own rewrites besides the slide.
WITH_PARTS = {SLIDE1, "ppt/slides/_rels/slide1.xml.rels", "[Content_Types].xml"}
# Files the additions embed.
FILES = Path(tempfile.mkdtemp(prefix="varnex-every-edit-"))
IMAGE = FILES / "picture.png"
IMAGE.write_bytes(bytes.fromhex("89504e470d0a1a0a0000000d49484452000000010000000108000000003a7e9b55"
                                "0000000a4944415478da63f80f00010101001cb08c990000000049454e44ae426082"))
MOVIE = FILES / "clip.mp4"
MOVIE.write_bytes(b"\x00\x00\x00\x18ftypmp42")


@dataclass
class Edit:
    function: Callable
    # The arguments after input and output, for the slide at `index`.
    arguments: Callable[[int], tuple]
    # Entries the edit rewrites on slide 0 of the shared deck; all others must be copied raw.
    # None: the edit writes every kept entry anew.
    rewritten: set[str] | None = field(default_factory=lambda: {SLIDE1})
    # What a malformed slide 0 gives: an error prefix, or None when the edit does not read it.
    malformed: str | None = "xml error: "
    # Whether the edit addresses one slide by index.
    indexed: bool = True

    def __str__(self) -> str:
        return self.function.__name__

    def call(self, source, target, index: int = 0) -> dict:
        return json.loads(self.function(str(source), str(target), *self.arguments(index)))


EDITS = [
    Edit(vn.replace_slide_text_json, lambda i: ("Title", "Heading"),
         rewritten={SLIDE1, "ppt/slides/slide2.xml"}, indexed=False),
    Edit(vn.replace_slide_text_at_index_json, lambda i: (i, "Title", "Heading")),
    Edit(vn.replace_slide_text_run_at_index_json, lambda i: (i, 0, "x")),
    Edit(vn.set_slide_shape_text_at_index_json, lambda i: (i, 0, "x\ny")),
    Edit(vn.set_slide_shape_paragraph_text_at_index_json, lambda i: (i, 1, 0, "x")),
    Edit(vn.replace_table_cell_text_json, lambda i: (i, 0, 1, 1, "x")),
    Edit(vn.add_slide_table_json, lambda i: (i, 2, 2, 0, 0, 100, 100)),
    Edit(vn.add_slide_table_with_cell_texts_json, lambda i: (i, 2, 2, 0, 0, 100, 100, '[[0, 0, "x"]]')),
    Edit(vn.replace_slide_image_json, lambda i: ("rId2", str(IMAGE)), rewritten=None, malformed=None, indexed=False),
    Edit(vn.replace_slide_image_at_index_json, lambda i: (i, "rId2", str(IMAGE)), rewritten=None, malformed=None,
         indexed=False),
    Edit(vn.add_slide_image_json, lambda i: (i, str(IMAGE), 0, 0, 10, 10), rewritten=WITH_PARTS),
    # Group targets read the slide only up to the end of their group, before the broken end tag.
    Edit(vn.add_slide_group_image_json, lambda i: (i, 0, str(IMAGE), 0, 0, 10, 10), rewritten=WITH_PARTS,
         malformed=None),
    Edit(vn.add_slide_nested_group_image_json, lambda i: (i, 0, 1, str(IMAGE), 0, 0, 10, 10), rewritten=WITH_PARTS,
         malformed=None),
    Edit(vn.add_slide_deeper_nested_group_image_json, lambda i: (i, 0, 1, 1, str(IMAGE), 0, 0, 10, 10),
         rewritten=WITH_PARTS, malformed=None),
    Edit(vn.add_slide_nested_group_image_in_new_group_json, lambda i: (i, 0, str(IMAGE), 0, 0, 10, 10),
         rewritten=WITH_PARTS, malformed=None),
    Edit(vn.add_slide_movie_json, lambda i: (i, str(MOVIE), str(IMAGE), 0, 0, 10, 10, "video/mp4"),
         rewritten=WITH_PARTS),
    Edit(vn.add_slide_ole_object_json, lambda i: (i, str(MOVIE), "Package", 0, 0, 10, 10, None, 5, 5),
         rewritten=WITH_PARTS),
    Edit(vn.add_slide_group_ole_object_json, lambda i: (i, 0, str(MOVIE), "Package", 0, 0, 10, 10, None, 5, 5),
         rewritten=WITH_PARTS, malformed=None),
    Edit(vn.add_slide_nested_group_ole_object_json,
         lambda i: (i, 0, 1, str(MOVIE), "Package", 0, 0, 10, 10, str(IMAGE), 5, 5), rewritten=WITH_PARTS,
         malformed=None),
    Edit(vn.add_slide_deeper_nested_group_ole_object_json,
         lambda i: (i, 0, 1, 1, str(MOVIE), "Package", 0, 0, 10, 10, None, 5, 5), rewritten=WITH_PARTS,
         malformed=None),
    Edit(vn.add_slide_nested_group_ole_object_in_new_group_json,
         lambda i: (i, 0, str(MOVIE), "Package", 0, 0, 10, 10, None, 5, 5), rewritten=WITH_PARTS, malformed=None),
    Edit(vn.add_slide_placeholder_shape_json, lambda i: (i, "ftr", "horz", None, "11"),
         malformed="invalid input: "),
    Edit(vn.add_slide_placeholder_shapes_json,
         lambda i: (i, '[{"placeholder_type": "dt", "placeholder_orient": "horz", '
                       '"placeholder_size": "quarter", "placeholder_idx": "10"}]'), malformed="invalid input: "),
    Edit(vn.add_slide_layout_placeholders_json, lambda i: (i, 1), malformed="invalid input: "),
    Edit(vn.apply_edit_batch_json, lambda i: (json.dumps([
        {"type": "set_shape_text", "slide_index": i, "shape_index": 0, "replacement": "x"},
        {"type": "set_shape_geometry", "slide_index": i, "shape_index": 1, "x_emu": 1, "y_emu": 2, "cx_emu": 3,
         "cy_emu": 4}]),)),
]

# Slide structure edits name slides by part and rewrite the slide list; deletion writes every
# kept entry anew (rewritten=None).
SLIDE_LIST = {"ppt/presentation.xml", "ppt/_rels/presentation.xml.rels", "[Content_Types].xml"}
STRUCTURE = [
    Edit(vn.add_blank_slide_json, lambda i: (), rewritten=SLIDE_LIST, malformed=None, indexed=False),
    Edit(vn.add_blank_slide_with_layout_json, lambda i: (1,), rewritten=SLIDE_LIST, malformed=None, indexed=False),
    Edit(vn.duplicate_slide_json, lambda i: ("ppt/slides/slide2.xml",), rewritten=SLIDE_LIST, malformed=None,
         indexed=False),
    Edit(vn.delete_slide_json, lambda i: ("ppt/slides/slide2.xml",), rewritten=None, malformed=None, indexed=False),
    Edit(vn.delete_slides_json, lambda i: (["ppt/slides/slide2.xml"],), rewritten=None, malformed=None,
         indexed=False),
]


@pytest.fixture(scope="module")
def deck(tmp_path_factory):
    from pptx import Presentation
    from pptx.util import Inches

    path = tmp_path_factory.mktemp("deck") / "deck.pptx"
    presentation = Presentation()
    for number in (1, 2):
        page = presentation.slides.add_slide(presentation.slide_layouts[1])
        page.shapes.title.text = f"Title {number}"
        page.placeholders[1].text = f"Body {number}"
        grid = page.shapes.add_table(2, 2, Inches(1), Inches(4), Inches(4), Inches(1)).table
        grid.cell(0, 0).text = "cell"
        # a group holding a nested group holding a deeper group, for the group targets
        outer = page.shapes.add_group_shape()
        outer.shapes.add_textbox(Inches(1), Inches(1), Inches(1), Inches(1))
        nested = outer.shapes.add_group_shape()
        nested.shapes.add_textbox(Inches(2), Inches(1), Inches(1), Inches(1))
        nested.shapes.add_group_shape().shapes.add_textbox(Inches(3), Inches(1), Inches(1), Inches(1))
    presentation.save(str(path))
    return path


def with_slide(deck, tmp_path, xml: bytes):
    path = tmp_path / "changed.pptx"
    with zipfile.ZipFile(deck) as source, zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as target:
        for info in source.infolist():
            target.writestr(info, xml if info.filename == SLIDE1 else source.read(info))
    return path


@pytest.mark.parametrize("edit", EDITS + STRUCTURE, ids=str)
def test_writes_a_readable_deck_copying_untouched_entries_raw(deck, tmp_path, edit):
    from pptx import Presentation

    target = tmp_path / "out.pptx"
    result = edit.call(deck, target)
    assert result["path"] == str(target)
    assert list(result)[-2:] == ["part_count", "has_vba"]
    assert_readable(target)
    before = {m.name: m for m in raw_members(deck)}
    after = {m.name: m for m in raw_members(target)}
    assert result["part_count"] == len(after)
    for name, member in before.items():
        if edit.rewritten is not None and name not in edit.rewritten:
            assert after[name] == member, name
    assert len(Presentation(str(target)).slides) >= 1


@pytest.mark.parametrize("edit", EDITS + STRUCTURE, ids=str)
def test_refuses_to_write_over_its_input(deck, tmp_path, edit):
    source = tmp_path / "same.pptx"
    source.write_bytes(deck.read_bytes())
    with pytest.raises(RuntimeError, match="^invalid input: input and output must be different files$"):
        edit.call(source, source)
    assert source.read_bytes() == deck.read_bytes()


@pytest.mark.parametrize("edit", [e for e in EDITS if e.indexed], ids=str)
def test_slide_index_past_the_end_writes_nothing(deck, tmp_path, edit):
    target = tmp_path / "out.pptx"
    with pytest.raises(RuntimeError, match="^invalid input: slide index 2 was not found$"):
        edit.call(deck, target, 2)
    assert not target.exists()


@pytest.mark.parametrize("edit", [e for e in EDITS if e.malformed], ids=str)
def test_malformed_slide_xml_fails_before_anything_is_written(deck, tmp_path, edit):
    with zipfile.ZipFile(deck) as archive:
        xml = archive.read(SLIDE1)
    broken = with_slide(deck, tmp_path, xml.replace(b"</p:spTree>", b"</p:spTreeX>", 1))
    target = tmp_path / "out.pptx"
    with pytest.raises(RuntimeError, match="^" + edit.malformed):
        edit.call(broken, target)
    assert not target.exists()
