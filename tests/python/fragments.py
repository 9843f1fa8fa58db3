"""The one vocabulary of XML fragments the Python tests build packages from: slides, shapes,
paragraphs, runs, tables, groups, relationships and whole presentations. Every byte is known,
so a test can state the exact XML it expects."""

from __future__ import annotations

from package_factory import CONTENT_TYPES, Entry, write_zip

NS = ('xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
      'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
      'xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main" '
      'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006"')
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
TREE_PROPERTIES = ('<p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>'
                   '<p:grpSpPr/>')


def slide_xml(shapes: str = "", after_tree: str = "", tree_properties: str = TREE_PROPERTIES) -> str:
    return (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<p:sld {NS}><p:cSld><p:spTree>'
            f'{tree_properties}{shapes}</p:spTree></p:cSld>{after_tree}</p:sld>')


def rels_xml(*relationships) -> str:
    """(id, type, target) triples; a bare type is completed with the officeDocument prefix."""
    items = "".join(f'<Relationship Id="{i}" Type="{t if "://" in t else REL + t}" Target="{target}"/>'
                    for i, t, target in relationships)
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Relationships '
            f'xmlns="http://schemas.openxmlformats.org/package/2006/relationships">{items}</Relationships>')


def run(text: str, props: str = '<a:rPr lang="en-US" b="1"/>') -> str:
    return f"<a:r>{props}<a:t>{text}</a:t></a:r>"


def paragraph(*runs: str) -> str:
    return "<a:p>" + "".join(runs) + "</a:p>"


def sp(body: str, id: int = 2, name: str = "Shape", props: str = "", before_body: str = "") -> str:
    """A shape with a text body holding `body` (paragraph markup)."""
    return (f'<p:sp><p:nvSpPr><p:cNvPr id="{id}" name="{name}"/><p:cNvSpPr/><p:nvPr>{props}</p:nvPr></p:nvSpPr>'
            f'<p:spPr>{before_body}</p:spPr><p:txBody><a:bodyPr/>{body}</p:txBody></p:sp>')


def xfrm(x, y, cx, cy, child=None) -> str:
    extra = "" if child is None else f'<a:chOff x="{child[0]}" y="{child[1]}"/><a:chExt cx="{child[2]}" cy="{child[3]}"/>'
    return f'<a:xfrm><a:off x="{x}" y="{y}"/><a:ext cx="{cx}" cy="{cy}"/>{extra}</a:xfrm>'


def group(id: int, frame: str, children: str) -> str:
    return (f'<p:grpSp><p:nvGrpSpPr><p:cNvPr id="{id}" name="Group {id}"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>'
            f'<p:grpSpPr>{frame}</p:grpSpPr>{children}</p:grpSp>')


def table_cell(body: str) -> str:
    return f"<a:tc><a:txBody><a:bodyPr/>{body}</a:txBody><a:tcPr/></a:tc>"


def table_frame(rows, id: int = 20) -> str:
    """A table whose rows list each cell's paragraph markup."""
    cells = "".join("<a:tr h=\"370840\">" + "".join(table_cell(body) for body in row) + "</a:tr>" for row in rows)
    return (f'<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id="{id}" name="Table {id}"/><p:cNvGraphicFramePr/>'
            f'<p:nvPr/></p:nvGraphicFramePr><p:xfrm><a:off x="5" y="6"/><a:ext cx="7" cy="8"/></p:xfrm>'
            f'<a:graphic><a:graphicData uri="t"><a:tbl><a:tblPr/><a:tblGrid/>{cells}</a:tbl></a:graphicData>'
            '</a:graphic></p:graphicFrame>')


def presentation_entries(slides, slide_rels=None, listed=None) -> list[Entry]:
    """Content types, a presentation listing `slides` (XML texts or bytes) in the `listed` order,
    its relationships, the slides and their relationships."""
    slide_rels = slide_rels or {}
    listed = listed if listed is not None else list(range(1, len(slides) + 1))
    ids = "".join(f'<p:sldId id="{255 + n}" r:id="rId{n}"/>' for n in listed)
    presentation = f'<p:presentation {NS}><p:sldIdLst>{ids}</p:sldIdLst></p:presentation>'
    entries = [Entry("[Content_Types].xml", CONTENT_TYPES.encode()),
               Entry("ppt/presentation.xml", presentation.encode()),
               Entry("ppt/_rels/presentation.xml.rels",
                     rels_xml(*[(f"rId{n}", "slide", f"slides/slide{n}.xml") for n in listed]).encode())]
    for n, xml in enumerate(slides, 1):
        entries.append(Entry(f"ppt/slides/slide{n}.xml", xml if isinstance(xml, bytes) else xml.encode()))
        if n in slide_rels:
            entries.append(Entry(f"ppt/slides/_rels/slide{n}.xml.rels", rels_xml(*slide_rels[n]).encode()))
    return entries


def package(tmp_path, slides, slide_rels=None, extra=(), listed=None, name="deck.pptx"):
    """A package whose presentation lists `slides` in the given order."""
    return write_zip(tmp_path / name, presentation_entries(slides, slide_rels, listed) + list(extra))
