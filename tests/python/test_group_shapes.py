"""Empty groups at every depth and regrouping at every depth: fragments, ids, records and
messages; re-read by python-pptx and by the module's own summary."""

import json

import pytest
from pptx import Presentation
from pptx.enum.shapes import MSO_SHAPE_TYPE
from shape_insertion_support import (SLIDE, TARGETS, check_added, deck, entry_text, group_xml, largest_id,
                                     pptx_container, summary_container)

import varnex_native as vn

EMPTY_GROUPS = [
    ("add_slide_group_shape_json", "slide"),
    ("add_slide_nested_group_shape_json", "group"),
    ("add_slide_group_shape_to_nested_group_json", "nested_group"),
    ("add_slide_group_shape_to_deeper_nested_group_json", "deeper_nested_group"),
]


@pytest.mark.parametrize("name, target", EMPTY_GROUPS)
def test_empty_group_at_every_depth(tmp_path, name, target):
    source, output = deck(tmp_path / "in.pptx"), tmp_path / "out.pptx"
    result = getattr(vn, name)(str(source), str(output), 0, *TARGETS[target][1])
    shape_id = largest_id(entry_text(source)) + 1
    shape, summary = check_added(source, output, target, result, group_xml(shape_id))
    assert shape.shape_type == MSO_SHAPE_TYPE.GROUP and len(shape.shapes) == 0
    assert shape.name == f"Group {shape_id - 1}"
    assert summary["kind"] == "group" and summary["children"] == []


def shape_text(xml: str, shape_id: int) -> str:
    """The p:sp element holding the p:cNvPr with the id (the deck's rectangles nest nothing)."""
    start = xml.rfind("<p:sp>", 0, xml.index(f'<p:cNvPr id="{shape_id}"'))
    return xml[start:xml.index("</p:sp>", start) + len("</p:sp>")]


def regroupable_deck(path):
    """Slide 1: the deck of the other tests, whose groups get two more rectangles each, so that
    every container has four children to choose from."""
    from pptx.enum.shapes import MSO_SHAPE
    deck(path)
    presentation = Presentation(str(path))
    containers = [pptx_container(presentation.slides[0], target)
                  for target in ("group", "nested_group", "deeper_nested_group")]
    for depth, shapes in enumerate(containers):
        while len(shapes) < 4:
            n = len(shapes)
            shapes.add_shape(MSO_SHAPE.RECTANGLE, 1000 * n + depth, 2000 * n, 300 + n, 400 + depth).text = f"{depth}.{n}"
    presentation.save(str(path))
    return path


@pytest.mark.parametrize("name, target", [
    ("group_slide_existing_group_children_json", "group"),
    ("group_slide_existing_nested_group_children_json", "nested_group"),
    ("group_slide_existing_deeper_nested_group_children_json", "deeper_nested_group"),
])
def test_regrouping_at_every_depth(tmp_path, name, target):
    source, output = regroupable_deck(tmp_path / "in.pptx"), tmp_path / "out.pptx"
    before_xml = entry_text(source)
    before = list(pptx_container(Presentation(str(source)).slides[0], target))
    record = json.loads(getattr(vn, name)(str(source), str(output), 0, *TARGETS[target][1], (3, 0)))
    group_id = largest_id(before_xml) + 1
    assert record == {"path": str(output), "slide_index": 0, "slide_part": SLIDE, "shape_id": group_id,
                      "part_count": record["part_count"], "has_vba": False}

    after = list(pptx_container(Presentation(str(output)).slides[0], target))
    # children 1 and 2 stay in order; the new group, last, holds child 3 then child 0
    assert [s.shape_id for s in after] == [before[1].shape_id, before[2].shape_id, group_id]
    group = after[-1]
    assert group.shape_type == MSO_SHAPE_TYPE.GROUP and group.name == f"Group {group_id - 1}"
    moved = list(group.shapes)
    assert [s.shape_id for s in moved] == [before[3].shape_id, before[0].shape_id]
    box = (min(s.left for s in moved), min(s.top for s in moved))
    box += (max(s.left + s.width for s in moved) - box[0], max(s.top + s.height for s in moved) - box[1])
    assert (group.left, group.top, group.width, group.height) == box
    # the moved children keep their bytes, ids and positions; nothing else changes
    assert [(s.left, s.top, s.width, s.height) for s in moved] == [
        (s.left, s.top, s.width, s.height) for s in (before[3], before[0])]
    third, first = shape_text(before_xml, before[3].shape_id), shape_text(before_xml, before[0].shape_id)
    new_group = group_xml(group_id, third + first, box)
    after_xml = entry_text(output)
    assert after_xml.count(new_group) == 1
    assert after_xml.replace(new_group, "") == before_xml.replace(third, "").replace(first, "")

    listed = summary_container(json.loads(vn.summarize_slide_at_index_json(str(output), 0)), target)
    assert listed[-1]["id"] == str(group_id) and listed[-1]["kind"] == "group"
    assert [child["id"] for child in listed[-1]["children"]] == [str(before[3].shape_id), str(before[0].shape_id)]


FAILURES = [
    (vn.group_slide_existing_group_children_json, (0, 0, []), "invalid input: at least one group child is required"),
    (vn.group_slide_existing_group_children_json, (0, 0, [0, 0]), "invalid input: group child index 0 is given twice"),
    (vn.group_slide_existing_group_children_json, (0, 0, [1, 7]), "invalid input: group child index 7 was not found"),
    (vn.group_slide_existing_group_children_json, (0, 2, [0]), "invalid input: group shape index 2 was not found"),
    (vn.group_slide_existing_nested_group_children_json, (0, 0, 0, [0]),
     "invalid input: nested group child index 0 is not a group shape"),
    (vn.group_slide_existing_deeper_nested_group_children_json, (0, 0, 1, 5, [0]),
     "invalid input: deeper nested group child index 5 was not found"),
    (vn.group_slide_existing_group_children_json, (3, 0, []), "invalid input: slide index 3 was not found"),
    (vn.add_slide_group_shape_to_nested_group_json, (0, 1, 0), "invalid input: nested group child index 0 is not a group shape"),
]


@pytest.mark.parametrize("function, arguments, message", FAILURES,
                         ids=[f"{f.__name__}-{i}" for i, (f, _, _) in enumerate(FAILURES)])
def test_failures_write_nothing(tmp_path, function, arguments, message):
    source, output = deck(tmp_path / "in.pptx"), tmp_path / "out.pptx"
    with pytest.raises(RuntimeError) as failure:
        function(str(source), str(output), *arguments)
    assert str(failure.value) == message
    assert not output.exists()


def test_child_indices_are_a_sequence(tmp_path):
    source = deck(tmp_path / "in.pptx")
    with pytest.raises(TypeError) as text:
        vn.group_slide_existing_group_children_json(str(source), str(tmp_path / "o.pptx"), 0, 0, "01")
    assert text.value.__notes__ == ["while processing 'child_indices'"]
    record = json.loads(vn.group_slide_existing_group_children_json(str(source), str(tmp_path / "o.pptx"), 0, 0, (1,)))
    assert record["shape_id"] == largest_id(entry_text(source)) + 1
