"""Auto shapes and text boxes at every target: the fragment, the ids, the summary record and
the messages; the outputs re-read by python-pptx and by the module's own slide summary."""

import json

import pytest
from pptx.enum.shapes import MSO_SHAPE, MSO_SHAPE_TYPE
from shape_insertion_support import (TARGETS, auto_shape_xml, check_added, deck, entry_text, function_name,
                                     group_xml, largest_id, text_box_xml)

import varnex_native as vn

X, Y, CX, CY = 914400, 457200, 1828800, 685800
TEXT = "Q3 & <up> \"fast\"\nit's next"
GUIDES = [["adj", 25000], ['a"b<', -16667], ["adj", 25000]]

# (function template, targets, arguments after the target indices, text written or None, guides)
AUTO_SHAPES = [
    ("add_slide_{}auto_shape_json", ["slide"], ("roundRect", X, Y, CX, CY), None, ()),
    ("add_slide_{}auto_shape_with_text_json", ["slide"], ("roundRect", X, Y, CX, CY, TEXT), TEXT, ()),
    ("add_slide_{}auto_shape_with_options_json", ["slide"],
     ("roundRect", X, Y, CX, CY, None, json.dumps(GUIDES)), None, GUIDES),
    ("add_slide_{}auto_shape_with_options_json", ["slide"], ("roundRect", X, Y, CX, CY, "", "[]"), "", ()),
    ("add_slide_{}auto_shape_with_text_json", ["group", "nested_group", "deeper_nested_group"],
     ("roundRect", X, Y, CX, CY, TEXT), TEXT, ()),
    ("add_slide_{}auto_shape_in_new_group_with_text_json", ["new_group"], ("roundRect", X, Y, CX, CY, TEXT), TEXT, ()),
]
TEXT_BOXES = [
    ("add_slide_{}text_box_json", ["slide"], (X, Y, CX, CY), None),
    ("add_slide_{}text_box_with_text_json", ["slide", "group", "nested_group", "deeper_nested_group"],
     (X, Y, CX, CY, TEXT), TEXT),
    ("add_slide_{}text_box_in_new_group_with_text_json", ["new_group"], (X, Y, CX, CY, TEXT), TEXT),
]


def expand(cases):
    return [pytest.param(template, target, *rest, id=function_name(template, target))
            for template, targets, *rest in cases for target in targets]


def add(tmp_path, template, target, arguments):
    source = deck(tmp_path / "in.pptx")
    output = tmp_path / "out" / "out.pptx"
    function = getattr(vn, function_name(template, target))
    result = function(str(source), str(output), 0, *TARGETS[target][1], *arguments)
    first = largest_id(entry_text(source)) + 1
    shape_id = first + (target == "new_group")
    return source, output, result, first, shape_id


def wrapped(target, first, fragment):
    return group_xml(first, fragment) if target == "new_group" else fragment


def check_position_and_text(shape, summary, text):
    assert (shape.left, shape.top, shape.width, shape.height) == (X, Y, CX, CY)
    assert summary["transform"] == {"x": X, "y": Y, "cx": CX, "cy": CY}
    assert shape.text_frame.text == (text or "")
    assert summary["text"] == (text or "")


@pytest.mark.parametrize("template, target, arguments, text, guides", expand(AUTO_SHAPES))
def test_auto_shape_at_every_target(tmp_path, template, target, arguments, text, guides):
    source, output, result, first, shape_id = add(tmp_path, template, target, arguments)
    fragment = auto_shape_xml(shape_id, "Rounded Rectangle", "roundRect", X, Y, CX, CY, text, guides)
    shape, summary = check_added(source, output, target, result, wrapped(target, first, fragment), preset="roundRect")
    assert shape.shape_type == MSO_SHAPE_TYPE.AUTO_SHAPE and shape.auto_shape_type == MSO_SHAPE.ROUNDED_RECTANGLE
    assert shape.name == f"Rounded Rectangle {shape_id - 1}" and summary["kind"] == "shape"
    check_position_and_text(shape, summary, text)


@pytest.mark.parametrize("template, target, arguments, text", expand(TEXT_BOXES))
def test_text_box_at_every_target(tmp_path, template, target, arguments, text):
    source, output, result, first, shape_id = add(tmp_path, template, target, arguments)
    fragment = text_box_xml(shape_id, X, Y, CX, CY, text)
    shape, summary = check_added(source, output, target, result, wrapped(target, first, fragment))
    assert shape.shape_type == MSO_SHAPE_TYPE.TEXT_BOX and shape.name == f"TextBox {shape_id - 1}"
    check_position_and_text(shape, summary, text)


BIG = 27273042316901
FAILURES = [
    # the preset is looked up first, even before a missing slide
    (vn.add_slide_auto_shape_json, (9, "Rect", X, Y, CX, CY), "invalid input: unsupported auto shape preset geometry: Rect"),
    (vn.add_slide_auto_shape_json, (0, "straightConnector1", X, Y, CX, CY),
     "invalid input: unsupported auto shape preset geometry: straightConnector1"),
    (vn.add_slide_auto_shape_json, (2, "rect", X, Y, CX, CY), "invalid input: slide index 2 was not found"),
    (vn.add_slide_text_box_json, (0, BIG, Y, CX, CY),
     "invalid input: x_emu 27273042316901 is outside the DrawingML coordinate range -27273042329600..27273042316900"),
    (vn.add_slide_auto_shape_json, (0, "rect", X, Y, CX, BIG),
     "invalid input: cy_emu 27273042316901 is outside the DrawingML size range 0..27273042316900"),
    (vn.add_slide_text_box_with_text_json, (0, X, Y, CX, CY, "bell \x07"),
     "invalid input: text contains U+0007, which XML cannot hold"),
    (vn.add_slide_group_auto_shape_with_text_json, (0, 2, "rect", X, Y, CX, CY, "t"),
     "invalid input: group shape index 2 was not found"),
    (vn.add_slide_nested_group_text_box_with_text_json, (0, 0, 0, X, Y, CX, CY, "t"),
     "invalid input: nested group child index 0 is not a group shape"),
    (vn.add_slide_nested_group_auto_shape_with_text_json, (0, 0, 2, "rect", X, Y, CX, CY, "t"),
     "invalid input: nested group child index 2 was not found"),
    (vn.add_slide_deeper_nested_group_text_box_with_text_json, (0, 0, 1, 0, X, Y, CX, CY, "t"),
     "invalid input: deeper nested group child index 0 is not a group shape"),
    (vn.add_slide_deeper_nested_group_auto_shape_with_text_json, (0, 0, 1, 2, "rect", X, Y, CX, CY, "t"),
     "invalid input: deeper nested group child index 2 was not found"),
    (vn.add_slide_nested_group_text_box_in_new_group_with_text_json, (1, 0, X, Y, CX, CY, "t"),
     "invalid input: group shape index 0 was not found"),
    # JSON records: the reader's message alone, before any file is opened
    (vn.add_slide_auto_shape_with_options_json, (0, "rect", X, Y, CX, CY, None, '[["adj", 1.5]]'),
     "invalid type: floating point `1.5`, expected a signed 64-bit integer at line 1 column 12"),
    (vn.add_slide_auto_shape_with_options_json, (0, "rect", X, Y, CX, CY, None, '{"adj": 1}'),
     "invalid type: map, expected a list of adjustment guides at line 1 column 10"),
    (vn.add_slide_auto_shape_with_options_json, (0, "rect", X, Y, CX, CY, None, '[["adj", 1, 2]]'),
     "invalid length 3, expected an adjustment guide [name, value] at line 1 column 14"),
    (vn.add_slide_auto_shape_with_options_json, (0, "rect", X, Y, CX, CY, None, "[" * 65 + "]" * 65),
     "recursion limit exceeded at line 1 column 65"),
]


@pytest.mark.parametrize("function, arguments, message", FAILURES,
                         ids=[f"{f.__name__}-{i}" for i, (f, _, _) in enumerate(FAILURES)])
def test_failures_write_nothing(tmp_path, function, arguments, message):
    source = deck(tmp_path / "in.pptx")
    output = tmp_path / "out.pptx"
    with pytest.raises(RuntimeError) as failure:
        function(str(source), str(output), *arguments)
    assert str(failure.value) == message
    assert not hasattr(failure.value, "__notes__")
    assert not output.exists()


def test_argument_kinds_and_json_order(tmp_path):
    source = deck(tmp_path / "in.pptx")
    with pytest.raises(OverflowError) as negative:
        vn.add_slide_text_box_json(str(source), str(tmp_path / "o.pptx"), 0, -1, Y, CX, CY)
    assert negative.value.__notes__ == ["while processing 'x_emu'"]
    # A text argument that fails conversion is reported before a malformed JSON record.
    with pytest.raises(TypeError):
        vn.add_slide_auto_shape_with_options_json(str(source), str(tmp_path / "o.pptx"), 0, "rect", X, Y, CX, CY, 5, "[")
    with pytest.raises(TypeError) as guides:
        vn.add_slide_auto_shape_with_options_json(str(source), str(tmp_path / "o.pptx"), 0, "rect", X, Y, CX, CY, None, 5)
    assert guides.value.__notes__ == ["while processing 'adjustment_guides_json'"]
    # Booleans are integers: True addresses slide 1.
    record = json.loads(vn.add_slide_text_box_json(str(source), str(tmp_path / "o.pptx"), True, X, Y, CX, CY))
    assert record["slide_part"] == "ppt/slides/slide2.xml"


def test_two_insertions_append_in_call_order(tmp_path):
    source = deck(tmp_path / "in.pptx")
    first, second = tmp_path / "1.pptx", tmp_path / "2.pptx"
    vn.add_slide_group_text_box_with_text_json(str(source), str(first), 0, 0, X, Y, CX, CY, "first")
    vn.add_slide_group_auto_shape_with_text_json(str(first), str(second), 0, 0, "ellipse", X, Y, CX, CY, "second")
    summary = json.loads(vn.summarize_slide_at_index_json(str(second), 0))
    group = [shape for shape in summary["shapes"] if shape["kind"] == "group"][0]
    assert [child["text"] for child in group["children"]][-2:] == ["first", "second"]
    assert group["children"][-1]["name"].startswith("Oval ")


def test_largest_id_and_32_bit_limit(tmp_path):
    from test_text_editing import exact_package, slide

    tree = ('<p:sp><p:nvSpPr><p:cNvPr id="2" name="a &gt; b"/></p:nvSpPr></p:sp>'
            '<p:sp><p:nvSpPr><p:cNvPr name="x > y" id="7"/></p:nvSpPr></p:sp>'
            '<p:sp><p:nvSpPr><p:cNvPr id="3"/></p:nvSpPr></p:sp><p:extLst><p:ext uri="u"/></p:extLst>')
    source = exact_package(tmp_path, slide1=slide(tree))
    output = tmp_path / "out.pptx"
    record = json.loads(vn.add_slide_text_box_json(str(source), str(output), 0, 1, 2, 3, 4))
    assert record["shape_id"] == 8
    # before the shape tree's trailing extension list
    assert entry_text(output).replace(text_box_xml(8, 1, 2, 3, 4), "", 1) == slide(tree)
    assert text_box_xml(8, 1, 2, 3, 4) + "<p:extLst>" in entry_text(output)

    full = exact_package(tmp_path, slide1=slide('<p:sp><p:nvSpPr><p:cNvPr id="4294967295"/></p:nvSpPr></p:sp>'))
    with pytest.raises(RuntimeError, match="^invalid input: no shape id is left above 4294967295"):
        vn.add_slide_text_box_json(str(full), str(output), 0, 1, 2, 3, 4)
