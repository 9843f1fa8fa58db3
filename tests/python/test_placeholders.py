"""Placeholder shapes: one by its attributes, a JSON list, a layout's; values checked before
anything is written. Each output is re-read by python-pptx."""

import json

import pytest
from package_factory import minimal_pptx

import varnex_native as vn


def placeholders(path, slide_index):
    from pptx import Presentation
    slide = Presentation(str(path)).slides[slide_index]
    return [(s.shape_id, s.name, str(s.placeholder_format.type).split()[0], s.placeholder_format.idx)
            for s in slide.shapes if s.is_placeholder]


def test_one_placeholder(tmp_path):
    source = minimal_pptx(tmp_path / "in.pptx", slides=2)
    summary = json.loads(vn.add_slide_placeholder_shape_json(str(source), str(tmp_path / "a.pptx"), 1, "body", "vert",
                                                             "half", "7"))
    assert summary == {"path": str(tmp_path / "a.pptx"), "slide_index": 1, "slide_part": "ppt/slides/slide2.xml",
                       "placeholder_type": "body", "placeholder_idx": "7", "shape_id": 5,
                       "part_count": summary["part_count"], "has_vba": False}
    assert placeholders(tmp_path / "a.pptx", 1)[-1] == (5, "Vertical Text Placeholder 4", "BODY", 7)
    summary = json.loads(vn.add_slide_placeholder_shape_json(str(source), str(tmp_path / "b.pptx"), 0, "", "", None, None))
    assert summary["placeholder_type"] == "" and summary["placeholder_idx"] is None
    assert placeholders(tmp_path / "b.pptx", 0)[-1] == (5, "Content Placeholder 4", "OBJECT", 0)


@pytest.mark.parametrize("arguments, message", [
    (("Body", "horz", None, None), "placeholder type Body is not one of title, body"),
    (("body", "sideways", None, None), "placeholder orient sideways is not horz or vert"),
    (("body", "horz", "big", None), "placeholder size big is not full, half or quarter"),
    (("body", "horz", None, "-1"), "placeholder idx -1 is not a decimal number from 0 to 4294967295"),
    (("body", "horz", None, "99999999999"), "placeholder idx 99999999999 is not a decimal number"),
])
def test_values_outside_the_schema_write_nothing(tmp_path, arguments, message):
    source = minimal_pptx(tmp_path / "in.pptx", slides=1)
    with pytest.raises(RuntimeError, match=f"^invalid input: {message}"):
        vn.add_slide_placeholder_shape_json(str(source), str(tmp_path / "x.pptx"), 0, *arguments)
    with pytest.raises(RuntimeError, match=f"^invalid input: {message}"):
        spec = dict(zip(("placeholder_type", "placeholder_orient", "placeholder_size", "placeholder_idx"), arguments))
        vn.add_slide_placeholder_shapes_json(str(source), str(tmp_path / "x.pptx"), 0, json.dumps([{}, spec]))
    assert not (tmp_path / "x.pptx").exists()


def test_a_list_of_placeholders(tmp_path):
    source = minimal_pptx(tmp_path / "in.pptx", slides=1)
    text = json.dumps([{"placeholder_type": "title"}, {"placeholder_type": "pic", "placeholder_idx": "12"},
                       {"placeholder_type": "dt", "placeholder_size": "quarter"}])
    summary = json.loads(vn.add_slide_placeholder_shapes_json(str(source), str(tmp_path / "a.pptx"), 0, text))
    assert summary["shape_ids"] == [5, 6, 7]
    assert placeholders(tmp_path / "a.pptx", 0)[-3:] == [
        (5, "Title 4", "TITLE", 0), (6, "Picture Placeholder 5", "PICTURE", 12), (7, "Date Placeholder 6", "DATE", 0)]
    with pytest.raises(RuntimeError, match="^invalid input: at least one placeholder shape is required$"):
        vn.add_slide_placeholder_shapes_json(str(source), str(tmp_path / "x.pptx"), 0, "[]")
    with pytest.raises(RuntimeError, match="^invalid input: slide index 3 was not found$"):
        vn.add_slide_placeholder_shapes_json(str(source), str(tmp_path / "x.pptx"), 3, text)


@pytest.mark.parametrize("text, message", [
    ('[{"placeholder_type": true}]', "invalid type: boolean `true`, expected a string or null at line 1 column 26"),
    ('[\n  {"placeholder_sz": "half"}\n]', "unknown field `placeholder_sz`, expected one of"),
    ('[{"placeholder_type": "title"}', "unexpected end of input; expected ']' at line 1 column 31"),
    ("[" * 5000 + "]" * 5000, "invalid type: sequence, expected a placeholder object at line 1 column 2"),
    ('{"placeholder_type": "title"}', "invalid type: map, expected a list of placeholder objects at line 1 column 1"),
])
def test_unreadable_json_is_the_readers_message_alone(tmp_path, text, message):
    source = minimal_pptx(tmp_path / "in.pptx", slides=1)
    with pytest.raises(RuntimeError) as raised:
        vn.add_slide_placeholder_shapes_json(str(source), str(tmp_path / "out" / "x.pptx"), 0, text)
    assert message in str(raised.value)
    assert not str(raised.value).startswith(("invalid input", "xml", "io", "zip"))
    assert not (tmp_path / "out").exists()  # read before anything else happens


def test_placeholders_of_a_layout(tmp_path):
    source = minimal_pptx(tmp_path / "in.pptx", slides=1)
    summary = json.loads(vn.add_slide_layout_placeholders_json(str(source), str(tmp_path / "a.pptx"), 0, 0))
    assert summary["shape_ids"] == [5, 6, 7, 8, 9]
    assert [p[2] for p in placeholders(tmp_path / "a.pptx", 0)[-5:]] == [
        "CENTER_TITLE", "SUBTITLE", "DATE", "FOOTER", "SLIDE_NUMBER"]
    summary = json.loads(vn.add_slide_layout_placeholders_json(str(source), str(tmp_path / "b.pptx"), 0, 6))
    assert [p[2] for p in placeholders(tmp_path / "b.pptx", 0)[-3:]] == ["DATE", "FOOTER", "SLIDE_NUMBER"]
    # A layout without placeholders adds none; the slide comes out as it was.
    import zipfile
    from package_factory import Entry, write_zip
    from slide_decks import LAYOUT, Deck, titled
    deck = Deck(titled([1])).write(tmp_path / "exact.pptx")
    with zipfile.ZipFile(deck) as archive:
        entries = [Entry(i.filename, archive.read(i)) for i in archive.infolist()]
    for entry in entries:
        if entry.name == "ppt/slideLayouts/slideLayout1.xml":
            entry.data = LAYOUT.replace("<p:ph ", "<p:other ").encode()
    write_zip(deck, entries)
    summary = json.loads(vn.add_slide_layout_placeholders_json(str(deck), str(tmp_path / "c.pptx"), 0, 0))
    assert summary["shape_ids"] == []
    with zipfile.ZipFile(deck) as before, zipfile.ZipFile(tmp_path / "c.pptx") as after:
        assert [(i.filename, i.CRC) for i in before.infolist()] == [(i.filename, i.CRC) for i in after.infolist()]
    placeholders(tmp_path / "c.pptx", 0)
    with pytest.raises(RuntimeError, match="^xml text decode error: slide layout index 11 was not found$"):
        vn.add_slide_layout_placeholders_json(str(source), str(tmp_path / "x.pptx"), 0, 11)
