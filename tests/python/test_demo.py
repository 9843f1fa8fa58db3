"""The demo the README points to keeps working and leaves its decks where it says."""

import os
import subprocess
import sys
from pathlib import Path

from pptx import Presentation

DEMO = Path(__file__).resolve().parents[2] / "examples" / "demo.py"


def test_demo_writes_the_edited_decks_it_lists_and_notes_a_skipped_rendering(tmp_path):
    out = tmp_path / "out"
    # No PATH: LibreOffice cannot be found, whether or not this machine has it.
    env = {**os.environ, "PATH": ""}
    result = subprocess.run([sys.executable, str(DEMO), "--out", str(out)], capture_output=True, text=True,
                            check=True, env=env, cwd=tmp_path)
    stdout = result.stdout
    assert "replaced 'Revenue' 2 times -> out/sample-income.pptx" in stdout
    assert "['Region', 'Income'], ['North', '120'], ['South', '101']" in stdout
    assert stdout.count("rendering skipped: LibreOffice is not installed") == 1

    listed = stdout.split("written:\n", 1)[1].split()
    assert listed == ["out/sample-income.pptx", "out/sample-edited.pptx"]
    assert sorted(p.name for p in out.iterdir()) == ["sample-edited.pptx", "sample-income.pptx"]

    # Read back by an independent reader: both edits are in the final deck.
    slide = Presentation(str(out / "sample-edited.pptx")).slides[1]
    texts = [shape.text_frame.text for shape in slide.shapes if shape.has_text_frame]
    assert "Income grew in every region." in texts and not any("Revenue" in t for t in texts)
    table = next(shape.table for shape in slide.shapes if shape.has_table)
    assert [[cell.text for cell in row.cells] for row in table.rows] == [
        ["Region", "Income"], ["North", "120"], ["South", "101"]]
