#!/usr/bin/python3
"""Finds things on a screen dump (xwd, true colour) read from stdin.

  register_probe.py icons           centres "x11 y11 x12 y12" of the people and departments
                                    toolbar buttons, found by their icons' colours
  register_probe.py band RRGGBB     "x y" of a point at the left end of the topmost row band
                                    drawn in that colour (a selected grid row), "0 0" if none
"""
import os
import sys

# The dump reader of the station's probe; its own command line is not run.
_here = os.path.dirname(os.path.abspath(__file__))
_station = os.path.join(_here, "xwd_probe.py")
if not os.path.exists(_station):
    _station = os.path.join(_here, "..", "station", "xwd_probe.py")
with open(_station, encoding="utf-8") as f:
    _ns = {"__name__": "xwd_probe"}
    exec(f.read().rsplit("\nmain()", 1)[0], _ns)
read_xwd = _ns["read_xwd"]
rgb = _ns["rgb"]

PEOPLE = rgb("2e8b3e")      # the person's fill
DEPTS = rgb("7a3fb0")       # the group tree's lines
TOOLBAR_BOTTOM = 160


def clusters(rows, colour, bottom):
    """Groups of pixels of one colour in the top band, split where a gap of 8 columns opens."""
    points = [(x, y) for y, r in enumerate(rows[:bottom]) for x, p in enumerate(r) if p == colour]
    points.sort()
    groups = []
    for x, y in points:
        if groups and x - groups[-1][-1][0] <= 8:
            groups[-1].append((x, y))
        else:
            groups.append([(x, y)])
    return [(sum(p[0] for p in g) // len(g), sum(p[1] for p in g) // len(g)) for g in groups if len(g) >= 6]


def main():
    rows = read_xwd(sys.stdin.buffer.read())
    if sys.argv[1] == "icons":
        depts = clusters(rows, DEPTS, TOOLBAR_BOTTOM)
        if len(depts) != 1:
            sys.exit("departments icon not found: %r" % depts)
        dx, dy = depts[0]
        people = [c for c in clusters(rows, PEOPLE, TOOLBAR_BOTTOM) if c[0] < dx]
        if not people:
            sys.exit("people icon not found")
        px, py = max(people)
        print(px, py, dx, dy)
        return
    colour = rgb(sys.argv[2])
    for y, r in enumerate(rows):
        if r.count(colour) >= 100:
            print(r.index(colour) + 12, y + 4)
            return
    print(0, 0)


main()
