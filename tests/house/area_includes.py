#!/usr/bin/python3
"""Fails, naming file:line, when code under main/ includes a header that its layer may not see.

Layers run one way: main/data <- main/shell and main/kodrix <- screen areas. A screen area is
every other folder directly below main/, except main/records, whose folders are each an area.
An area sees its own headers and those of the three shared layers, never another area's."""
import os
import pathlib
import re
import sys

from house_report import report

SHARED = ("data", "shell", "kodrix")
# What each shared layer may include besides itself.
LAYER_SEES = {"data": set(), "shell": {"data"}, "kodrix": {"data"}}
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')


def included(root, path, m):
    """The file an include names, relative to root, as the compiler finds it: a quoted name
    beside the including file first (so "../station/X.h" counts), then from the root."""
    name = m.group(1) or m.group(2)
    if m.group(1):
        beside = pathlib.Path(os.path.normpath(path.parent / name))
        if beside.is_file() or name.startswith("."):
            return beside.relative_to(root).as_posix() if beside.is_relative_to(root) else None
    return os.path.normpath(name) if name.startswith("main/") else None


def unit_of(parts):
    """The layer or area of a path below main/ (as its parts), or None for main/'s own files."""
    if len(parts) < 2:
        return None
    if parts[0] == "records":
        return "records/" + parts[1] if len(parts) >= 3 else None
    return parts[0]


def allowed(source, target):
    if target is None or source == target:
        return True
    if source in SHARED:
        return target in LAYER_SEES[source]
    return target in SHARED


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    base = root / "main"
    if not base.is_dir():
        print(f"{base} is not a folder", file=sys.stderr)
        return 2
    faults = []
    checked = 0
    for path in sorted(base.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        source = unit_of(path.relative_to(base).parts)
        if source is None:
            continue
        checked += 1
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            m = INCLUDE.match(line)
            name = included(root, path, m) if m else None
            if not name or not name.startswith("main/"):
                continue
            target = unit_of(pathlib.PurePosixPath(name).parts[1:])
            if not allowed(source, target):
                faults.append(f"{path.relative_to(root)}:{number}: main/{source} includes {name} "
                              f"(main/{target})")
    return report(faults, "{count} include(s) across areas; shared code belongs in main/data or main/shell",
                  f"{checked} files, no include across areas")


if __name__ == "__main__":
    sys.exit(main())
