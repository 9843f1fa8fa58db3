"""Exact small decks for the slide structure tests: every part written by hand, so each test can
add the one oddity it is about (a hyperlink, a section list, a name in another case ...)."""

from __future__ import annotations

import zipfile
from dataclasses import dataclass, field
from pathlib import Path

from package_factory import Entry, write_zip

NS = ('xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
      'xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main" '
      'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"')
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
PML = "application/vnd.openxmlformats-officedocument.presentationml."
DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'


def rels(*items) -> str:
    """items: (id, type, target) or (id, type, target, mode); a type without "/" is an OOXML type."""
    body = ""
    for rid, kind, target, *mode in items:
        kind = kind if "/" in kind else REL + kind
        extra = f' TargetMode="{mode[0]}"' if mode else ""
        body += f'<Relationship Id="{rid}" Type="{kind}" Target="{target}"{extra}/>'
    return DECL + f'<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">{body}</Relationships>'


def text_shape(shape_id: int, text: str, link: str = "") -> str:
    return (f'<p:sp><p:nvSpPr><p:cNvPr id="{shape_id}" name="Text {shape_id}">{link}</p:cNvPr><p:cNvSpPr/><p:nvPr/>'
            f'</p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:t>{text}</a:t></a:r></a:p>'
            f'</p:txBody></p:sp>')


def picture(shape_id: int, rid: str) -> str:
    return (f'<p:pic><p:nvPicPr><p:cNvPr id="{shape_id}" name="Picture {shape_id}"/><p:cNvPicPr/><p:nvPr/>'
            f'</p:nvPicPr><p:blipFill><a:blip r:embed="{rid}"/><a:stretch><a:fillRect/></a:stretch></p:blipFill>'
            f'<p:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="914400" cy="914400"/></a:xfrm>'
            f'<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></p:spPr></p:pic>')


def slide_xml(shapes: str) -> str:
    return (DECL + f'<p:sld {NS}><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/>'
            f'</p:nvGrpSpPr><p:grpSpPr/>{shapes}</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/>'
            '</p:clrMapOvr></p:sld>')


LAYOUT = (DECL + f'<p:sldLayout {NS}><p:cSld name="Title Only"><p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/>'
          '<p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/><p:sp><p:nvSpPr><p:cNvPr id="2" name="Title 1"/>'
          '<p:cNvSpPr/><p:nvPr><p:ph type="title"/></p:nvPr></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/><a:p>'
          '<a:r><a:t>Layout title</a:t></a:r></a:p></p:txBody></p:sp><p:sp><p:nvSpPr><p:cNvPr id="3" name="Date"/>'
          '<p:cNvSpPr/><p:nvPr><p:ph type="dt" sz="half" idx="10"/></p:nvPr></p:nvSpPr><p:spPr/></p:sp>'
          '</p:spTree></p:cSld></p:sldLayout>')
MASTER = (DECL + f'<p:sldMaster {NS}><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/>'
          '<p:nvPr/></p:nvGrpSpPr><p:grpSpPr/></p:spTree></p:cSld><p:sldLayoutIdLst>'
          '<p:sldLayoutId id="2147483649" r:id="rId1"/></p:sldLayoutIdLst></p:sldMaster>')


@dataclass
class Slide:
    number: int
    shapes: str = ""
    relationships: list = field(default_factory=list)  # extra (id, type, target[, mode]) after rId1
    layout_target: str = "../slideLayouts/slideLayout1.xml"


@dataclass
class Deck:
    slides: list
    extra_entries: list = field(default_factory=list)     # Entry objects appended
    extra_overrides: str = ""
    presentation_tail: str = ""                          # after the slide list, before sldSz
    presentation_extensions: str = ""                    # inside p:extLst
    extra_presentation_rels: list = field(default_factory=list)
    first_slide_id: int = 256

    def write(self, path: Path | str) -> Path:
        slide_ids = "".join(f'<p:sldId id="{self.first_slide_id + k}" r:id="rId{10 + k}"/>'
                            for k, _ in enumerate(self.slides))
        extensions = f"<p:extLst>{self.presentation_extensions}</p:extLst>" if self.presentation_extensions else ""
        presentation = (DECL + f'<p:presentation {NS}><p:sldMasterIdLst><p:sldMasterId id="2147483648" r:id="rId1"/>'
                        f'</p:sldMasterIdLst><p:sldIdLst>{slide_ids}</p:sldIdLst>{self.presentation_tail}'
                        '<p:sldSz cx="9144000" cy="6858000"/><p:notesSz cx="6858000" cy="9144000"/>'
                        f'{extensions}</p:presentation>')
        presentation_rels = rels(("rId1", "slideMaster", "slideMasters/slideMaster1.xml"),
                                 *[(f"rId{10 + k}", "slide", f"slides/slide{s.number}.xml")
                                   for k, s in enumerate(self.slides)], *self.extra_presentation_rels)
        overrides = "".join(f'<Override PartName="/ppt/slides/slide{s.number}.xml" ContentType="{PML}slide+xml"/>'
                            for s in self.slides)
        content_types = (DECL + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                         '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                         '<Default Extension="xml" ContentType="application/xml"/>'
                         '<Default Extension="png" ContentType="image/png"/>'
                         f'<Override PartName="/ppt/presentation.xml" ContentType="{PML}presentation.main+xml"/>'
                         f'<Override PartName="/ppt/slideMasters/slideMaster1.xml" ContentType="{PML}slideMaster+xml"/>'
                         f'<Override PartName="/ppt/slideLayouts/slideLayout1.xml" ContentType="{PML}slideLayout+xml"/>'
                         f'{overrides}{self.extra_overrides}</Types>')
        entries = [
            Entry("[Content_Types].xml", content_types.encode()),
            Entry("_rels/.rels", rels(("rId1", "officeDocument", "ppt/presentation.xml")).encode()),
            Entry("ppt/presentation.xml", presentation.encode()),
            Entry("ppt/_rels/presentation.xml.rels", presentation_rels.encode()),
            Entry("ppt/slideMasters/slideMaster1.xml", MASTER.encode()),
            Entry("ppt/slideMasters/_rels/slideMaster1.xml.rels",
                  rels(("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml")).encode()),
            Entry("ppt/slideLayouts/slideLayout1.xml", LAYOUT.encode()),
            Entry("ppt/slideLayouts/_rels/slideLayout1.xml.rels",
                  rels(("rId1", "slideMaster", "../slideMasters/slideMaster1.xml")).encode()),
        ]
        for s in self.slides:
            entries.append(Entry(f"ppt/slides/slide{s.number}.xml", slide_xml(s.shapes).encode()))
            entries.append(Entry(f"ppt/slides/_rels/slide{s.number}.xml.rels",
                                 rels(("rId1", "slideLayout", s.layout_target), *s.relationships).encode()))
        entries += self.extra_entries
        return write_zip(path, entries)


def titled(numbers) -> list:
    return [Slide(n, text_shape(2, f"Slide {n}")) for n in numbers]


def read(path, name) -> str:
    with zipfile.ZipFile(path) as archive:
        return archive.read(name).decode()


def names(path) -> list:
    with zipfile.ZipFile(path) as archive:
        return archive.namelist()


def slide_texts(path) -> list:
    """The texts of every slide in presentation order, as python-pptx reads them."""
    from pptx import Presentation
    return [[shape.text_frame.text for shape in slide.shapes if shape.has_text_frame]
            for slide in Presentation(str(path)).slides]
