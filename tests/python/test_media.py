"""Pictures, image replacement, movies and OLE objects: the parts, relationships and content
types each addition writes, the shape at every target read back by python-pptx, and the
refusals that keep a package sound (names taken in any letter case, content types declared
for the real type, unreadable relationships parts, files too large to store)."""

from __future__ import annotations

import io
import json
import os
import re
import struct
import zipfile

import pytest
from fragments import REL, package, rels_xml, slide_xml
from package_factory import CONTENT_TYPES, Entry, assert_readable, raw_by_name, write_zip
from shape_insertion_support import TARGETS, deck as group_deck, function_name, pptx_container

import varnex_native as vn

SLIDE = "ppt/slides/slide1.xml"
SLIDE_RELS = "ppt/slides/_rels/slide1.xml.rels"
TYPES = "[Content_Types].xml"


def png(color=(200, 10, 10), size=(4, 3)) -> bytes:
    from PIL import Image
    buffer = io.BytesIO()
    Image.new("RGB", size, color).save(buffer, "PNG")
    return buffer.getvalue()


def write(path, data: bytes):
    path.write_bytes(data)
    return str(path)


def sparse(path, size: int) -> str:
    """A file of `size` bytes that takes no room on disk."""
    with open(path, "wb") as file:
        file.truncate(size)
    return str(path)


def entry(path, name) -> bytes:
    with zipfile.ZipFile(path) as archive:
        return archive.read(name)


def names(path) -> list[str]:
    with zipfile.ZipFile(path) as archive:
        return archive.namelist()


def call(function, *arguments) -> dict:
    return json.loads(function(*[str(a) if isinstance(a, os.PathLike) else a for a in arguments]))


def assert_copied_raw(source, target, changed):
    before, after = raw_by_name(source), raw_by_name(target)
    for name, member in before.items():
        if name not in changed:
            assert after[name] == member, name


# ---- pictures ----

@pytest.mark.parametrize("target", TARGETS)
def test_picture_at_every_target_reads_back_in_python_pptx(tmp_path, target):
    from pptx import Presentation

    source = group_deck(tmp_path / "deck.pptx")
    image = write(tmp_path / "Photo.PNG", png())
    out = tmp_path / "out.pptx"
    _, indices = TARGETS[target]
    function = getattr(vn, function_name("add_slide_{}image_json", target) if target != "new_group"
                       else "add_slide_nested_group_image_in_new_group_json")
    result = call(function, source, out, 0, *indices, image, 11, 22, 333, 444)
    assert list(result) == ["path", "slide_index", "slide_part", "relationship_id", "image_part", "shape_id",
                            "part_count", "has_vba"]
    assert result["image_part"] == "ppt/media/image1.png"
    container = list(pptx_container(Presentation(str(out)).slides[0], target))
    picture = list(container[-1].shapes)[-1] if target == "new_group" else container[-1]
    assert picture.shape_id == result["shape_id"] and picture.name == f"Picture {result['shape_id'] - 1}"
    assert picture.image.blob == png()
    assert (picture.left, picture.top, picture.width, picture.height) == (11, 22, 333, 444)
    assert_copied_raw(source, out, {SLIDE, SLIDE_RELS, TYPES})
    assert result["part_count"] == len(names(out))
    assert_readable(out)


def test_identical_images_are_stored_once_and_related_once_per_slide(tmp_path):
    source = group_deck(tmp_path / "deck.pptx")
    image = write(tmp_path / "a.png", png())
    one, two, three = tmp_path / "1.pptx", tmp_path / "2.pptx", tmp_path / "3.pptx"
    first = call(vn.add_slide_image_json, source, one, 0, image, 0, 0, 10, 10)
    again = call(vn.add_slide_image_json, one, two, 0, image, 5, 5, 10, 10)
    other = call(vn.add_slide_image_json, two, three, 1, image, 5, 5, 10, 10)
    assert (again["image_part"], again["relationship_id"]) == (first["image_part"], first["relationship_id"])
    assert other["image_part"] == first["image_part"]
    assert [n for n in names(three) if n.startswith("ppt/media/")] == ["ppt/media/image1.png"]
    assert b'Target="../media/image1.png"' in entry(three, "ppt/slides/_rels/slide2.xml.rels")
    assert entry(two, SLIDE_RELS) == entry(one, SLIDE_RELS)


def media_deck(tmp_path, media: dict[str, bytes], types=CONTENT_TYPES, slide=None, rels=None):
    slide_rels = {1: rels} if rels is not None else {}
    extra = [Entry(name, data) for name, data in media.items()]
    deck = package(tmp_path, [slide or slide_xml(), slide_xml()], slide_rels=slide_rels, extra=extra)
    if types != CONTENT_TYPES:
        entries = [Entry(i.filename, entry(deck, i.filename)) for i in zipfile.ZipFile(deck).infolist()]
        entries[0] = Entry(TYPES, types.encode())
        write_zip(deck, entries)
    return deck


@pytest.mark.parametrize("media, expected_part, reused", [
    ({}, "ppt/media/image1.png", False),
    ({"ppt/media/image1.png": png((1, 2, 3))}, "ppt/media/image2.png", False),
    # a name is taken whatever its letter case
    ({"ppt/media/IMAGE1.png": png((1, 2, 3)), "ppt/media/Image2.PNG": png((4, 5, 6))}, "ppt/media/image3.png", False),
    # equal bytes are reused, the stored name kept as it is
    ({"ppt/media/Image7.PNG": png()}, "ppt/media/Image7.PNG", True),
    # only parts directly in ppt/media/ are candidates
    ({"ppt/media/old/image1.png": png()}, "ppt/media/image1.png", False),
])
def test_media_part_names(tmp_path, media, expected_part, reused):
    deck = media_deck(tmp_path, media, rels=[("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml")])
    out = tmp_path / "out.pptx"
    result = call(vn.add_slide_image_json, deck, out, 0, write(tmp_path / "x.png", png()), 0, 0, 1, 1)
    assert result["image_part"] == expected_part and result["relationship_id"] == "rId2"
    target = expected_part.removeprefix("ppt/")
    assert f'<Relationship Id="rId2" Type="{REL}image" Target="../{target}"/>'.encode() in entry(out, SLIDE_RELS)
    assert (expected_part in names(deck)) == reused
    assert entry(out, expected_part) == png()


def types_with(*elements) -> str:
    return CONTENT_TYPES.replace("</Types>", "".join(elements) + "</Types>")


@pytest.mark.parametrize("types, added", [
    (CONTENT_TYPES, '<Default Extension="png" ContentType="image/png"/>'),
    (types_with('<Default Extension="PNG" ContentType="image/png"/>'), None),
    (types_with('<Default Extension="png" ContentType="image/x-other"/>'),
     '<Override PartName="/ppt/media/image1.png" ContentType="image/png"/>'),
])
def test_content_types_declare_the_real_type(tmp_path, types, added):
    deck = media_deck(tmp_path, {}, types=types, rels=[])
    out = tmp_path / "out.pptx"
    call(vn.add_slide_image_json, deck, out, 0, write(tmp_path / "x.png", png()), 0, 0, 1, 1)
    after = entry(out, TYPES).decode()
    assert after == (types if added is None else types.replace("</Types>", added + "</Types>"))


def test_markers_in_comments_are_not_taken_for_the_end_tags(tmp_path):
    """New declarations and relationships go before the real end tags, never into a comment
    (where they would leave the part undeclared and the picture's r:embed dangling)."""
    types = CONTENT_TYPES + "<!-- </Types> -->"
    rels = rels_xml() + "<!-- </Relationships> -->"
    deck = media_deck(tmp_path, {}, types=types)
    entries = [Entry(n, rels.encode() if n == SLIDE_RELS else entry(deck, n)) for n in names(deck)]
    write_zip(deck, entries + ([] if SLIDE_RELS in names(deck) else [Entry(SLIDE_RELS, rels.encode())]))
    out = tmp_path / "out.pptx"
    call(vn.add_slide_image_json, deck, out, 0, write(tmp_path / "x.png", png()), 0, 0, 1, 1)
    assert entry(out, TYPES).decode() == types.replace(
        "</Types><!--", '<Default Extension="png" ContentType="image/png"/></Types><!--')
    assert entry(out, SLIDE_RELS).decode() == rels.replace(
        "</Relationships><!--", f'<Relationship Id="rId1" Type="{REL}image" Target="../media/image1.png"/>'
                                "</Relationships><!--")


def test_an_override_left_for_the_name_is_given_the_type(tmp_path):
    stale = '<Override PartName="/PPT/media/image1.png" ContentType="application/xml"/>'
    deck = media_deck(tmp_path, {}, types=types_with('<Default Extension="png" ContentType="image/png"/>', stale),
                      rels=[])
    out = tmp_path / "out.pptx"
    call(vn.add_slide_image_json, deck, out, 0, write(tmp_path / "x.png", png()), 0, 0, 1, 1)
    assert entry(out, TYPES).decode() == types_with('<Default Extension="png" ContentType="image/png"/>',
                                                    stale.replace("application/xml", "image/png"))


def test_a_slide_without_relationships_gets_a_part_and_the_rels_default(tmp_path):
    bare = CONTENT_TYPES.replace('<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.'
                                 'relationships+xml"/>', "")
    slide = slide_xml().replace(' xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"', "")
    deck = media_deck(tmp_path, {}, types=bare, slide=slide)
    out = tmp_path / "out.pptx"
    result = call(vn.add_slide_image_json, deck, out, 0, write(tmp_path / "x.gif", png()), 0, 0, 1, 1)
    assert result["relationship_id"] == "rId1"
    assert names(out)[-2:] == [SLIDE_RELS, "ppt/media/image1.gif"]
    types = entry(out, TYPES).decode()
    assert 'Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"' in types
    assert 'Extension="gif" ContentType="image/gif"' in types
    # the slide root gains the r prefix its new r:embed needs
    assert entry(out, SLIDE).decode().startswith(
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<p:sld '
        'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" xmlns:a=')


def with_unknown_method(path, name):
    """The archive with `name` marked as compressed by method 99: present, but unreadable."""
    data = bytearray(path.read_bytes())
    with zipfile.ZipFile(path) as archive:
        info = archive.getinfo(name)
    struct.pack_into("<H", data, info.header_offset + 8, 99)
    at = 0
    while (at := data.find(b"PK\x01\x02", at)) >= 0:
        name_length = struct.unpack_from("<H", data, at + 28)[0]
        if data[at + 46:at + 46 + name_length] == name.encode():
            struct.pack_into("<H", data, at + 10, 99)
        at += 4
    path.write_bytes(bytes(data))


def test_an_unreadable_relationships_part_is_an_error_not_an_absent_one(tmp_path):
    entries = [Entry(i.filename, entry(d, i.filename),
                     method=zipfile.ZIP_STORED if i.filename == SLIDE_RELS else zipfile.ZIP_DEFLATED)
               for d in [media_deck(tmp_path, {}, rels=[("rId1", "slideLayout", "x.xml")])]
               for i in zipfile.ZipFile(d).infolist()]
    deck = write_zip(tmp_path / "locked.pptx", entries)
    with_unknown_method(deck, SLIDE_RELS)
    out = tmp_path / "out.pptx"
    with pytest.raises(RuntimeError, match="^zip error: "):
        vn.add_slide_image_json(str(deck), str(out), 0, write(tmp_path / "x.png", png()), 0, 0, 1, 1)
    assert not out.exists()


@pytest.mark.parametrize("make, message", [
    (lambda d: write(d / "x.webp", b"RIFF"), "^invalid input: unsupported image extension: webp$"),
    (lambda d: str(d / "missing.png"), "^io error: "),
    (lambda d: (d / "folder.png").mkdir() or str(d / "folder.png"), "^io error: "),
    (lambda d: sparse(d / "huge.png", 300 << 20),
     "^zip error: file .*huge.png is larger than the 256 MiB limit"),
])
def test_image_files_that_cannot_be_stored_are_refused(tmp_path, make, message):
    deck = media_deck(tmp_path, {}, rels=[])
    out = tmp_path / "out.pptx"
    with pytest.raises(RuntimeError, match=message):
        vn.add_slide_image_json(str(deck), str(out), 0, make(tmp_path), 0, 0, 1, 1)
    assert not out.exists()


# ---- image replacement ----

def replacement_deck(tmp_path, slide1_rels, slide2_rels, media):
    extra = [Entry(name, data) for name, data in media.items()]
    return package(tmp_path, [slide_xml(), slide_xml()], slide_rels={1: slide1_rels, 2: slide2_rels}, extra=extra)


def test_replacement_follows_internal_image_relationships_on_every_slide(tmp_path):
    media = {"ppt/media/image2.png": b"two", "ppt/media/image1.png": b"one", "ppt/media/image3.png": b"three"}
    deck = replacement_deck(tmp_path,
                            [("rId5", "image", "../media/image1.png"), ("rId6", "image", "../media/image3.png")],
                            [("rId5", "image", "../media/image2.png")], media)
    out = tmp_path / "out.pptx"
    result = call(vn.replace_slide_image_json, deck, out, "rId5", write(tmp_path / "new.jpg", b"new"))
    assert result == {"path": str(out), "relationship_id": "rId5", "replacements": 2,
                      "replaced_parts": ["ppt/media/image2.png", "ppt/media/image1.png"],
                      "part_count": len(names(deck)), "has_vba": False}
    assert [entry(out, n) for n in media] == [b"new", b"new", b"three"]
    assert names(out) == names(deck)
    one = call(vn.replace_slide_image_at_index_json, deck, tmp_path / "one.pptx", 1, "rId5", str(tmp_path / "new.jpg"))
    assert one["replaced_parts"] == ["ppt/media/image2.png"]
    none = call(vn.replace_slide_image_at_index_json, deck, tmp_path / "none.pptx", 9, "rId5", str(tmp_path / "new.jpg"))
    assert none["replacements"] == 0
    assert [entry(tmp_path / "none.pptx", n) for n in names(deck)] == [entry(deck, n) for n in names(deck)]


@pytest.mark.parametrize("relationship, refused", [
    (("rId5", "image", "../../[Content_Types].xml"), "[Content_Types].xml"),
    (("rId5", "image", "_rels/slide2.xml.rels"), "ppt/slides/_rels/slide2.xml.rels"),
    (("rId5", "image", "slide2.xml"), "ppt/slides/slide2.xml"),
    (("rId5", "slideLayout", "../media/image1.png"), None),
])
def test_replacement_never_overwrites_package_structure(tmp_path, relationship, refused):
    deck = replacement_deck(tmp_path, [relationship], [], {"ppt/media/image1.png": b"one"})
    out = tmp_path / "out.pptx"
    arguments = (str(deck), str(out), "rId5", write(tmp_path / "new.png", b"new"))
    if refused is None:
        assert json.loads(vn.replace_slide_image_json(*arguments))["replacements"] == 0
        return
    with pytest.raises(RuntimeError, match=re.escape(f"invalid input: image relationship rId5 of {SLIDE} names "
                                                     f"{refused}, which is not an image part")):
        vn.replace_slide_image_json(*arguments)
    assert not out.exists()


def test_external_image_relationships_are_not_followed(tmp_path):
    rels = rels_xml(("rId5", "image", "../media/image1.png")).replace("/>", ' TargetMode="External"/>')
    deck = replacement_deck(tmp_path, [], [], {"ppt/media/image1.png": b"one"})
    entries = [Entry(n, rels.encode() if n == SLIDE_RELS else entry(deck, n)) for n in names(deck)]
    write_zip(deck, entries)
    result = call(vn.replace_slide_image_json, deck, tmp_path / "out.pptx", "rId5", write(tmp_path / "n.png", b"n"))
    assert result["replacements"] == 0


# ---- movies ----

TIMING_ROOT = ('<p:timing><p:tnLst><p:par><p:cTn id="1" dur="indefinite" restart="never" nodeType="tmRoot">'
               '<p:childTnLst>{}</p:childTnLst></p:cTn></p:par></p:tnLst></p:timing>')


def media_node(node_id, shape_id) -> str:
    return (f'<p:video><p:cMediaNode vol="80000"><p:cTn id="{node_id}" fill="hold" display="0"><p:stCondLst>'
            f'<p:cond delay="indefinite"/></p:stCondLst></p:cTn><p:tgtEl><p:spTgt spid="{shape_id}"/></p:tgtEl>'
            '</p:cMediaNode></p:video>')


NESTED_SEQUENCE = ('<p:seq><p:cTn id="7" nodeType="mainSeq"><p:childTnLst><p:par><p:cTn id="3"/></p:par>'
                   '</p:childTnLst></p:cTn></p:seq>')
EXTENSIONS = '<p:extLst><p:ext uri="{x}"><p:y/></p:ext></p:extLst>'


@pytest.mark.parametrize("after_tree, expected", [
    ("", lambda s: TIMING_ROOT.format(media_node(2, s))),
    # before the slide's own extension list, where the schema puts it
    (EXTENSIONS, lambda s: TIMING_ROOT.format(media_node(2, s)) + EXTENSIONS),
    # into the root node's child list, not the first child list of the timing
    (TIMING_ROOT.format(NESTED_SEQUENCE),
     lambda s: TIMING_ROOT.format(NESTED_SEQUENCE + media_node(8, s))),
    (TIMING_ROOT.replace("<p:childTnLst>{}</p:childTnLst>", "<p:childTnLst/>"),
     lambda s: TIMING_ROOT.format(media_node(2, s))),
])
def test_movie_timing(tmp_path, after_tree, expected):
    deck = package(tmp_path, [slide_xml(after_tree=after_tree)], slide_rels={1: []})
    out = tmp_path / "out.pptx"
    movie = write(tmp_path / "clip & co.MP4", b"\x00\x00\x00\x18ftypmp42")
    result = call(vn.add_slide_movie_json, deck, out, 0, movie, write(tmp_path / "p.jpeg", png()), 1, 2, 3, 4,
                  "video/mp4")
    assert list(result.values())[1:9] == [0, SLIDE, "rId1", "rId2", "rId3", "ppt/media/media1.mp4",
                                          "ppt/media/image1.jpg", 2]
    xml = entry(out, SLIDE).decode()
    assert xml.endswith(f"</p:cSld>{expected(2)}</p:sld>")
    assert 'name="clip &amp; co.MP4"' in xml
    assert entry(out, "ppt/media/media1.mp4") == b"\x00\x00\x00\x18ftypmp42"
    types = entry(out, TYPES).decode()
    assert '<Default Extension="mp4" ContentType="video/mp4"/>' in types
    assert '<Default Extension="jpg" ContentType="image/jpeg"/>' in types
    rels = entry(out, SLIDE_RELS).decode()
    assert 'Id="rId1" Type="http://schemas.microsoft.com/office/2007/relationships/media" ' \
           'Target="../media/media1.mp4"' in rels
    assert f'Id="rId2" Type="{REL}video" Target="../media/media1.mp4"' in rels
    assert_readable(out)


def test_two_movies_get_their_own_parts(tmp_path):
    from pptx import Presentation

    source = group_deck(tmp_path / "deck.pptx")
    movie, poster = write(tmp_path / "m.mp4", b"movie"), write(tmp_path / "p.png", png())
    call(vn.add_slide_movie_json, source, tmp_path / "1.pptx", 0, movie, poster, 0, 0, 5, 5, "video/mp4")
    second = call(vn.add_slide_movie_json, tmp_path / "1.pptx", tmp_path / "2.pptx", 0, movie, poster, 0, 0, 5, 5,
                  "video/mp4")
    assert (second["media_part"], second["poster_part"]) == ("ppt/media/media2.mp4", "ppt/media/image2.png")
    shapes = list(Presentation(str(tmp_path / "2.pptx")).slides[0].shapes)
    assert shapes[-1].shape_id == second["shape_id"] and shapes[-1].name == "m.mp4"
    assert_copied_raw(source, tmp_path / "1.pptx", {SLIDE, SLIDE_RELS, TYPES})


@pytest.mark.parametrize("movie, mime, message", [
    ("clip.mp-4", "video/mp4", "movie extension mp-4 is not letters and digits other than rels"),
    ("clip.rels", "video/mp4", "movie extension rels is not letters and digits other than rels"),
    ("clip", "video/mp4", "movie path has no extension: "),
    ("clip.mp4", "video", "mime type video is not of the form type/subtype"),
    ("clip.mp4", 'video/mp4"x', 'mime type video/mp4"x is not of the form type/subtype'),
])
def test_movie_refusals(tmp_path, movie, mime, message):
    deck = package(tmp_path, [slide_xml()])
    out = tmp_path / "out.pptx"
    with pytest.raises(RuntimeError, match="^invalid input: " + re.escape(message)):
        vn.add_slide_movie_json(str(deck), str(out), 0, write(tmp_path / movie, b"m"),
                                write(tmp_path / "p.png", png()), 0, 0, 1, 1, mime)
    assert not out.exists()


# ---- OLE objects ----

@pytest.mark.parametrize("target", TARGETS)
def test_ole_object_at_every_target(tmp_path, target):
    from pptx import Presentation
    from pptx.enum.shapes import MSO_SHAPE_TYPE

    source = group_deck(tmp_path / "deck.pptx")
    out = tmp_path / "out.pptx"
    _, indices = TARGETS[target]
    function = getattr(vn, function_name("add_slide_{}ole_object_json", target) if target != "new_group"
                       else "add_slide_nested_group_ole_object_in_new_group_json")
    data = b"\xd0\xcf\x11\xe0 workbook"
    result = call(function, source, out, 0, *indices, write(tmp_path / "book.xlsx", data), 'Excel."Sheet".12',
                  10, 20, 30, 40, None, 50, 60)
    assert list(result)[3:8] == ["ole_relationship_id", "icon_relationship_id", "ole_part", "icon_part", "shape_id"]
    assert (result["ole_part"], result["icon_part"]) == ("ppt/embeddings/oleObject1.bin", "ppt/media/image1.png")
    container = list(pptx_container(Presentation(str(out)).slides[0], target))
    frame = list(container[-1].shapes)[-1] if target == "new_group" else container[-1]
    assert frame.shape_type == MSO_SHAPE_TYPE.EMBEDDED_OLE_OBJECT
    assert frame.ole_format.blob == data and frame.ole_format.prog_id == 'Excel."Sheet".12'
    assert (frame.left, frame.top, frame.width, frame.height) == (10, 20, 30, 40)
    xml = entry(out, SLIDE).decode()
    assert 'progId="Excel.&quot;Sheet&quot;.12"' in xml and 'imgW="50" imgH="60"' in xml
    assert '<p:cNvPr id="0" name=""/>' in xml
    types = entry(out, TYPES).decode()
    assert ('<Override PartName="/ppt/embeddings/oleObject1.bin" '
            'ContentType="application/vnd.openxmlformats-officedocument.oleObject"/>') in types
    assert '<Default Extension="png" ContentType="image/png"/>' in types
    assert_copied_raw(source, out, {SLIDE, SLIDE_RELS, TYPES})


def test_embedding_names_are_free_in_any_letter_case(tmp_path):
    deck = media_deck(tmp_path, {"ppt/embeddings/OLEOBJECT1.BIN": b"old"}, rels=[])
    obj, icon = write(tmp_path / "o.docx", b"doc"), write(tmp_path / "i.png", png())
    first = call(vn.add_slide_ole_object_json, deck, tmp_path / "1.pptx", 0, obj, "Word.Document.12", 0, 0, 9, 9,
                 icon, 9, 9)
    second = call(vn.add_slide_ole_object_json, tmp_path / "1.pptx", tmp_path / "2.pptx", 0, obj, "Word", 0, 0, 9, 9,
                  icon, 9, 9)
    assert [first["ole_part"], second["ole_part"]] == ["ppt/embeddings/oleObject2.bin", "ppt/embeddings/oleObject3.bin"]
    assert [first["ole_relationship_id"], first["icon_relationship_id"]] == ["rId1", "rId2"]
    assert entry(tmp_path / "2.pptx", "ppt/embeddings/oleObject3.bin") == b"doc"


@pytest.mark.parametrize("stored, outcome", [
    (png((9, 9, 9)) + b"different size", "ppt/media/image2.png"),  # never opened: its size differs
    (png(), "^zip error: "),  # same size and CRC: it must be read, and cannot be
])
def test_identical_image_search_opens_only_parts_of_equal_size_and_crc(tmp_path, stored, outcome):
    entries = [Entry(n, entry(d, n)) for d in [media_deck(tmp_path, {}, rels=[])] for n in names(d)]
    deck = write_zip(tmp_path / "stored.pptx", entries + [Entry("ppt/media/image1.png", stored, zipfile.ZIP_STORED)])
    with_unknown_method(deck, "ppt/media/image1.png")
    out = tmp_path / "out.pptx"
    arguments = (str(deck), str(out), 0, write(tmp_path / "x.png", png()), 0, 0, 1, 1)
    if outcome.startswith("^"):
        with pytest.raises(RuntimeError, match=outcome):
            vn.add_slide_image_json(*arguments)
    else:
        assert json.loads(vn.add_slide_image_json(*arguments))["image_part"] == outcome


@pytest.mark.parametrize("call_with", [
    lambda deck, out, big, small: vn.add_slide_movie_json(deck, out, 0, big, small, 0, 0, 1, 1, "video/mp4"),
    lambda deck, out, big, small: vn.add_slide_movie_json(deck, out, 0, small.replace(".png", ".mp4"), big, 0, 0, 1,
                                                          1, "video/mp4"),
    lambda deck, out, big, small: vn.add_slide_ole_object_json(deck, out, 0, big, "Package", 0, 0, 1, 1, None, 1, 1),
    lambda deck, out, big, small: vn.add_slide_ole_object_json(deck, out, 0, small, "Package", 0, 0, 1, 1, big, 1, 1),
], ids=["movie", "poster", "object", "icon"])
def test_every_embedded_file_is_bounded_before_it_is_read(tmp_path, call_with):
    deck = media_deck(tmp_path, {}, rels=[])
    small = write(tmp_path / "small.png", png())
    write(tmp_path / "small.mp4", b"movie")
    out = tmp_path / "out.pptx"
    with pytest.raises(RuntimeError, match="^zip error: file .*big.png is larger than the 256 MiB limit"):
        call_with(str(deck), str(out), sparse(tmp_path / "big.png", 300 << 20), small)
    assert not out.exists()
