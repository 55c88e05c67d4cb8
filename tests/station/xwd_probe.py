#!/usr/bin/python3
"""Reads an X window dump (xwd) of a true-colour screen from stdin and reports colours in it.

  xwd_probe.py count RRGGBB          how many pixels have that colour
  xwd_probe.py panel RRGGBB TTGGBB   the largest run of the panel colour as a box, and how many
                                     text-colour pixels lie in the box's upper and lower halves
"""
import struct
import sys


def read_xwd(data):
    h = struct.unpack(">25I", data[:100])
    header_size, width, height = h[0], h[4], h[5]
    byte_order, bpp, bpl, ncolors = h[7], h[11], h[12], h[19]
    masks = h[14:17]
    if bpp not in (24, 32):
        sys.exit("need a 24 or 32 bits per pixel dump, got %d" % bpp)
    start = header_size + ncolors * 12
    step = bpp // 8
    order = "little" if byte_order == 0 else "big"
    shifts = [(m & -m).bit_length() - 1 for m in masks]
    rows = []
    for y in range(height):
        line = data[start + y * bpl:start + y * bpl + width * step]
        pixels = (int.from_bytes(line[x:x + step], order) for x in range(0, width * step, step))
        rows.append([tuple((p & m) >> s for m, s in zip(masks, shifts)) for p in pixels])
    return rows


def rgb(text):
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def count_fast(data, colour):
    """The pixel count of one colour, compared a channel byte at a time in C, not pixel by pixel
    in Python: a screenshot is read in a fraction of a second, so a blinking clock can be sampled
    often enough."""
    h = struct.unpack(">25I", data[:100])
    header_size, width, height = h[0], h[4], h[5]
    byte_order, bpp, bpl, ncolors = h[7], h[11], h[12], h[19]
    if bpp not in (24, 32):
        return None
    step = bpp // 8
    order = "little" if byte_order == 0 else "big"
    masks = h[14:17]
    shifts = [(m & -m).bit_length() - 1 for m in masks]
    wanted = sum(c << s for c, s in zip(colour, shifts)).to_bytes(step, order)
    used = (masks[0] | masks[1] | masks[2]).to_bytes(step, order)
    start = header_size + ncolors * 12
    pixels = b"".join(data[start + y * bpl:start + y * bpl + width * step] for y in range(height))
    hits = None
    for i in range(step):
        if used[i] == 0:
            continue
        same = pixels[i::step].translate(bytes(int(k == wanted[i]) for k in range(256)))
        bits = int.from_bytes(same, "big")
        hits = bits if hits is None else hits & bits
    return bin(hits).count("1")


def main():
    data = sys.stdin.buffer.read()
    if sys.argv[1] == "count":
        fast = count_fast(data, rgb(sys.argv[2]))
        if fast is not None:
            print(fast)
            return
    rows = read_xwd(data)
    if sys.argv[1] == "count":
        c = rgb(sys.argv[2])
        print(sum(r.count(c) for r in rows))
        return
    panel, text = rgb(sys.argv[2]), rgb(sys.argv[3])
    ys = [y for y, r in enumerate(rows) if r.count(panel) >= 100]
    if not ys:
        print("0 0 0")
        return
    xs = [x for y in ys for x, p in enumerate(rows[y]) if p == panel]
    x0, x1, y0, y1 = min(xs), max(xs), min(ys), max(ys)
    mid = (y0 + y1) // 2
    upper = sum(rows[y][x0:x1 + 1].count(text) for y in range(y0, mid))
    lower = sum(rows[y][x0:x1 + 1].count(text) for y in range(mid, y1 + 1))
    print(len(xs), upper, lower)


main()
