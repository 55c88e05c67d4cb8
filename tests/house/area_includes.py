#!/usr/bin/python3
"""Fails, naming file:line, when a file includes a header that its layer may not see, read from
what the build compiled: every include as the compiler resolved it (Ninja's dependency log), of
every C++ file a compile read, whatever its suffix (.cpp, .h, .hpp, ...) and however the include
is spelt ("../station/X.h", "X.h" beside the file, a header included by another).

Layers run one way: platform <- main/data <- main/shell and main/kodrix <- screen areas. A screen
area is every other folder directly below main/, except main/records, whose folders are each an
area. An area sees its own headers and those of the three shared layers, never another area's;
platform/ sees nothing of main/, barcode/ or installer/. Besides, no library of platform/ links
one of theirs (read from the build graph, CMake's file API): as a target, or by its file or -l
name on the link line of the library's link program (house_link_<library>, never built).
An include a macro names is read from what the compile read: a file of another area that no
plain include leads to is named at the unit's source.

Usage: area_includes.py <source root> <build dir>"""
import os
import pathlib
import sys

from build_graph import Codemodel, Units
from house_report import report

SHARED = ("data", "shell", "kodrix")
# What each shared layer may include besides itself.
LAYER_SEES = {"data": set(), "shell": {"data"}, "kodrix": {"data"}}
# What platform/ must not see.
ABOVE_PLATFORM = ("main", "barcode", "installer")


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


def fault_of(including, included):
    """What is wrong with a file (root-relative parts) including another, or None."""
    if including[0] == "platform" and included[0] in ABOVE_PLATFORM:
        return f"platform/{including[1]} includes {'/'.join(included)} ({included[0]}/)"
    if including[0] == "main" and included[0] == "main":
        source, target = unit_of(including[1:]), unit_of(included[1:])
        if source is not None and not allowed(source, target):
            return f"main/{source} includes {'/'.join(included)} (main/{target})"
    return None


def include_faults(units):
    faults = set()
    checked = set()
    for unit in units.units:
        if not units.in_root(unit[1]):
            continue
        edges = units.edges(unit)
        for path, includes in edges.items():
            checked.add(path)
            for line, included in includes:
                if not units.in_root(included):
                    continue
                fault = fault_of(units.rel(path).split(os.sep), units.rel(included).split(os.sep))
                if fault:
                    faults.add(f"{units.rel(path)}:{line}: {fault}")
        # What the compile read that no plain include leads to (a macro names it) counts as the
        # source's own include.
        plain = {included for includes in edges.values() for _, included in includes}
        for read in sorted(unit[2] - plain - {unit[1]}):
            if units.in_root(read):
                fault = fault_of(units.rel(unit[1]).split(os.sep), units.rel(read).split(os.sep))
                if fault:
                    faults.add(f"{units.rel(unit[1])}: {fault}, by an include a macro names")
    return sorted(faults), len(checked)


def link_faults(root, build):
    """Libraries of platform/ (every source there) that depend on a target of main/, barcode/ or
    installer/ (every source there)."""
    model = Codemodel(build)

    def top_of(name):
        tops = {os.path.relpath(p, root).split(os.sep)[0] if p.startswith(f"{root}{os.sep}") else None
                for p in model.compiled(name)}
        return tops.pop() if len(tops) == 1 else None

    # Each library file the build makes, by its name, with the folder of the build it is made in
    # (the build folder mirrors the source tree).
    built = {}
    for data in model.targets.values():
        for artifact in data.get("artifacts", []):
            built.setdefault(os.path.basename(artifact["path"]), os.path.normpath(artifact["path"]))

    def built_top(piece):
        """The top folder of the build that a piece of a link line names a library of, or None."""
        if piece.startswith("-l"):
            found = built.get(f"lib{piece[2:]}.a") or built.get(f"lib{piece[2:]}.so")
        elif os.path.isabs(piece):
            found = os.path.relpath(piece, model.build) if piece.startswith(model.build + os.sep) else None
        else:
            found = built.get(os.path.basename(piece))
        return found.split(os.sep)[0] if found else None

    faults = []
    for name in sorted(model.targets):
        if top_of(name) != "platform":
            continue
        for other in sorted(model.reached(name)):
            if top_of(other) in ABOVE_PLATFORM:
                faults.append(f"{name} (platform/) links {other} ({top_of(other)}/)")
        # A library named by its file or by -l, which the build graph holds as no dependency.
        # A static library has no link line of its own: its link program's (house_link_<name>) holds it.
        probe = f"house_link_{name}"
        pieces = model.link_line(name) + (model.link_line(probe) if probe in model.targets else [])
        for piece in dict.fromkeys(pieces):
            if built_top(piece) in ABOVE_PLATFORM:
                faults.append(f"{name} (platform/) links {piece} ({built_top(piece)}/)")
    return faults


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    build = pathlib.Path(sys.argv[2]).resolve()
    units = Units(build, root)
    faults, checked = include_faults(units)
    faults += link_faults(root, build)
    return report(faults, "{count} include(s) or link(s) across layers; shared code belongs in main/data or main/shell",
                  f"{checked} files compiled, no include across areas or into platform/")


if __name__ == "__main__":
    sys.exit(main())
