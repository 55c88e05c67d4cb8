#!/usr/bin/python3
"""Fails, naming the program and the link, when a link program of tests/house (house_link_<library>)
links what its library must not reach, read from the build graph CMake generates (its file API,
codemodel-v2): the link line of each program as CMake wrote it, so generator expressions,
imported targets and library file paths all count as what they resolve to.

--compiles-nothing-of a,b,...: nor may a library the program links compile a source of those
targets (the program's state, ProgramState.cpp, added to a rules library as a file of its own),
nor may one of its compiles read one (a source included as a header), read from Ninja's
dependency log.
--reads-nothing-matching <regular expression>: nor may one of those compiles read a file whose
path matches (a Qt module's headers).

Usage: link_graph.py <build dir> <what must not be linked, a regular expression>
                     [--compiles-nothing-of a,b,...] [--reads-nothing-matching <re>] <target>..."""
import argparse
import os
import re
import sys

from build_graph import Codemodel, Units
from house_report import report


def link_faults(model, forbidden, targets):
    pattern = re.compile(forbidden)
    faults = []
    for target in targets:
        if target not in model.targets:
            faults.append(f"{target}: not in the build graph")
            continue
        for piece in model.link_line(target):
            if pattern.search(piece):
                faults.append(f"{target} links {piece}")
    return faults


def read_faults(units, unit, target, library, theirs, pattern):
    """What one compile of the library read that it must not: each file a file of root includes
    itself, or when none is (a macro names it), the first file read."""
    root = units.root
    wrong = sorted(p for p in unit[2] if p != unit[1] and (p in theirs or (pattern and pattern.search(p))))
    if not wrong:
        return []
    included = {to for includes in units.edges(unit).values() for _, to in includes}
    shown = [p for p in wrong if p in included] or wrong[:1]
    faults = []
    for path in shown:
        what = f"a source of {theirs[path]}" if path in theirs else "which it must not read"
        name = os.path.relpath(path, root) if path.startswith(root + os.sep) else path
        where, through = units.said(unit, path)
        faults.append(f"{target}: {where}: {library} reads {name}{through}, {what}")
    return faults


def compile_faults(model, build, targets, owners, reads):
    """What the libraries of each program compile or read that they must not, each library named
    once (with the first program that links it)."""
    theirs = {}
    for owner in owners:
        for path in model.compiled(owner):
            theirs.setdefault(path, owner)
    root = model.source_root
    pattern = re.compile(reads) if reads else None
    units, by_source = None, {}
    faults, seen = [], set()
    for target in targets:
        if target not in model.targets:
            continue
        for library in sorted(model.reached(target) | {target}):
            if library in owners or library in seen:
                continue
            seen.add(library)
            sources = model.compiled(library)
            for path in sorted(sources):
                if path in theirs:
                    faults.append(f"{target}: {library} compiles {os.path.relpath(path, root)}, a source of "
                                  f"{theirs[path]}")
            if not sources:
                continue
            if units is None:
                units = Units(build, root)
                for unit in units.units:
                    by_source.setdefault(unit[1], []).append(unit)
            for source in sorted(sources):
                for unit in by_source.get(source, []):
                    # The object of this library (CMake names its folder after the target).
                    if f"CMakeFiles/{library}.dir/" in unit[0]:
                        faults += read_faults(units, unit, target, library, theirs, pattern)
    return sorted(set(faults), key=faults.index)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("forbidden")
    parser.add_argument("--compiles-nothing-of", default="")
    parser.add_argument("--reads-nothing-matching", default="")
    parser.add_argument("targets", nargs="*")
    args = parser.parse_intermixed_args()
    model = Codemodel(args.build)
    faults = link_faults(model, args.forbidden, args.targets)
    owners = [o for o in args.compiles_nothing_of.split(",") if o]
    if owners or args.reads_nothing_matching:
        faults += compile_faults(model, args.build, args.targets, owners, args.reads_nothing_matching)
    return report(faults, "{count} link(s) or compile(s) that must not be there",
                  f"{len(args.targets)} link programs link nothing matching {args.forbidden}" +
                  (f" and compile nothing of {', '.join(owners)}" if owners else ""))


if __name__ == "__main__":
    sys.exit(main())
