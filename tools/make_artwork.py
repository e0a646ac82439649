#!/usr/bin/env python3
"""Draws resources/artwork.png: a sunrise over hills, with an open book and a quill in the
foreground. The picture is 178 x 134 pixels in 16 colours, stored as a 4-bit palette PNG.

The main window shows the picture from its top-left corner in a box of 169 x 97 pixels
and cuts off the rest, so everything that matters lies in that corner; the hidden strip
only carries the ground and the book on to the picture's edge.

Only the standard library is used, and the output is the same byte for byte on every run.

Usage: tools/make_artwork.py [OUTPUT]   (default: resources/artwork.png)
"""

import math
import struct
import sys
import zlib
from pathlib import Path

WIDTH, HEIGHT = 178, 134

PALETTE = [
    (28, 36, 92),     # 0 night blue, the top of the sky
    (70, 62, 140),    # 1 violet
    (150, 80, 150),   # 2 purple
    (226, 110, 120),  # 3 rose
    (246, 156, 84),   # 4 orange
    (252, 208, 96),   # 5 gold
    (255, 244, 190),  # 6 the sun
    (92, 120, 156),   # 7 far hills in the morning haze
    (60, 130, 84),    # 8 hill green
    (34, 88, 60),     # 9 dark green
    (150, 192, 92),   # 10 sunlit grass
    (250, 244, 226),  # 11 paper and feather
    (200, 182, 146),  # 12 paper in shade
    (122, 46, 38),    # 13 leather binding
    (26, 22, 30),     # 14 ink
    (128, 118, 130),  # 15 printed lines, the quill's shaft
]
NIGHT, VIOLET, PURPLE, ROSE, ORANGE, GOLD, SUN = range(7)
HAZE, GREEN, DARK_GREEN, GRASS, PAPER, SHADE, LEATHER, INK, GREY = range(7, 16)

# A 4 x 4 ordered dither blends neighbouring sky colours without any colour of its own.
BAYER = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]

SUN_X, SUN_Y, SUN_R = 54, 60, 15
HORIZON = 60

canvas = [[0] * WIDTH for _ in range(HEIGHT)]


def put(x, y, colour):
    if 0 <= x < WIDTH and 0 <= y < HEIGHT:
        canvas[y][x] = colour


def dithered(level, x, y):
    """A colour between two sky bands: `level` 0.0 is NIGHT, 5.0 is GOLD."""
    level = max(0.0, min(5.0, level))
    low = int(level)
    return min(low + (1 if level - low > (BAYER[y % 4][x % 4] + 0.5) / 16 else 0), GOLD)


def draw_sky():
    for y in range(HEIGHT):
        for x in range(WIDTH):
            dx, dy = x - SUN_X, y - SUN_Y
            distance = math.hypot(dx, dy)
            # The sky warms towards the horizon and glows around the sun.
            level = 5.0 * (y / HORIZON) ** 1.4 + 2.2 * math.exp(-distance / 38)
            # Soft rays: narrow wedges around the sun a little brighter than the sky.
            angle = math.atan2(dy, dx)
            if dy < 0 and distance > SUN_R + 3 and math.cos(angle * 9) > 0.82:
                level += 0.55 * math.exp(-distance / 90)
            canvas[y][x] = dithered(level, x, y)


def draw_sun():
    for y in range(SUN_Y - SUN_R - 1, SUN_Y + SUN_R + 2):
        for x in range(SUN_X - SUN_R - 1, SUN_X + SUN_R + 2):
            distance = math.hypot(x - SUN_X, y - SUN_Y)
            if distance <= SUN_R - 1.5:
                put(x, y, SUN)
            elif distance <= SUN_R:
                put(x, y, GOLD)


def draw_birds():
    # Each bird is a small "v" of two wings.
    for bx, by, span in [(100, 16, 3), (111, 22, 2), (92, 25, 2)]:
        put(bx, by, NIGHT)
        for i in range(1, span + 1):
            lift = 1 if i < span else 0
            put(bx - i, by - lift, NIGHT)
            put(bx + i, by - lift, NIGHT)


def ridge(x, base, parts):
    return base + sum(a * math.sin(x / p + phase) for a, p, phase in parts)


def draw_hills():
    for x in range(WIDTH):
        far = ridge(x, 55, [(4, 21, 0.3), (2, 7, 1.2)])
        mid = ridge(x, 67, [(5, 27, 2.1), (2, 11, 0.4)])
        near = ridge(x, 82, [(4, 33, 4.0), (1.5, 9, 2.0)])
        for y in range(HEIGHT):
            if y >= near:
                # The nearest slope darkens further from the light, with a dithered edge.
                canvas[y][x] = DARK_GREEN if (y - near) > 2 or BAYER[y % 4][x % 4] > 5 else GREEN
            elif y >= mid:
                lit = (y - mid) < 2 and x < 120
                canvas[y][x] = GRASS if lit else GREEN
            elif y >= far:
                canvas[y][x] = HAZE


def draw_path():
    # A pale path winds from the foreground over the hills towards the sun.
    for y in range(68, HEIGHT):
        centre = 40 + 10 * math.sin((y - 68) / 9) - (y - 68) * 0.35
        half = 0.5 + (y - 68) * 0.12
        for x in range(int(centre - half) - 1, int(centre + half) + 2):
            if not 0 <= x < WIDTH or canvas[y][x] not in (GREEN, DARK_GREEN, GRASS):
                continue
            inside = half - abs(x + 0.5 - centre)
            if inside > 0.8 or (inside > -0.5 and BAYER[y % 4][x % 4] > 7):
                put(x, y, GRASS)


SPINE_X, SPINE_TOP, PAGE_HEIGHT, PAGE_WIDTH = 112, 70, 21, 33


def page_edge(u):
    """How far a page's edges rise at fraction u (0 at the spine, 1 at the outer edge)."""
    return 5.5 * math.sin(math.pi * 0.5 * u) ** 0.7 - 1.0 * u ** 3


def draw_book():
    # The leather binding shows as a band below and beyond the pages.
    for side in (-1, 1):
        for step in range(PAGE_WIDTH + 4):
            u = step / PAGE_WIDTH
            x = SPINE_X + side * step
            top = SPINE_TOP - page_edge(min(u, 1.0)) + 2
            for y in range(int(top), int(top + PAGE_HEIGHT + 3) + 1):
                put(x, y, LEATHER)
    for side in (-1, 1):
        for step in range(PAGE_WIDTH + 1):
            u = step / PAGE_WIDTH
            x = SPINE_X + side * step
            top = SPINE_TOP - page_edge(u)
            bottom = top + PAGE_HEIGHT
            for y in range(int(round(top)), int(round(bottom)) + 1):
                near_spine = step < 3
                edge = y == int(round(bottom)) or step == PAGE_WIDTH
                put(x, y, SHADE if near_spine or edge else PAPER)
            # Printed lines with word gaps; a fixed pattern keeps the picture reproducible.
            if 4 <= step <= PAGE_WIDTH - 3:
                for line in range(5):
                    y = int(round(top)) + 4 + line * 3
                    if y >= int(round(bottom)) - 1:
                        continue
                    if side == 1 and line >= 3 and step > 9:
                        continue  # the right page is still being written
                    gap = (step * 7 + line * 13 + (side + 1) * 5) % 11 == 0
                    if not gap:
                        put(x, y, GREY)
    for y in range(SPINE_TOP - 1, SPINE_TOP + PAGE_HEIGHT + 2):
        put(SPINE_X, y, INK if y > SPINE_TOP + PAGE_HEIGHT - 1 else SHADE)


def draw_line(x0, y0, x1, y1, colour):
    steps = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
    for i in range(steps + 1):
        t = i / steps
        put(int(round(x0 + (x1 - x0) * t)), int(round(y0 + (y1 - y0) * t)), colour)


def draw_quill():
    nib = (124.0, 82.0)
    tip = (158.0, 18.0)
    length = math.hypot(tip[0] - nib[0], tip[1] - nib[1])
    ax, ay = (tip[0] - nib[0]) / length, (tip[1] - nib[1]) / length
    nx, ny = -ay, ax  # to the left of the shaft, looking from the nib
    # The vane: widest two thirds up, a little wider on one side, as a real feather is.
    for y in range(HEIGHT):
        for x in range(WIDTH):
            px, py = x + 0.5 - nib[0], y + 0.5 - nib[1]
            along = (px * ax + py * ay) / length
            across = px * nx + py * ny
            if not 0.28 <= along <= 1.0:
                continue
            shape = math.sin(math.pi * (along - 0.28) / 0.72) ** 0.8
            left, right = 6.5 * shape, 4.0 * shape
            if -right - 1 <= across <= left + 1:
                if across > left - 0.2 or across < -right + 0.2:
                    colour = GREY
                elif across < 0:
                    colour = SHADE
                else:
                    # Barbs: fine slanted lines across the vane.
                    colour = SHADE if int(along * length - across * 0.8) % 5 == 0 else PAPER
                put(x, y, colour)
    draw_line(nib[0], nib[1], tip[0] - ax * 2, tip[1] - ay * 2, GREY)
    draw_line(nib[0], nib[1], nib[0] + ax * 6, nib[1] + ay * 6, INK)
    # The line the quill has just written.
    draw_line(SPINE_X + 10, 81, nib[0] - 1, 81, INK)


def write_png(path):
    rows = []
    for row in canvas:
        packed = bytearray([0])  # filter type: none
        for x in range(0, WIDTH, 2):
            high = row[x]
            low = row[x + 1] if x + 1 < WIDTH else 0
            packed.append(high << 4 | low)
        rows.append(bytes(packed))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 4, 3, 0, 0, 0)  # 4-bit palette
    palette = b"".join(bytes(c) for c in PALETTE)
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"PLTE", palette)
           + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))
    Path(path).write_bytes(png)


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else (
        Path(__file__).resolve().parent.parent / "resources" / "artwork.png")
    draw_sky()
    draw_sun()
    draw_birds()
    draw_hills()
    draw_path()
    draw_book()
    draw_quill()
    write_png(out)


if __name__ == "__main__":
    main()
