"""Edit batches: many typed edits over many slides in one pass, read back by python-pptx.

Realistic decks show that a reader sees the texts, positions, shapes and slide order the batch
asked for; exact packages show which entries are written and what happens to relationships and
animation of deleted shapes."""

from __future__ import annotations

import json
import re
import zipfile

import pytest
from fragments import package, paragraph, run, slide_xml, sp, table_frame, xfrm
from package_factory import assert_readable, raw_by_name, raw_members
from rich_deck import png_bytes

import varnex_native as vn

EMU = 914400


def batch(source, target, edits) -> dict:
    text = edits if isinstance(edits, str) else json.dumps(edits)
    return json.loads(vn.apply_edit_batch_json(str(source), str(target), text))


def entry(path, name) -> bytes:
    with zipfile.ZipFile(path) as archive:
        return archive.read(name)


def open_deck(path):
    from pptx import Presentation
    return Presentation(str(path))


@pytest.fixture(scope="module")
def deck(tmp_path_factory):
    """Four slides, each with a title placeholder (whose position it inherits), a text box of two
    paragraphs, a group of two boxes and a 2x2 table."""
    from pptx import Presentation
    from pptx.util import Inches

    path = tmp_path_factory.mktemp("batch") / "deck.pptx"
    presentation = Presentation()
    for number in range(4):
        page = presentation.slides.add_slide(presentation.slide_layouts[5])
        page.shapes.title.text = f"Title {number}"
        frame = page.shapes.add_textbox(Inches(1), Inches(2), Inches(4), Inches(1)).text_frame
        frame.text = f"Body {number}"
        frame.add_paragraph().text = "second"
        pair = page.shapes.add_group_shape()
        for k in range(2):
            pair.shapes.add_textbox(Inches(1 + 2 * k), Inches(5), Inches(1), Inches(1)).text_frame.text = f"g{k}"
        grid = page.shapes.add_table(2, 2, Inches(5), Inches(2), Inches(4), Inches(1)).table
        grid.cell(0, 0).text = f"cell {number}"
    presentation.save(str(path))
    return path


def texts(shape):
    return shape.text_frame.text if shape.has_text_frame else None


def test_edits_over_many_slides_read_back_by_python_pptx(deck, tmp_path):
    target = tmp_path / "out.pptx"
    edits = [
        {"type": "set_shape_text", "slide_index": 0, "shape_index": 0, "replacement": "New title\nline two"},
        {"type": "set_paragraph_text", "slide_index": 0, "shape_index": 1, "paragraph_index": 1, "replacement": "2nd"},
        {"type": "replace_table_cell_text", "slide_index": 2, "table_index": 0, "row_index": 1, "col_index": 1,
         "replacement": "R&D <1>"},
        {"type": "set_shape_geometry", "slide_index": 1, "shape_index": 0,  # an inherited position
         "x_emu": 100, "y_emu": 200, "cx_emu": 3 * EMU, "cy_emu": EMU},
        {"type": "set_shape_geometry", "slide_index": 1, "shape_index": 3,
         "x_emu": -5, "y_emu": 0, "cx_emu": 0, "cy_emu": 7},
        {"type": "set_group_shape_child_geometry", "slide_index": 3, "group_index": 0, "child_index": 1,
         "x_emu": 11, "y_emu": 12, "cx_emu": 13, "cy_emu": 14},
        {"type": "delete_shape", "slide_index": 2, "shape_index": 1},
        {"type": "set_shape_text", "slide_index": 2, "shape_index": 0, "replacement": "kept"},
        {"type": "replace_text_run", "slide_index": 3, "run_index": 0, "replacement": "run!"},
        {"type": "reorder_slides", "slide_indices": [3, 2, 1, 0]},
    ]
    result = batch(deck, target, edits)
    assert list(result) == ["path", "edits", "replacements", "part_count", "has_vba"]
    assert result["path"] == str(target) and result["edits"] == len(edits)
    # 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 text, geometry and cell edits, and the reorder
    assert result["replacements"] == 9
    assert_readable(target)

    slides = open_deck(target).slides
    first, second, third, fourth = (slides[3 - n] for n in range(4))  # the order was reversed
    assert [texts(s) for s in first.shapes][:2] == ["New title\nline two", "Body 0\n2nd"]
    title = second.shapes[0]
    assert (title.left, title.top, title.width, title.height) == (100, 200, 3 * EMU, EMU)
    grid = second.shapes[3]
    assert (grid.left, grid.top, grid.width, grid.height) == (-5, 0, 0, 7)
    assert texts(third.shapes[0]) == "kept"
    assert len(third.shapes) == 3 and not any(s.has_text_frame and s.text_frame.text.startswith("Body")
                                              for s in third.shapes)
    assert third.shapes[2].table.cell(1, 1).text == "R&D <1>"
    child = fourth.shapes[2].shapes[1]
    assert (child.left, child.top, child.width, child.height) == (11, 12, 13, 14)
    assert fourth.shapes.title.text == "run!"

    before, after = raw_by_name(deck), raw_by_name(target)
    rewritten = {f"ppt/slides/slide{n}.xml" for n in range(1, 5)} | {"ppt/presentation.xml"}
    assert set(before) == set(after) and result["part_count"] == len(after)
    for name, member in before.items():
        if name not in rewritten:
            assert after[name] == member, name


def test_a_batch_equals_the_single_calls_in_sequence(deck, tmp_path):
    steps = [
        (vn.set_slide_shape_text_at_index_json, "set_shape_text", {"shape_index": 1, "replacement": "a\nb"}),
        (vn.set_slide_shape_paragraph_text_at_index_json, "set_paragraph_text",
         {"shape_index": 1, "paragraph_index": 1, "replacement": "B"}),
        (vn.replace_slide_text_run_at_index_json, "replace_text_run", {"run_index": 0, "replacement": "T"}),
        (vn.replace_table_cell_text_json, "replace_table_cell_text",
         {"table_index": 0, "row_index": 0, "col_index": 0, "replacement": "c"}),
        (vn.set_slide_shape_text_at_index_json, "set_shape_text", {"shape_index": 0, "replacement": "x & y"}),
    ]
    current = deck
    for n, (function, _, fields) in enumerate(steps):
        following = tmp_path / f"step{n}.pptx"
        function(str(current), str(following), 1, *fields.values())
        current = following
    target = tmp_path / "batch.pptx"
    batch(deck, target, [{"type": tag, "slide_index": 1, **fields} for _, tag, fields in steps])
    assert entry(target, "ppt/slides/slide2.xml") == entry(current, "ppt/slides/slide2.xml")


def test_an_empty_batch_copies_every_entry_raw(deck, tmp_path):
    target = tmp_path / "out.pptx"
    result = batch(deck, target, [])
    assert (result["edits"], result["replacements"]) == (0, 0)
    assert raw_members(target) == raw_members(deck)


def test_a_reorder_alone_rewrites_only_the_presentation(deck, tmp_path):
    target = tmp_path / "out.pptx"
    result = batch(deck, target, [{"type": "reorder_slides", "slide_indices": [1, 2, 3, 0]}])
    assert (result["edits"], result["replacements"]) == (1, 1)
    assert [s.shapes.title.text for s in open_deck(target).slides] == ["Title 1", "Title 2", "Title 3", "Title 0"]
    before, after = raw_by_name(deck), raw_by_name(target)
    assert {name for name in before if before[name] != after[name]} == {"ppt/presentation.xml"}
    assert batch(deck, target, [["reorder_slides", [0, 1, 2, 3]]])["replacements"] == 0


@pytest.mark.parametrize("edits, message", [
    ([{"type": "reorder_slides", "slide_indices": [0, 1, 2, 3]}] * 2,
     "invalid input: edit batch contains more than one slide reorder"),
    ([{"type": "set_shape_text", "slide_index": 4, "shape_index": 0, "replacement": "x"}],
     "invalid input: slide index 4 was not found"),
    ([{"type": "set_shape_text", "slide_index": 0, "shape_index": 0, "replacement": "x"},
      {"type": "delete_shape", "slide_index": 1, "shape_index": 9}],
     "invalid input: shape index 9 was not found"),
    ([{"type": "set_shape_geometry", "slide_index": 0, "shape_index": 0, "x_emu": 0, "y_emu": 0,
       "cx_emu": -1, "cy_emu": 0}],
     "invalid input: cx_emu -1 is outside the DrawingML size range 0..27273042316900"),
    ([{"type": "reorder_slides", "slide_indices": [0, 1]}],
     "invalid input: slide order has 2 entries for 4 slides"),
    ([{"type": "set_shape_text", "slide_index": 0, "shape_index": 0, "replacement": "\x01"}],
     "invalid input: text contains U+0001, which XML cannot hold"),
    ([{"type": "set_group_shape_child_geometry", "slide_index": 0, "group_index": 0, "child_index": 0,
       "x_emu": 27273042316901, "y_emu": 0, "cx_emu": 0, "cy_emu": 0}],
     "invalid input: x_emu 27273042316901 is outside the DrawingML coordinate range -27273042329600..27273042316900"),
])
def test_a_failing_edit_writes_nothing(deck, tmp_path, edits, message):
    target = tmp_path / "out.pptx"
    with pytest.raises(RuntimeError) as info:
        batch(deck, target, edits)
    assert str(info.value) == message
    assert not target.exists()


def test_json_errors_carry_no_prefix_and_come_before_the_package_is_read(tmp_path):
    missing = tmp_path / "missing.pptx"
    cases = [
        ("[", "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal "
              "at line 1 column 1"),
        ('[{"type": "delete_shape", "slide_index": -1, "shape_index": 0}]',
         "invalid value: integer `-1`, expected u64 at line 1 column 43"),
        ('[{"type": "delete_shape", "slide_index": 0}]', "missing field `shape_index` at line 1 column 43"),
        ('[["set_shape_geometry", 0, 1]]',
         "invalid length 2, expected struct variant EditOperation::SetShapeGeometry with 6 elements at line 1 column 29"),
        ("[" * 100_000, "recursion limit exceeded at line 1 column 65"),
    ]
    for text, message in cases:
        with pytest.raises(RuntimeError) as info:
            vn.apply_edit_batch_json(str(missing), str(tmp_path / "out.pptx"), text)
        assert str(info.value) == message
    with pytest.raises(RuntimeError, match="^io error: "):
        vn.apply_edit_batch_json(str(missing), str(tmp_path / "out.pptx"), "[]")


# ---- deletions ----

def animation(*shape_ids: int) -> str:
    """A main sequence with one click effect per shape and their build entries."""
    effects = "".join(
        f'<p:par><p:cTn id="{3 + 2 * k}" fill="hold"><p:stCondLst><p:cond delay="indefinite"/></p:stCondLst>'
        f'<p:childTnLst><p:par><p:cTn id="{4 + 2 * k}" presetID="1" presetClass="entr" nodeType="clickEffect">'
        '<p:stCondLst><p:cond delay="0"/></p:stCondLst><p:childTnLst><p:set><p:cBhvr><p:cTn id="99" dur="1" '
        f'fill="hold"/><p:tgtEl><p:spTgt spid="{spid}"/></p:tgtEl><p:attrNameLst><p:attrName>style.visibility'
        '</p:attrName></p:attrNameLst></p:cBhvr><p:to><p:strVal val="visible"/></p:to></p:set></p:childTnLst>'
        '</p:cTn></p:par></p:childTnLst></p:cTn></p:par>' for k, spid in enumerate(shape_ids))
    builds = "".join(f'<p:bldP spid="{spid}" grpId="0"/>' for spid in shape_ids)
    return ('<p:timing xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"><p:tnLst><p:par>'
            '<p:cTn id="1" dur="indefinite" restart="never" nodeType="tmRoot">'
            '<p:childTnLst><p:seq concurrent="1" nextAc="seek"><p:cTn id="2" dur="indefinite" nodeType="mainSeq">'
            f'<p:childTnLst>{effects}</p:childTnLst></p:cTn><p:prevCondLst><p:cond evt="onPrev" delay="0">'
            '<p:tgtEl><p:sldTgt/></p:tgtEl></p:cond></p:prevCondLst><p:nextCondLst><p:cond evt="onNext" delay="0">'
            '<p:tgtEl><p:sldTgt/></p:tgtEl></p:cond></p:nextCondLst></p:seq></p:childTnLst></p:cTn></p:par>'
            f'</p:tnLst><p:bldLst>{builds}</p:bldLst></p:timing>')


def picture_deck(path, animated=()):
    """One slide: three pictures (the last two of one image), a text box and a group of two boxes;
    returns the path and the shape ids in order."""
    from lxml import etree
    from pptx import Presentation
    from pptx.util import Inches

    images = [path.with_name(f"image{n}.png") for n in (1, 2)]
    for n, image in enumerate(images):
        image.write_bytes(png_bytes(seed=n))
    deck = Presentation()
    page = deck.slides.add_slide(deck.slide_layouts[6])
    for image in (images[0], images[1], images[1]):
        page.shapes.add_picture(str(image), Inches(1), Inches(1), Inches(1), Inches(1))
    page.shapes.add_textbox(Inches(3), Inches(1), Inches(1), Inches(1)).text_frame.text = "box"
    pair = page.shapes.add_group_shape()
    for k in range(2):
        pair.shapes.add_textbox(Inches(k), Inches(4), Inches(1), Inches(1)).text_frame.text = f"g{k}"
    ids = [shape.shape_id for shape in page.shapes] + [child.shape_id for child in pair.shapes]
    if animated:
        page._element.append(etree.fromstring(animation(*(ids[k] for k in animated))))
    deck.save(str(path))
    return path, ids


def slide_relationships(path) -> dict[str, str]:
    rels = entry(path, "ppt/slides/_rels/slide1.xml.rels").decode()
    return {rid: kind for rid, kind in re.findall(r'Id="(rId\d+)" Type="[^"]*/(\w+)"', rels)}


def test_deleting_shapes_releases_the_relationships_only_they_used(tmp_path):
    (source, ids), target = picture_deck(tmp_path / "deck.pptx"), tmp_path / "out.pptx"
    before = slide_relationships(source)
    assert sorted(before.values()) == ["image", "image", "slideLayout"]
    group_id, child_ids = ids[4], ids[5:]
    result = batch(source, target, [
        {"type": "delete_shape", "slide_index": 0, "shape_index": 0},
        {"type": "delete_shape", "slide_index": 0, "shape_index": 1},  # shares its image with shape 2
        {"type": "delete_group_shape_child", "slide_index": 0, "group_shape_id": group_id,
         "child_shape_id": child_ids[1]},
    ])
    assert result["replacements"] == 1  # one relationship removed; deletions count nothing themselves
    after = slide_relationships(target)
    assert sorted(after.values()) == ["image", "slideLayout"]
    assert len(zipfile.ZipFile(target).namelist()) == len(zipfile.ZipFile(source).namelist())  # image parts stay

    shapes = open_deck(target).slides[0].shapes
    assert [s.shape_id for s in shapes] == [ids[2], ids[3], group_id]
    assert [c.shape_id for c in shapes[2].shapes] == [child_ids[0]]
    assert shapes[0].image.blob == png_bytes(seed=1)


def test_deleting_an_animated_shape_leaves_no_animation_pointing_at_it(tmp_path):
    (source, ids), target = picture_deck(tmp_path / "deck.pptx", animated=(3, 0)), tmp_path / "out.pptx"
    batch(source, target, [{"type": "delete_shape", "slide_index": 0, "shape_index": 3}])
    slide = entry(target, "ppt/slides/slide1.xml").decode()
    assert f'spid="{ids[3]}"' not in slide and f'spid="{ids[0]}"' in slide
    assert slide.count("<p:par>") == 3  # the root, one click group and its effect
    assert len(open_deck(target).slides[0].shapes) == 4

    batch(source, target, [{"type": "delete_shape", "slide_index": 0, "shape_index": 3},
                           {"type": "delete_shape", "slide_index": 0, "shape_index": 0}])
    assert "timing" not in entry(target, "ppt/slides/slide1.xml").decode()
    assert len(open_deck(target).slides[0].shapes) == 3


# ---- exact packages ----

def box(id: int, text: str) -> str:
    return sp(paragraph(run(text)), id=id, name=f"Box {id}", before_body=xfrm(5, 6, 7, 8))


def test_slides_are_processed_in_the_byte_order_of_their_part_names(tmp_path):
    slides = [slide_xml(box(2, f"s{n}")) for n in range(1, 11)]
    source = package(tmp_path, slides)
    with pytest.raises(RuntimeError, match="^invalid input: shape index 8 was not found$"):
        batch(source, tmp_path / "out.pptx", [{"type": "delete_shape", "slide_index": 1, "shape_index": 7},
                                              {"type": "delete_shape", "slide_index": 9, "shape_index": 8}])


def test_geometry_on_a_table_frame_and_an_index_past_the_end(tmp_path):
    table = table_frame([[paragraph(run("a"))]])
    source, target = package(tmp_path, [slide_xml(box(2, "b") + table)]), tmp_path / "out.pptx"
    result = batch(source, target, [
        {"type": "set_shape_geometry", "slide_index": 0, "shape_index": 1, "x_emu": 1, "y_emu": 2, "cx_emu": 3,
         "cy_emu": 4},
        {"type": "set_shape_geometry", "slide_index": 0, "shape_index": 2, "x_emu": 1, "y_emu": 2, "cx_emu": 3,
         "cy_emu": 4},
    ])
    assert result["replacements"] == 1
    assert_readable(target)
    assert '<p:xfrm><a:off x="1" y="2"/><a:ext cx="3" cy="4"/></p:xfrm>' in entry(target, "ppt/slides/slide1.xml").decode()


def test_shape_indices_are_those_the_slide_summary_lists(tmp_path):
    """An mc:AlternateContent block is not a listed shape: an index read from the summary moves and
    deletes the shape the summary shows at that index."""
    alternate = ('<mc:AlternateContent><mc:Choice Requires="p14">' + box(3, "choice") + "</mc:Choice>"
                 "<mc:Fallback>" + box(4, "fallback") + "</mc:Fallback></mc:AlternateContent>")
    source = package(tmp_path, [slide_xml(box(2, "first") + alternate + box(5, "after") + box(6, "last"))])
    shapes = json.loads(vn.summarize_slide_at_index_json(str(source), 0))["shapes"]
    index = [s["id"] for s in shapes].index("5")
    target = tmp_path / "out.pptx"
    batch(source, target, [
        {"type": "set_shape_geometry", "slide_index": 0, "shape_index": index, "x_emu": 10, "y_emu": 20,
         "cx_emu": 30, "cy_emu": 40},
        {"type": "delete_shape", "slide_index": 0, "shape_index": index + 1},
    ])
    assert_readable(target)
    after = json.loads(vn.summarize_slide_at_index_json(str(target), 0))["shapes"]
    assert [s["id"] for s in after] == ["2", "5"]
    assert after[1]["transform"] == {"x": 10, "y": 20, "cx": 30, "cy": 40}
    assert "fallback" in entry(target, "ppt/slides/slide1.xml").decode()
