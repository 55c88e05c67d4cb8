#!/usr/bin/python3
"""Reads an X window dump (xwd) from stdin: the centres of the toolbar's icons, left to right.

  toolbar_probe.py TOP            icon centres "x,y" of the band TOP+4 .. TOP+40
  toolbar_probe.py TOP png FILE   also writes the top 120 rows as a PNG (for a person to look at)
"""
import struct
import sys
import zlib


def read_xwd(data):
    h = struct.unpack(">25I", data[:100])
    header_size, width, height = h[0], h[4], h[5]
    byte_order, bpp, bpl, ncolors = h[7], h[11], h[12], h[19]
    masks = h[14:17]
    start = header_size + ncolors * 12
    step = bpp // 8
    order = "little" if byte_order == 0 else "big"
    shifts = [(m & -m).bit_length() - 1 for m in masks]

    def row(y):
        line = data[start + y * bpl:start + y * bpl + width * step]
        return [tuple((int.from_bytes(line[x:x + step], order) & m) >> s for m, s in zip(masks, shifts))
                for x in range(0, width * step, step)]
    return width, height, row


def main():
    width, height, row = read_xwd(sys.stdin.buffer.read())
    top = int(sys.argv[1])
    band = [row(y) for y in range(top + 4, top + 40)]
    if len(sys.argv) > 3 and sys.argv[2] == "png":
        rows = [row(y) for y in range(0, 120)]
        raw = b"".join(b"\0" + bytes(c for p in r for c in p) for r in rows)
        def chunk(t, d):
            return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
        with open(sys.argv[3], "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, 120, 8, 2, 0, 0, 0))
                    + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
    counts = {}
    for p in band[0]:
        counts[p] = counts.get(p, 0) + 1
    background = max(counts, key=counts.get)  # the toolbar's own colour
    # A column belongs to an icon when a good part of it differs from the background.
    inked = [sum(1 for r in band if sum(abs(a - b) for a, b in zip(r[x], background)) > 60) >= 6
             for x in range(width)]
    runs, x = [], 0
    while x < width:
        if inked[x]:
            s = x
            while x < width and (inked[x] or any(inked[x:x + 4])):
                x += 1
            runs.append((s, x))
        x += 1
    print(" ".join("%d,%d" % ((s + e) // 2, top + 22) for s, e in runs if e - s >= 12))


main()
