"""A short tour: describe the sample deck, write an edited copy, and describe what changed.

The decks it writes stay in examples/out/ (or --out DIR) to be opened. Where LibreOffice is
installed, the edited deck is also rendered to one PNG per slide beside it.
"""

import argparse
import json
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

import varnex_native as vn

HERE = Path(__file__).resolve().parent
SAMPLE = HERE / "sample.pptx"


def shown(path: Path) -> str:
    """The path as the user typed their way here: relative to the working folder when inside it."""
    try:
        return str(path.relative_to(Path.cwd()))
    except ValueError:
        return str(path)


def show_slides(path: Path) -> None:
    summary = json.loads(vn.summarize_presentation_json(str(path)))
    print(f"{path.name}: {summary['slide_count']} slides, VBA project: {summary['has_vba']}")
    for number, slide in enumerate(summary["slides"], start=1):
        print(f"  slide {number} ({slide['part']}): {len(slide['shapes'])} shapes, texts {slide['texts']}")
        for table in slide["tables"]:
            print(f"    table {table['rows']}")
        if slide["notes"]:
            print(f"    notes {slide['notes']}")


def render_slides(deck: Path) -> list[Path]:
    """One PNG per slide next to `deck`, through LibreOffice (deck to PDF) and pdftoppm (PDF pages
    to PNG); prints a one-line note and renders nothing when either is missing."""
    soffice = shutil.which("soffice") or shutil.which("libreoffice")
    if soffice is None:
        print("rendering skipped: LibreOffice is not installed (apt-get install libreoffice-impress)")
        return []
    pdftoppm = shutil.which("pdftoppm")
    if pdftoppm is None:
        print("rendering skipped: pdftoppm is not installed (apt-get install poppler-utils)")
        return []
    for old in deck.parent.glob(f"{deck.stem}-*.png"):
        old.unlink()
    # A profile of its own, so a LibreOffice the user has open does not take the job over.
    with tempfile.TemporaryDirectory(prefix="varnex-demo-lo-") as profile:
        subprocess.run([soffice, f"-env:UserInstallation={Path(profile).as_uri()}", "--headless",
                        "--convert-to", "pdf", "--outdir", str(deck.parent), str(deck)],
                       check=True, capture_output=True, timeout=300)
    pdf = deck.with_suffix(".pdf")
    subprocess.run([pdftoppm, "-png", "-r", "96", str(pdf), str(deck.with_suffix(""))], check=True, timeout=300)
    pdf.unlink()
    return sorted(deck.parent.glob(f"{deck.stem}-*.png"), key=lambda p: int(p.stem.rsplit("-", 1)[1]))


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", type=Path, default=HERE / "out", help="folder for the decks written (default: %(default)s)")
    out_dir = parser.parse_args().out.resolve()
    out_dir.mkdir(parents=True, exist_ok=True)

    print("module:", shown(Path(vn.__file__)))
    print("build:", json.loads(vn.build_info_json()))
    manifest = json.loads(vn.inspect_package_json(str(SAMPLE)))
    print(f"{SAMPLE.name}: {len(manifest['parts'])} parts")
    for part in manifest["parts"]:
        print(f"  {part['kind']:<13} {part['size']:>8}  {part['name']}")
    show_slides(SAMPLE)

    renamed = out_dir / "sample-income.pptx"
    edited = out_dir / "sample-edited.pptx"
    replaced = json.loads(vn.replace_slide_text_json(str(SAMPLE), str(renamed), "Revenue", "Income"))
    print(f"\nreplaced 'Revenue' {replaced['replacements']} times -> {shown(Path(replaced['path']))}")
    cell = json.loads(vn.replace_table_cell_text_json(str(renamed), str(edited), 1, 0, 2, 1, "101"))
    print(f"set table cell (row 2, column 1): {cell['replacements']} cell -> {shown(Path(cell['path']))}")
    show_slides(edited)

    print()
    slides = render_slides(edited)
    print("written:")
    for path in (renamed, edited, *slides):
        print(f"  {shown(path)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
