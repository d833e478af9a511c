#!/usr/bin/env python3
"""Draws the tool library's icons and the sample chain saw's picture as PNG files.

Usage: make_tool_images.py <repository root>
Writes resources/Icon/{editItem,delete,Copy,preview,Tools,update}.png and
programfolder/ChainSawLib/ChainSaw400.png. Standard library only: every pixel is sampled 4 x 4
times against a few geometric shapes and written as RGBA.
"""
import math
import os
import struct
import sys
import zlib

SUB = 4


def write_png(path, width, height, pixels):
    rows = b"".join(b"\x00" + bytes(pixels[y * width * 4:(y + 1) * width * 4]) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                  chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def capsule(ax, ay, bx, by, r):
    return lambda x, y: segment_distance(x, y, ax, ay, bx, by) <= r


def ring(cx, cy, r_in, r_out, skip=None):
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if not r_in <= d <= r_out:
            return False
        if skip:
            angle = math.degrees(math.atan2(cy - y, x - cx)) % 360
            return not skip[0] <= angle <= skip[1]
        return True
    return inside


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def frame(x0, y0, x1, y1, w):
    return lambda x, y: rect(x0, y0, x1, y1)(x, y) and not rect(x0 + w, y0 + w, x1 - w, y1 - w)(x, y)


def polygon(points):
    def inside(x, y):
        hit = False
        for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
            if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
                hit = not hit
        return hit
    return inside


def render(width, height, layers):
    pixels = [0] * (width * height * 4)
    for y in range(height):
        for x in range(width):
            out = [0.0, 0.0, 0.0, 0.0]  # premultiplied r, g, b and alpha
            for shape, colour in layers:
                cover = sum(shape(x + (i + 0.5) / SUB, y + (j + 0.5) / SUB)
                            for i in range(SUB) for j in range(SUB)) / (SUB * SUB)
                if cover:
                    alpha = cover * colour[3] / 255.0
                    out = [colour[k] * alpha + out[k] * (1 - alpha) for k in range(3)] + \
                          [alpha + out[3] * (1 - alpha)]
            i = (y * width + x) * 4
            if out[3] > 0:
                pixels[i:i + 4] = [min(255, round(out[k] / out[3])) for k in range(3)] + \
                                  [round(out[3] * 255)]
    return pixels


BLUE = (40, 110, 180, 255)
DARK = (50, 55, 65, 255)
RED = (200, 45, 45, 255)
GREEN = (40, 150, 70, 255)
ORANGE = (235, 150, 40, 255)
STEEL = (150, 160, 170, 255)
WHITE = (255, 255, 255, 255)

ICONS = {
    "editItem": [(capsule(8, 24, 23, 9, 4.2), ORANGE),
                 (polygon([(4, 28), (5.5, 21.5), (10.5, 26.5)]), DARK),
                 (capsule(21, 7, 25, 11, 4.2), RED)],
    "delete": [(capsule(8, 8, 24, 24, 3.0), RED), (capsule(24, 8, 8, 24, 3.0), RED)],
    "Copy": [(rect(4, 4, 20, 22), WHITE), (frame(4, 4, 20, 22, 2.5), BLUE),
             (rect(12, 10, 28, 28), WHITE), (frame(12, 10, 28, 28, 2.5), BLUE)],
    "preview": [(ring(13, 13, 6.5, 9.5), DARK), (capsule(20, 20, 27, 27, 3.0), DARK)],
    "Tools": [(rect(9, 3, 15, 12), STEEL), (rect(8.5, 12, 15.5, 28), DARK),
              (capsule(8.5, 16, 15.5, 13, 0.9), STEEL), (capsule(8.5, 21, 15.5, 18, 0.9), STEEL),
              (capsule(8.5, 26, 15.5, 23, 0.9), STEEL),
              (rect(21, 12, 24, 26), GREEN), (rect(15.5, 17.5, 29.5, 20.5), GREEN)],
    "update": [(ring(16, 16, 8, 11.5, skip=(60, 120)), GREEN),
               (polygon([(22, 3), (23, 12), (15, 9)]), GREEN)],
}


def chain_saw_picture():
    # A guide bar seen from the side, with its chain as a dotted outline.
    width, height = 120, 400
    bar = lambda x, y: (20 <= x <= 100 and 20 <= y <= 340) or math.hypot(x - 60, y - 340) <= 40
    inner = lambda x, y: (30 <= x <= 90 and 30 <= y <= 340) or math.hypot(x - 60, y - 340) <= 30
    rivets = lambda x, y: any(math.hypot(x - 60, y - cy) <= 5 for cy in (60, 120, 180, 240, 300))
    return width, height, [(bar, DARK), (inner, STEEL), (rivets, DARK),
                           (rect(40, 0, 80, 20), ORANGE)]


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    for name, layers in ICONS.items():
        write_png(os.path.join(root, "resources", "Icon", name + ".png"), 32, 32,
                  render(32, 32, layers))
    width, height, layers = chain_saw_picture()
    folder = os.path.join(root, "programfolder", "ChainSawLib")
    os.makedirs(folder, exist_ok=True)
    write_png(os.path.join(folder, "ChainSaw400.png"), width, height,
              render(width, height, layers))


if __name__ == "__main__":
    main()
