"""Freeform shapes at every target: the path written step by step, signed positions, the text
body, the records and the messages; re-read by python-pptx and by the module's own summary."""

import json

import pytest
from pptx.enum.shapes import MSO_SHAPE_TYPE
from shape_insertion_support import (TARGETS, check_added, deck, entry_text, freeform_xml, function_name, group_xml,
                                     largest_id)

import varnex_native as vn

TRIANGLE = [{"type": "move_to", "x": 0, "y": 0}, {"type": "line_to", "x": 100, "y": 0},
            {"type": "line_to", "x": 50, "y": -100}, {"type": "close"}]
X, Y, CX, CY = -914400, 457200, 1828800, 914400  # a negative position is allowed
TEXT = "Freeform & <text>\nline two"

FREEFORMS = [
    ("add_slide_{}freeform_shape_json", ["slide"], None),
    ("add_slide_{}freeform_shape_with_text_json", ["slide", "group", "nested_group", "deeper_nested_group"], TEXT),
    ("add_slide_{}freeform_shape_in_new_group_with_text_json", ["new_group"], TEXT),
]


@pytest.mark.parametrize("template, target, text", [
    pytest.param(template, target, text, id=function_name(template, target))
    for template, targets, text in FREEFORMS for target in targets])
def test_freeform_at_every_target(tmp_path, template, target, text):
    source, output = deck(tmp_path / "in.pptx"), tmp_path / "out.pptx"
    function = getattr(vn, function_name(template, target))
    result = function(str(source), str(output), 0, *TARGETS[target][1], X, Y, CX, CY, 100, 100, json.dumps(TRIANGLE),
                      *([] if text is None else [text]))
    first = largest_id(entry_text(source)) + 1
    shape_id = first + (target == "new_group")
    fragment = freeform_xml(shape_id, X, Y, CX, CY, 100, 100, TRIANGLE, text)
    if target == "new_group":
        fragment = group_xml(first, fragment)
    shape, summary = check_added(source, output, target, result, fragment)
    assert shape.shape_type == MSO_SHAPE_TYPE.FREEFORM and shape.name == f"Freeform {shape_id - 1}"
    assert (shape.left, shape.top, shape.width, shape.height) == (X, Y, CX, CY)
    assert summary["transform"] == {"x": X, "y": Y, "cx": CX, "cy": CY} and summary["kind"] == "shape"
    assert shape.text_frame.text == summary["text"] == (text or "")


FAILURES = [
    (vn.add_slide_freeform_shape_json, (0, X, Y, CX, CY, 100, 100, "[]"),
     "invalid input: freeform shape requires at least one path operation"),
    (vn.add_slide_freeform_shape_json, (0, X, Y, -1, CY, 100, 100, json.dumps(TRIANGLE)),
     "invalid input: cx_emu -1 is outside the DrawingML size range 0..27273042316900"),
    (vn.add_slide_freeform_shape_json, (0, X, Y, CX, CY, 100, -100, json.dumps(TRIANGLE)),
     "invalid input: path_h -100 is outside the DrawingML size range 0..27273042316900"),
    (vn.add_slide_freeform_shape_json, (0, -27273042329601, Y, CX, CY, 100, 100, json.dumps(TRIANGLE)),
     "invalid input: x_emu -27273042329601 is outside the DrawingML coordinate range "
     "-27273042329600..27273042316900"),
    (vn.add_slide_freeform_shape_with_text_json, (0, X, Y, CX, CY, 1, 1, '[{"type": "arc_to"}]', "t"),
     "unknown variant `arc_to`, expected one of `move_to`, `line_to`, `close` at line 1 column 18"),
    (vn.add_slide_group_freeform_shape_with_text_json, (0, 3, X, Y, CX, CY, 1, 1, json.dumps(TRIANGLE), "t"),
     "invalid input: group shape index 3 was not found"),
    (vn.add_slide_nested_group_freeform_shape_with_text_json, (0, 0, 2, X, Y, CX, CY, 1, 1, json.dumps(TRIANGLE), "t"),
     "invalid input: nested group child index 2 was not found"),
]


@pytest.mark.parametrize("function, arguments, message", FAILURES,
                         ids=[f"{f.__name__}-{i}" for i, (f, _, _) in enumerate(FAILURES)])
def test_failures_write_nothing(tmp_path, function, arguments, message):
    source, output = deck(tmp_path / "in.pptx"), tmp_path / "out.pptx"
    with pytest.raises(RuntimeError) as failure:
        function(str(source), str(output), *arguments)
    assert str(failure.value) == message
    assert not output.exists()


def test_signed_arguments(tmp_path):
    source = deck(tmp_path / "in.pptx")
    with pytest.raises(OverflowError) as too_big:
        vn.add_slide_freeform_shape_json(str(source), str(tmp_path / "o.pptx"), 0, 2**63, 0, 1, 1, 1, 1, "[]")
    assert too_big.value.__notes__ == ["while processing 'x_emu'"]
    # A malformed operation list is reported before the slide index is looked at.
    with pytest.raises(RuntimeError, match="^syntax error"):
        vn.add_slide_freeform_shape_json(str(source), str(tmp_path / "o.pptx"), 9, 0, 0, 1, 1, 1, 1, "[")
