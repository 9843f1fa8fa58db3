"""Packages that inflate a thousandfold: entries that nothing needs whole are streamed, parts
that must be held are refused past the ceiling, and no buffer grows on the strength of a claim.

Each call runs in a child process whose address space may grow by far less than the entries
inflate to, so an allocation of that size fails there (as an InternalFailure or MemoryError)
instead of passing unnoticed."""

import hashlib
import json
import os
import struct
import subprocess
import sys
import textwrap
import zipfile
import zlib

import pytest
from package_factory import raw_members

MIB = 1 << 20
CEILING = 256 * MIB
HEADROOM = 160 * MIB  # what a limited call may add to its address space
NS = ('xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
      'xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main" '
      'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"')
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"


class Bomb:
    """`repeats` copies of `block` as one deflate stream, made from one compression of the block
    (each copy ends on a full flush, so its compressed form repeats). `declared` overrides the
    size written in the archive; the CRC is only computed when it is declared truthfully."""

    def __init__(self, block: bytes, repeats: int, declared: int | None = None):
        compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
        flushed = compressor.compress(block) + compressor.flush(zlib.Z_FULL_FLUSH)
        self.stored = flushed * repeats + b"\x03\x00"
        self.size = len(block) * repeats if declared is None else declared
        self.crc = 0
        if declared is None:
            for _ in range(repeats):
                self.crc = zlib.crc32(block, self.crc)


def write_package(path, parts: dict) -> str:
    """A ZIP archive of `parts` (name -> bytes, deflated, or a Bomb), written field by field."""
    local, central = bytearray(), bytearray()
    for name, data in parts.items():
        if isinstance(data, Bomb):
            stored, size, crc = data.stored, data.size, data.crc
        else:
            compressor = zlib.compressobj(6, zlib.DEFLATED, -15)
            stored, size, crc = compressor.compress(data) + compressor.flush(), len(data), zlib.crc32(data)
        encoded = name.encode()
        fields = struct.pack("<HHHHHIIIH", 20, 0, 8, 0, 0x21, crc, len(stored), size, len(encoded))
        central += b"PK\x01\x02" + struct.pack("<H", 20) + fields + struct.pack("<HHHHII", 0, 0, 0, 0, 0, len(local))
        central += encoded
        local += b"PK\x03\x04" + fields + struct.pack("<H", 0) + encoded + stored
    end = struct.pack("<4sHHHHIIH", b"PK\x05\x06", 0, 0, len(parts), len(parts), len(central), len(local), 0)
    with open(path, "wb") as out:
        out.write(local + central + end)
    return str(path)


CHILD = textwrap.dedent("""
    import json, resource, sys
    import varnex_native as vn
    size = int(open("/proc/self/statm").read().split()[0]) * resource.getpagesize()
    limit = size + int(sys.argv[1])
    resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    try:
        print("ok " + getattr(vn, sys.argv[2])(*json.loads(sys.argv[3])))
    except BaseException as error:
        print(type(error).__name__ + ": " + str(error))
""")


def limited_call(function: str, *args) -> str:
    """varnex_native.<function>(*args) in a child limited to HEADROOM more address space: the
    result text after "ok ", or the failure as "<type>: <message>"."""
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
    done = subprocess.run([sys.executable, "-c", CHILD, str(HEADROOM), function, json.dumps(args)],
                          capture_output=True, text=True, env=env, timeout=120)
    assert done.returncode == 0, done.stderr
    return done.stdout.strip()


def refused(part: str) -> str:
    return f"RuntimeError: zip error: entry {part} is larger than the 256 MiB limit for a part held in memory"


def test_the_manifest_streams_entries_of_any_size(tmp_path):
    block = bytes(MIB - 3) + b"end"
    repeats = CEILING // MIB + 1  # past the ceiling and the headroom
    path = write_package(tmp_path / "deck.pptx", {"[Content_Types].xml": b"<Types/>",
                                                  "ppt/media/media1.mp4": Bomb(block, repeats)})
    digest = hashlib.sha256()
    for _ in range(repeats):
        digest.update(block)
    assert os.path.getsize(path) < MIB
    result = limited_call("inspect_package_json", path)
    assert result.startswith("ok "), result
    media = {p["name"]: p for p in json.loads(result[3:])["parts"]}["ppt/media/media1.mp4"]
    assert (media["size"], media["sha256"]) == (len(block) * repeats, digest.hexdigest())


def deck_parts() -> dict:
    slide = f'<p:sld {NS}><p:cSld><p:spTree/></p:cSld></p:sld>'.encode()
    return {
        "[Content_Types].xml": b"<Types/>",
        "ppt/presentation.xml": f'<p:presentation {NS}><p:sldIdLst><p:sldId id="256" r:id="rId1"/>'
                                f'</p:sldIdLst></p:presentation>'.encode(),
        "ppt/_rels/presentation.xml.rels": f'<Relationships><Relationship Id="rId1" Type="{REL}slide" '
                                           f'Target="slides/slide1.xml"/></Relationships>'.encode(),
        "ppt/slides/slide1.xml": slide,
        "ppt/slides/_rels/slide1.xml.rels": f'<Relationships><Relationship Id="rId2" Type="{REL}notesSlide" '
                                            f'Target="../notesSlides/notesSlide1.xml"/></Relationships>'.encode(),
        "ppt/notesSlides/notesSlide1.xml": slide,
    }


PARAGRAPH_BLOCK = (b"<a:p><a:r><a:t>Paragraph</a:t></a:r></a:p>" * (MIB // 40))[:MIB]


@pytest.fixture(scope="module")
def past_ceiling() -> Bomb:
    """A part of paragraphs one MiB past the ceiling, from a few hundred KiB."""
    return Bomb(PARAGRAPH_BLOCK, CEILING // MIB + 1)


@pytest.mark.parametrize("part, function, args", [
    ("ppt/slides/slide1.xml", "summarize_presentation_json", ()),
    ("ppt/slides/slide1.xml", "summarize_slide_at_index_json", (0,)),
    ("ppt/slides/slide1.xml", "replace_slide_text_json", ("Paragraph", "Line")),
    ("ppt/slides/_rels/slide1.xml.rels", "summarize_presentation_json", ()),
    ("ppt/notesSlides/notesSlide1.xml", "summarize_presentation_json", ()),
    ("ppt/presentation.xml", "summarize_presentation_json", ()),
    ("ppt/_rels/presentation.xml.rels", "summarize_slide_at_index_json", (0,)),
])
def test_parts_held_in_memory_are_refused_past_the_ceiling(tmp_path, past_ceiling, part, function, args):
    parts = deck_parts()
    parts[part] = past_ceiling
    path = write_package(tmp_path / "deck.pptx", parts)
    if function.startswith("replace"):
        args = (str(tmp_path / "out.pptx"),) + args
    assert limited_call(function, path, *args) == refused(part)
    assert not (tmp_path / "out.pptx").exists()


def test_a_stream_running_past_its_declared_size_stops_there(tmp_path):
    # Declares a kilobyte, inflates to a gigabyte.
    parts = deck_parts()
    parts["ppt/slides/slide1.xml"] = Bomb(PARAGRAPH_BLOCK, 1024, declared=1024)
    path = write_package(tmp_path / "deck.pptx", parts)
    failure = "RuntimeError: io error: entry ppt/slides/slide1.xml does not decompress to its declared size"
    assert limited_call("inspect_package_json", path) == failure
    assert limited_call("summarize_presentation_json", path) == failure


PEAK_CHILD = textwrap.dedent("""
    import re, sys
    import varnex_native as vn
    def kib(field):
        return int(re.search(field + r":\\s+(\\d+)", open("/proc/self/status").read()).group(1))
    open("/proc/self/clear_refs", "w").write("5")  # the high-water mark starts again from here
    start = kib("VmRSS")
    result = vn.summarize_presentation_json(sys.argv[1])
    print((kib("VmHWM") - start) * 1024, len(result))
""")


@pytest.mark.skipif("libasan" in os.environ.get("LD_PRELOAD", ""),
                    reason="AddressSanitizer's redzones and quarantine swell every allocation")
def test_a_summary_holds_little_besides_its_result(tmp_path):
    # A slide of nothing but short paragraphs, each with a list entry of every kind: dense
    # records for a slide of text. Besides the result it returns (about six times the slide),
    # the call holds a few times the slide: its bytes, its events, the records of its summary.
    # (A list per paragraph and run used to take 13 times.)
    paragraphs = b"".join(b"<a:p><a:r><a:rPr lang=\"en-US\"/><a:t>Paragraph %d</a:t></a:r></a:p>" % i
                          for i in range(80_000))
    slide = f'<p:sld {NS}><p:cSld><p:spTree><p:sp><p:txBody>'.encode() + paragraphs + \
        b"</p:txBody></p:sp></p:spTree></p:cSld></p:sld>"
    parts = deck_parts()
    parts["ppt/slides/slide1.xml"] = slide
    path = write_package(tmp_path / "deck.pptx", parts)
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
    done = subprocess.run([sys.executable, "-c", PEAK_CHILD, path], capture_output=True, text=True, env=env,
                          timeout=120)
    assert done.returncode == 0, done.stderr
    peak, result = map(int, done.stdout.split())
    assert result > 5 * len(slide)
    assert peak - result < 8 * len(slide), (peak / len(slide), result / len(slide))


def test_writing_every_entry_anew_copies_an_entry_too_large_to_hold(tmp_path):
    """Deleting a slide writes every kept entry anew; a media entry past the ceiling keeps its
    stored bytes instead of making the deck impossible to edit, and costs no memory."""
    parts = deck_parts()
    second = f'<p:sld {NS}><p:cSld><p:spTree/></p:cSld></p:sld>'.encode()
    parts["ppt/presentation.xml"] = (f'<p:presentation {NS}><p:sldIdLst><p:sldId id="256" r:id="rId1"/>'
                                     f'<p:sldId id="257" r:id="rId2"/></p:sldIdLst></p:presentation>').encode()
    parts["ppt/_rels/presentation.xml.rels"] = (
        f'<Relationships><Relationship Id="rId1" Type="{REL}slide" Target="slides/slide1.xml"/>'
        f'<Relationship Id="rId2" Type="{REL}slide" Target="slides/slide2.xml"/></Relationships>').encode()
    parts["ppt/slides/slide2.xml"] = second
    parts["ppt/slides/_rels/slide2.xml.rels"] = (
        f'<Relationships><Relationship Id="rId1" Type="{REL}video" Target="../media/media1.mp4"/>'
        f'</Relationships>').encode()
    parts["ppt/media/media1.mp4"] = Bomb(bytes(MIB), CEILING // MIB + 1)
    path = write_package(tmp_path / "deck.pptx", parts)
    out = str(tmp_path / "out.pptx")
    result = limited_call("delete_slide_json", path, out, "ppt/slides/slide1.xml")
    assert result.startswith("ok "), result
    with zipfile.ZipFile(out) as archive:
        names = archive.namelist()
        assert "ppt/slides/slide1.xml" not in names and "ppt/media/media1.mp4" in names
        assert archive.getinfo("ppt/media/media1.mp4").file_size == (CEILING // MIB + 1) * MIB
    kept = {m.name: m for m in raw_members(out)}["ppt/media/media1.mp4"]
    assert kept.stored == parts["ppt/media/media1.mp4"].stored
