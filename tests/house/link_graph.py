#!/usr/bin/python3
"""Fails, naming the program and the link, when a link program of tests/house (house_link_<library>)
links what its library must not reach, read from the build graph CMake generates (its file API,
codemodel-v2): the link line of each program as CMake wrote it, so generator expressions,
imported targets and library file paths all count as what they resolve to.

Usage: link_graph.py <build dir> <what must not be linked, a regular expression> <target>..."""
import json
import pathlib
import re
import subprocess
import sys

from house_report import report


def link_lines(build):
    reply = build / ".cmake/api/v1/reply"
    index = sorted(reply.glob("index-*.json"))
    if not index:
        # CMake answers a query it found as it started: the configure that wrote the query (the
        # first in a new build folder) left none, the next one answers it.
        subprocess.run(["cmake", str(build)], capture_output=True, check=True)
        index = sorted(reply.glob("index-*.json"))
    if not index:
        raise SystemExit(f"no CMake file API reply in {reply}")
    objects = json.loads(index[-1].read_text())["objects"]
    codemodel = next(o for o in objects if o["kind"] == "codemodel")
    model = json.loads((reply / codemodel["jsonFile"]).read_text())
    lines = {}
    for configuration in model["configurations"]:
        for target in configuration["targets"]:
            data = json.loads((reply / target["jsonFile"]).read_text())
            fragments = data.get("link", {}).get("commandFragments", [])
            lines[target["name"]] = [f["fragment"] for f in fragments if f.get("role") in ("libraries", None)]
    return lines


def faults_in(build, forbidden, targets):
    lines = link_lines(build)
    pattern = re.compile(forbidden)
    faults = []
    for target in targets:
        if target not in lines:
            faults.append(f"{target}: not in the build graph")
            continue
        for fragment in lines[target]:
            for piece in fragment.split():
                if pattern.search(piece):
                    faults.append(f"{target} links {piece}")
    return faults


def main():
    build, forbidden, targets = pathlib.Path(sys.argv[1]), sys.argv[2], sys.argv[3:]
    faults = faults_in(build, forbidden, targets)
    return report(faults, "{count} link(s) that must not be there",
                  f"{len(targets)} link programs link nothing matching {forbidden}")


if __name__ == "__main__":
    sys.exit(main())
