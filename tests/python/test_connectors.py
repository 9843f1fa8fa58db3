"""Connectors at every target, with and without connection sites, and the combined addition of
two auto shapes glued by a connector: fragments, ids, records and messages, re-read by
python-pptx and by the module's own slide summary."""

import pytest
from pptx.enum.shapes import MSO_SHAPE_TYPE
from shape_insertion_support import (TARGETS, auto_shape_xml, check_added, connector_xml, deck, entry_text,
                                     function_name, group_xml, largest_id)

import varnex_native as vn

BX, BY, EX, EY = 2743200, 2286000, 914400, 457200  # ends up and to the left: both flips

# (function template, targets, preset, sites as passed, sites written)
CONNECTORS = [
    ("add_slide_{}connector_json", ["slide", "group", "nested_group", "deeper_nested_group"], "bentConnector3",
     (), (None, None)),
    ("add_slide_{}connector_in_new_group_json", ["new_group"], "curvedConnector3", (), (None, None)),
    ("add_slide_connected_{}connector_json", ["slide", "group"], "line", (5, None, None, None), ((5, 0), None)),
    ("add_slide_connected_{}connector_json", ["slide", "group"], "line", (None, 4, 9, 2), (None, (9, 2))),
    ("add_slide_connected_{}connector_json", ["slide"], "line", (None, None, None, None), (None, None)),
]


def expand(cases):
    return [pytest.param(template, target, *rest, id=f"{function_name(template, target)}-{i}")
            for i, (template, targets, *rest) in enumerate(cases) for target in targets]


def check_connector(shape, summary, begin, end):
    assert shape.shape_type == MSO_SHAPE_TYPE.LINE and summary["kind"] == "connector"
    assert (shape.begin_x, shape.begin_y, shape.end_x, shape.end_y) == begin + end
    frame = {"x": min(begin[0], end[0]), "y": min(begin[1], end[1]),
             "cx": abs(end[0] - begin[0]), "cy": abs(end[1] - begin[1])}
    assert summary["transform"] == frame


@pytest.mark.parametrize("template, target, preset, sites, written", expand(CONNECTORS))
def test_connector_at_every_target(tmp_path, template, target, preset, sites, written):
    source, output = deck(tmp_path / "in.pptx"), tmp_path / "out.pptx"
    function = getattr(vn, function_name(template, target))
    result = function(str(source), str(output), 0, *TARGETS[target][1], preset, BX, BY, EX, EY, *sites)
    first = largest_id(entry_text(source)) + 1
    shape_id = first + (target == "new_group")
    fragment = connector_xml(shape_id, preset, BX, BY, EX, EY, *written)
    if target == "new_group":
        fragment = group_xml(first, fragment)
    shape, summary = check_added(source, output, target, result, fragment, preset=preset)
    assert shape.name == f"Connector {shape_id - 1}"
    check_connector(shape, summary, (BX, BY), (EX, EY))


def test_unglued_connected_connector_equals_the_plain_one(tmp_path):
    source = deck(tmp_path / "in.pptx")
    plain, connected = tmp_path / "plain.pptx", tmp_path / "connected.pptx"
    vn.add_slide_connector_json(str(source), str(plain), 0, "line", 1, 2, 3, 4)
    vn.add_slide_connected_connector_json(str(source), str(connected), 0, "line", 1, 2, 3, 4, None, 7, None, None)
    assert entry_text(plain) == entry_text(connected)


@pytest.mark.parametrize("target", ["slide", "group"])
def test_two_auto_shapes_glued_by_a_connector(tmp_path, target):
    source, output = deck(tmp_path / "in.pptx"), tmp_path / "out.pptx"
    function = getattr(vn, "add_slide_connected_{}connector_with_auto_shapes_json".format(TARGETS[target][0]))
    begin = ("rect", 100, 200, 300, 400)
    end = ("ellipse", 5000, 6000, 700, 800)
    result = function(str(source), str(output), 0, *TARGETS[target][1], *begin, *end, "bentConnector3",
                      400, 400, 5000, 6400, 3, 1)
    m = largest_id(entry_text(source))
    fragment = (auto_shape_xml(m + 1, "Rectangle", *begin) + auto_shape_xml(m + 2, "Oval", *end)
                + connector_xml(m + 3, "bentConnector3", 400, 400, 5000, 6400, (m + 1, 3), (m + 2, 1)))
    shape, summary = check_added(source, output, target, result, fragment, shape_count=3, preset="bentConnector3")
    check_connector(shape, summary, (400, 400), (5000, 6400))
    from pptx import Presentation
    from shape_insertion_support import pptx_container
    shapes = list(pptx_container(Presentation(str(output)).slides[0], target))
    assert [s.shape_id for s in shapes[-3:]] == [m + 1, m + 2, m + 3]
    assert [s.name for s in shapes[-3:-1]] == [f"Rectangle {m}", f"Oval {m + 1}"]
    assert [(s.left, s.top, s.width, s.height) for s in shapes[-3:-1]] == [begin[1:], end[1:]]


FAILURES = [
    (vn.add_slide_connector_json, (9, "Line", 1, 2, 3, 4), "invalid input: unsupported connector preset geometry: Line"),
    (vn.add_slide_connector_json, (0, "straightConnector1", 1, 2, 3, 4),
     "invalid input: unsupported connector preset geometry: straightConnector1"),
    (vn.add_slide_group_connector_json, (0, 5, "line", 1, 2, 3, 4), "invalid input: group shape index 5 was not found"),
    (vn.add_slide_nested_group_connector_json, (0, 0, 0, "line", 1, 2, 3, 4),
     "invalid input: nested group child index 0 is not a group shape"),
    (vn.add_slide_deeper_nested_group_connector_json, (0, 0, 1, 9, "line", 1, 2, 3, 4),
     "invalid input: deeper nested group child index 9 was not found"),
    (vn.add_slide_connected_connector_json, (0, "line", 1, 27273042316901, 3, 4, None, None, None, None),
     "invalid input: begin_y_emu 27273042316901 is outside the DrawingML coordinate range "
     "-27273042329600..27273042316900"),
    # the begin preset, then the end preset, then the connector preset, before any file is read
    (vn.add_slide_connected_connector_with_auto_shapes_json,
     (9, "line", 1, 1, 1, 1, "nope", 1, 1, 1, 1, "Line", 1, 1, 1, 1, 0, 0),
     "invalid input: unsupported auto shape preset geometry: line"),
    (vn.add_slide_connected_connector_with_auto_shapes_json,
     (9, "rect", 1, 1, 1, 1, "nope", 1, 1, 1, 1, "Line", 1, 1, 1, 1, 0, 0),
     "invalid input: unsupported auto shape preset geometry: nope"),
    (vn.add_slide_connected_group_connector_with_auto_shapes_json,
     (9, 0, "rect", 1, 1, 1, 1, "rect", 1, 1, 1, 1, "Line", 1, 1, 1, 1, 0, 0),
     "invalid input: unsupported connector preset geometry: Line"),
    (vn.add_slide_connected_group_connector_with_auto_shapes_json,
     (0, 0, "rect", 1, 1, 1, 1, "rect", 1, 1, 1, 27273042316901, "line", 1, 1, 1, 1, 0, 0),
     "invalid input: end_cy_emu 27273042316901 is outside the DrawingML size range 0..27273042316900"),
    (vn.add_slide_connected_group_connector_with_auto_shapes_json,
     (0, 2, "rect", 1, 1, 1, 1, "rect", 1, 1, 1, 1, "line", 1, 1, 1, 1, 0, 0),
     "invalid input: group shape index 2 was not found"),
]


@pytest.mark.parametrize("function, arguments, message", FAILURES,
                         ids=[f"{f.__name__}-{i}" for i, (f, _, _) in enumerate(FAILURES)])
def test_failures_write_nothing(tmp_path, function, arguments, message):
    source, output = deck(tmp_path / "in.pptx"), tmp_path / "out.pptx"
    with pytest.raises(RuntimeError) as failure:
        function(str(source), str(output), *arguments)
    assert str(failure.value) == message
    assert not output.exists()
