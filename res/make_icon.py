#!/usr/bin/env python3
"""Draws Skarrow's icon: a page with text lines and an arrow pointing down
into a tray, on a rounded blue square. Writes res/icons/NxN.png for the
sizes the desktop asks for (drawn on a 64-unit grid, scaled) and the same
shapes as res/icons/skarrow.svg. Standard library only; shapes are
anti-aliased by supersampling. Run it again after changing the drawing:
python3 res/make_icon.py"""

import os
import struct
import zlib

GRID = 64
SIZES = (16, 24, 32, 48, 64, 128, 256)
SS = 4  # samples per pixel along each axis


def rounded_rect(x, y, x0, y0, x1, y1, r):
    if x < x0 or x > x1 or y < y0 or y > y1:
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def in_polygon(x, y, pts):
    inside = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


BACK = (29, 95, 166)
BACK_EDGE = (18, 62, 112)
PAGE = (250, 250, 246)
LINES = (150, 165, 185)
ARROW = (244, 140, 36)
TRAY = (255, 214, 120)

PAGE_POLY = [(15, 8), (40, 8), (49, 17), (49, 44), (15, 44)]
FOLD_POLY = [(40, 8), (49, 17), (40, 17)]
ARROW_POLY = [(28, 26), (36, 26), (36, 40), (43, 40), (32, 52), (21, 40), (28, 40)]


def sample(x, y):
    """Colour (r, g, b, a) of the point x, y in icon pixels."""
    if not rounded_rect(x, y, 2, 2, 62, 62, 12):
        return None
    colour = BACK if rounded_rect(x, y, 4, 4, 60, 60, 10) else BACK_EDGE
    if in_polygon(x, y, PAGE_POLY):
        colour = PAGE
        if in_polygon(x, y, FOLD_POLY):
            colour = LINES
        for top in (20, 25, 30, 35):
            if 19 <= x <= 45 and top <= y <= top + 1.6 and not (24 <= x <= 40):
                colour = LINES
    if rounded_rect(x, y, 14, 50, 50, 57, 2) and not (18 <= x <= 46 and 50 <= y <= 53.5):
        colour = TRAY
    if in_polygon(x, y, ARROW_POLY):
        colour = ARROW
    return colour


def render(size):
    scale = GRID / size
    rows = []
    for py in range(size):
        row = bytearray([0])  # filter: none
        for px in range(size):
            acc = [0, 0, 0]
            hits = 0
            for sy in range(SS):
                for sx in range(SS):
                    c = sample((px + (sx + 0.5) / SS) * scale, (py + (sy + 0.5) / SS) * scale)
                    if c is not None:
                        hits += 1
                        for k in range(3):
                            acc[k] += c[k]
            if hits:
                row += bytes(acc[k] // hits for k in range(3))
                row.append(255 * hits // (SS * SS))
            else:
                row += b"\0\0\0\0"
        rows.append(bytes(row))
    return b"".join(rows)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(size):
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
    return data + chunk(b"IDAT", zlib.compress(render(size), 9)) + chunk(b"IEND", b"")


def hexc(c):
    return "#%02x%02x%02x" % c


def points(poly):
    return " ".join("%g,%g" % p for p in poly)


def svg():
    lines = "".join(
        '<rect x="19" y="%g" width="5" height="1.6" fill="%s"/>'
        '<rect x="40" y="%g" width="5" height="1.6" fill="%s"/>' % (t, hexc(LINES), t, hexc(LINES))
        for t in (20, 25, 30, 35))
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">\n'
        f'<rect x="2" y="2" width="60" height="60" rx="12" fill="{hexc(BACK_EDGE)}"/>'
        f'<rect x="4" y="4" width="56" height="56" rx="10" fill="{hexc(BACK)}"/>'
        f'<polygon points="{points(PAGE_POLY)}" fill="{hexc(PAGE)}"/>'
        f'<polygon points="{points(FOLD_POLY)}" fill="{hexc(LINES)}"/>' + lines +
        f'<path d="M16,50 H48 A2,2 0 0 1 50,52 V55 A2,2 0 0 1 48,57 H16 A2,2 0 0 1 14,55 V52 '
        f'A2,2 0 0 1 16,50 Z M18,50 V53.5 H46 V50 Z" fill="{hexc(TRAY)}" fill-rule="evenodd"/>'
        f'<polygon points="{points(ARROW_POLY)}" fill="{hexc(ARROW)}"/>\n</svg>\n')


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "icons")
    os.makedirs(folder, exist_ok=True)
    for size in SIZES:
        with open(os.path.join(folder, "%dx%d.png" % (size, size)), "wb") as f:
            f.write(png(size))
    with open(os.path.join(folder, "skarrow.svg"), "w") as f:
        f.write(svg())


if __name__ == "__main__":
    main()
