#!/usr/bin/env python3
"""Inked area of a greyscale PNG that Ghostscript rendered (pnggray).

usage: png_ink.py <file.png>
Prints "ink: P x0 y0 x1 y1 W H": P the per cent of pixels darker than
white, the box of those pixels (columns and rows from the top left, -1 when
nothing is inked) and the image size.  Reads 8-bit greyscale PNG only,
which is what gs's pnggray device writes.
"""
import struct
import sys
import zlib


def decode(path):
    """Width, height and the rows of pixel values of the PNG file."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG file")
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour != 0:
                sys.exit(f"{path}: not an 8-bit greyscale PNG")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    prev, out = bytearray(width), []
    for r in range(height):
        line = raw[r * (width + 1):(r + 1) * (width + 1)]
        kind, cur = line[0], bytearray(line[1:])
        for i in range(width):
            left = cur[i - 1] if i else 0
            up = prev[i]
            ul = prev[i - 1] if i else 0
            if kind == 1:
                cur[i] = (cur[i] + left) & 255
            elif kind == 2:
                cur[i] = (cur[i] + up) & 255
            elif kind == 3:
                cur[i] = (cur[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - ul
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - ul)
                pred = left if pa <= pb and pa <= pc else up if pb <= pc else ul
                cur[i] = (cur[i] + pred) & 255
        out.append(cur)
        prev = cur
    return width, height, out


def main():
    w, h, rows = decode(sys.argv[1])
    inked, box = 0, [-1, -1, -1, -1]
    for y, row in enumerate(rows):
        for x, v in enumerate(row):
            if v < 250:
                inked += 1
                if box[0] < 0:
                    box = [x, y, x, y]
                box = [min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y)]
    print(f"ink: {100.0 * inked / (w * h):.3f} {box[0]} {box[1]} {box[2]} {box[3]} {w} {h}")


if __name__ == "__main__":
    main()
