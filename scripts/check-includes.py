#!/usr/bin/env python3
"""Checks that no include runs back up a floor of the source tree.

The floors of src/, bottom to top. A file may include headers of its own floor and of the
floors below it, always by their floor path ("results/result_file.h"); the level library,
src/analysis/level_library, is included as "level_library/<header>.h" and, being the bottom
floor, includes nothing of the project outside itself.

  level_library  frequency and time weighting, banks, statistics: the standard library only
  platform       every call into the operating system
  ipc            the progress pipe (platform only)
  sessions       session search, information file, session table
  config         command line and settings (they fill the search path list and reset the
                 session table, so they stand on sessions)
  input          wave files, the audio gate, level data files
  analysis       the analysis of audio blocks and the raw-level metering
  results        naming, creating and writing the result files
  processing     the session driver, which wires input, analysis and results together
  app            entry point and run

tools/, tests/, bench/ and fuzz/ may include any floor; their includes must still name a
header that exists (by floor path, or relative to the including file, tools/ or tests/).
Run from anywhere; prints one line per offending include and exits 1 when there is one.
"""
import re
import subprocess
import sys
from pathlib import Path

FLOORS = ["level_library", "platform", "ipc", "sessions", "config", "input", "analysis",
          "results", "processing", "app"]
RANK = {name: i for i, name in enumerate(FLOORS)}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')

root = Path(__file__).resolve().parent.parent
src = root / "src"
files = subprocess.run(["git", "ls-files", "--", "src", "tools", "tests", "bench", "fuzz"],
                       cwd=root, check=True, capture_output=True, text=True).stdout.split()
files = [f for f in files if f.endswith((".h", ".cpp", ".hpp", ".cc"))]


def header_path(include):
    """The file an include by floor path names, or None when it is not a floor path."""
    floor = include.split("/", 1)[0]
    if floor not in RANK or "/" not in include:
        return None
    base = src / "analysis" if floor == "level_library" else src
    return base / include


def floor_of(path):
    parts = Path(path).parts  # ("src", floor, ...)
    if parts[1] == "analysis" and len(parts) > 3 and parts[2] == "level_library":
        return "level_library"
    return parts[1]


failures = []
for name in files:
    in_src = name.startswith("src/")
    own = floor_of(name) if in_src else None
    if in_src and own not in RANK:
        failures.append(f"{name}: lies on no floor (floors: {', '.join(FLOORS)})")
        continue
    for number, line in enumerate((root / name).read_text(errors="replace").splitlines(), 1):
        m = INCLUDE.match(line)
        if not m:
            continue
        include = m.group(1)
        where = f"{name}:{number}: #include \"{include}\""
        target = header_path(include)
        if in_src:
            if target is None:
                failures.append(f"{where}: not a floor path (floors: {', '.join(FLOORS)})")
            elif not target.is_file():
                failures.append(f"{where}: no such header")
            else:
                floor = include.split("/", 1)[0]
                if RANK[floor] > RANK[own]:
                    failures.append(f"{where}: floor {own} (level {RANK[own]}) includes floor "
                                    f"{floor} (level {RANK[floor]}), which is above it")
        else:
            here = (root / name).parent
            if not ((target is not None and target.is_file()) or (here / include).is_file()
                    or (root / "tools" / include).is_file()
                    or (root / "tests" / include).is_file()):
                failures.append(f"{where}: names no header by its floor path or beside the file")

for failure in failures:
    print(failure)
if failures:
    print(f"check-includes: {len(failures)} include(s) break the floors "
          f"({' < '.join(FLOORS)})")
    sys.exit(1)
print(f"check-includes: {len(files)} files, every include on its floor or below")
