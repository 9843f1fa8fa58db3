"""What the shape insertion tests share: a python-pptx deck with groups at every depth, the five
targets, the literal fragments each family writes, and the checks every new shape must pass
(the slide changed by exactly the fragment, every other entry copied raw, python-pptx and the
module's own summary both finding the shape where it was put)."""

from __future__ import annotations

import json
import zipfile
from pathlib import Path
from xml.sax.saxutils import escape

from package_factory import raw_members

SLIDE = "ppt/slides/slide1.xml"

# Target name -> (function name infix, target indices). The deck's first top-level group holds
# a rectangle and a nested group (child 1), which holds a rectangle and a deeper group (child 1).
TARGETS = {
    "slide": ("", ()),
    "group": ("group_", (0,)),
    "nested_group": ("nested_group_", (0, 1)),
    "deeper_nested_group": ("deeper_nested_group_", (0, 1, 1)),
    "new_group": ("nested_group_", (0,)),
}


def deck(path: Path) -> Path:
    """Slide 1: a text box, then a group of a rectangle and a nested group (a rectangle and a
    deeper group holding one rectangle), then a second group. Slide 2 is plain."""
    from pptx import Presentation
    from pptx.enum.shapes import MSO_SHAPE
    from pptx.util import Inches

    presentation = Presentation()
    slide = presentation.slides.add_slide(presentation.slide_layouts[6])
    slide.shapes.add_textbox(Inches(1), Inches(1), Inches(2), Inches(1)).text_frame.text = "Intro"
    outer = slide.shapes.add_group_shape()
    outer.shapes.add_shape(MSO_SHAPE.RECTANGLE, Inches(1), Inches(3), Inches(1), Inches(1)).text = "outer"
    nested = outer.shapes.add_group_shape()
    nested.shapes.add_shape(MSO_SHAPE.OVAL, Inches(3), Inches(3), Inches(1), Inches(1)).text = "nested"
    deeper = nested.shapes.add_group_shape()
    deeper.shapes.add_shape(MSO_SHAPE.OVAL, Inches(5), Inches(3), Inches(1), Inches(1)).text = "deeper"
    second = slide.shapes.add_group_shape()
    second.shapes.add_shape(MSO_SHAPE.RECTANGLE, Inches(7), Inches(5), Inches(1), Inches(1))
    other = presentation.slides.add_slide(presentation.slide_layouts[6])
    other.shapes.add_textbox(Inches(1), Inches(1), Inches(2), Inches(1)).text_frame.text = "Other"
    presentation.save(str(path))
    return path


def function_name(template: str, target: str) -> str:
    """`template` with `{}` where the target's infix goes, e.g. "add_slide_{}auto_shape_with_text_json"."""
    infix, _ = TARGETS[target]
    return template.format(infix)


def entry_text(path, name=SLIDE) -> str:
    with zipfile.ZipFile(path) as archive:
        return archive.read(name).decode()


def largest_id(xml: str) -> int:
    import re
    return max(int(value) for value in re.findall(r'<p:cNvPr id="(\d+)"', xml))


# ---- literal fragments ----

FILLED_STYLE = ('<p:style><a:lnRef idx="1"><a:schemeClr val="accent1"/></a:lnRef><a:fillRef idx="3"><a:schemeClr '
                'val="accent1"/></a:fillRef><a:effectRef idx="2"><a:schemeClr val="accent1"/></a:effectRef>'
                '<a:fontRef idx="minor"><a:schemeClr val="lt1"/></a:fontRef></p:style>')
CENTERED_PARAGRAPH = '<a:p><a:pPr algn="ctr"/></a:p>'


def escaped(text: str) -> str:
    return escape(text, {"'": "&apos;", '"': "&quot;"})


def paragraphs(text: str | None, empty: str) -> str:
    if text is None:
        return empty
    return "".join(f"<a:p><a:r><a:t>{escaped(line)}</a:t></a:r></a:p>" for line in text.split("\n"))


def xfrm(x, y, cx, cy, flips="") -> str:
    return f'<a:xfrm{flips}><a:off x="{x}" y="{y}"/><a:ext cx="{cx}" cy="{cy}"/></a:xfrm>'


def auto_shape_xml(shape_id, display, preset, x, y, cx, cy, text=None, guides=()) -> str:
    gds = "".join(f'<a:gd name="{escaped(name)}" fmla="val {value}"/>' for name, value in guides)
    return (f'<p:sp><p:nvSpPr><p:cNvPr id="{shape_id}" name="{display} {shape_id - 1}"/><p:cNvSpPr/><p:nvPr/>'
            f'</p:nvSpPr><p:spPr>{xfrm(x, y, cx, cy)}<a:prstGeom prst="{preset}"><a:avLst>{gds}</a:avLst>'
            f'</a:prstGeom></p:spPr>{FILLED_STYLE}<p:txBody><a:bodyPr rtlCol="0" anchor="ctr"/><a:lstStyle/>'
            f'{paragraphs(text, CENTERED_PARAGRAPH)}</p:txBody></p:sp>')


def text_box_xml(shape_id, x, y, cx, cy, text=None) -> str:
    return (f'<p:sp><p:nvSpPr><p:cNvPr id="{shape_id}" name="TextBox {shape_id - 1}"/><p:cNvSpPr txBox="1"/>'
            f'<p:nvPr/></p:nvSpPr><p:spPr>{xfrm(x, y, cx, cy)}<a:prstGeom prst="rect"><a:avLst/></a:prstGeom>'
            f'<a:noFill/></p:spPr><p:txBody><a:bodyPr wrap="none"><a:spAutoFit/></a:bodyPr><a:lstStyle/>'
            f'{paragraphs(text, "<a:p/>")}</p:txBody></p:sp>')


def group_xml(group_id, children="", frame=(0, 0, 0, 0)) -> str:
    x, y, cx, cy = frame
    return (f'<p:grpSp><p:nvGrpSpPr><p:cNvPr id="{group_id}" name="Group {group_id - 1}"/><p:cNvGrpSpPr/><p:nvPr/>'
            f'</p:nvGrpSpPr><p:grpSpPr><a:xfrm><a:off x="{x}" y="{y}"/><a:ext cx="{cx}" cy="{cy}"/>'
            f'<a:chOff x="{x}" y="{y}"/><a:chExt cx="{cx}" cy="{cy}"/></a:xfrm></p:grpSpPr>{children}</p:grpSp>')


# ---- finding the container a target names ----

def pptx_container(slide, target: str):
    """The python-pptx shape collection that a target's new shape joins."""
    from pptx.enum.shapes import MSO_SHAPE_TYPE
    _, indices = TARGETS[target]
    shapes = slide.shapes
    if not indices:
        return shapes
    groups = [shape for shape in shapes if shape.shape_type == MSO_SHAPE_TYPE.GROUP]
    shapes = groups[indices[0]].shapes
    for child in indices[1:]:
        shapes = list(shapes)[child].shapes
    return shapes


def summary_container(summary: dict, target: str) -> list:
    _, indices = TARGETS[target]
    shapes = summary["shapes"]
    if not indices:
        return shapes
    shapes = [shape for shape in shapes if shape["kind"] == "group"][indices[0]]["children"]
    for child in indices[1:]:
        shapes = shapes[child]["children"]
    return shapes


def check_added(source: Path, target_path: Path, target: str, result: str, fragment: str, *, shape_count: int = 1,
                preset: str | None = None, slide_index: int = 0):
    """The common checks of an addition; returns (python-pptx shape, summary shape) of the new
    shape (inside the new group for new-group targets) for the family's own checks."""
    from pptx import Presentation
    import varnex_native as vn

    before = entry_text(source)
    after = entry_text(target_path)
    # The slide gained exactly the fragment, in one place.
    assert len(after) == len(before) + len(fragment)
    at = after.find(fragment)
    assert at >= 0 and after[:at] + after[at + len(fragment):] == before
    # Every other entry is copied as it was stored.
    for old, new in zip(raw_members(source), raw_members(target_path), strict=True):
        assert old.name == new.name
        if old.name != SLIDE:
            assert old == new, old.name

    first = largest_id(before) + 1
    wraps = target == "new_group"
    shape_id = first + wraps + shape_count - 1
    record = json.loads(result)
    expected = {"path": str(target_path), "slide_index": slide_index, "slide_part": SLIDE}
    if preset is not None:
        expected["preset_geometry"] = preset
    expected |= {"shape_id": shape_id, "part_count": len(raw_members(source)), "has_vba": False}
    assert record == expected
    assert list(record) == list(expected)

    before_count = len(pptx_container(Presentation(str(source)).slides[slide_index], target))
    container = list(pptx_container(Presentation(str(target_path)).slides[slide_index], target))
    assert len(container) == before_count + (1 if wraps else shape_count)
    listed = summary_container(json.loads(vn.summarize_slide_at_index_json(str(target_path), slide_index)), target)
    if wraps:
        wrapper = container[-1]
        assert wrapper.shape_id == first and wrapper.name == f"Group {first - 1}"
        assert (wrapper.left, wrapper.top, wrapper.width, wrapper.height) == (0, 0, 0, 0)
        container = list(wrapper.shapes)
        assert listed[-1]["id"] == str(first) and listed[-1]["kind"] == "group"
        listed = listed[-1]["children"]
    assert len(container) == len(listed)
    shape, summary = container[-1], listed[-1]
    assert shape.shape_id == shape_id and summary["id"] == str(shape_id)
    return shape, summary


CONNECTOR_STYLE = ('<p:style><a:lnRef idx="2"><a:schemeClr val="accent1"/></a:lnRef><a:fillRef idx="0"><a:schemeClr '
                   'val="accent1"/></a:fillRef><a:effectRef idx="1"><a:schemeClr val="accent1"/></a:effectRef>'
                   '<a:fontRef idx="minor"><a:schemeClr val="tx1"/></a:fontRef></p:style>')


def connector_xml(shape_id, preset, begin_x, begin_y, end_x, end_y, begin=None, end=None) -> str:
    flips = (' flipH="1"' if end_x < begin_x else "") + (' flipV="1"' if end_y < begin_y else "")
    sites = "".join(f'<a:{name} id="{site[0]}" idx="{site[1]}"/>'
                    for name, site in (("stCxn", begin), ("endCxn", end)) if site is not None)
    properties = f"<p:cNvCxnSpPr>{sites}</p:cNvCxnSpPr>" if sites else "<p:cNvCxnSpPr/>"
    frame = xfrm(min(begin_x, end_x), min(begin_y, end_y), abs(end_x - begin_x), abs(end_y - begin_y), flips)
    return (f'<p:cxnSp><p:nvCxnSpPr><p:cNvPr id="{shape_id}" name="Connector {shape_id - 1}"/>{properties}<p:nvPr/>'
            f'</p:nvCxnSpPr><p:spPr>{frame}<a:prstGeom prst="{preset}"><a:avLst/></a:prstGeom></p:spPr>'
            f'{CONNECTOR_STYLE}</p:cxnSp>')


def freeform_xml(shape_id, x, y, cx, cy, path_w, path_h, operations, text=None) -> str:
    steps = {"move_to": "moveTo", "line_to": "lnTo"}
    path = "".join("<a:close/>" if op["type"] == "close" else
                   f'<a:{steps[op["type"]]}><a:pt x="{op["x"]}" y="{op["y"]}"/></a:{steps[op["type"]]}>'
                   for op in operations)
    return (f'<p:sp><p:nvSpPr><p:cNvPr id="{shape_id}" name="Freeform {shape_id - 1}"/><p:cNvSpPr/><p:nvPr/>'
            f'</p:nvSpPr><p:spPr>{xfrm(x, y, cx, cy)}<a:custGeom><a:avLst/><a:gdLst/><a:ahLst/><a:cxnLst/>'
            f'<a:rect l="l" t="t" r="r" b="b"/><a:pathLst><a:path w="{path_w}" h="{path_h}">{path}</a:path>'
            f'</a:pathLst></a:custGeom></p:spPr>{FILLED_STYLE}<p:txBody><a:bodyPr rtlCol="0" anchor="ctr"/>'
            f'<a:lstStyle/>{paragraphs(text, CENTERED_PARAGRAPH)}</p:txBody></p:sp>')
