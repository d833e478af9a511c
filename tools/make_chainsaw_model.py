#!/usr/bin/env python3
"""Writes the sample chain saw's model: a guide bar as a binary STL file.

Usage: make_chainsaw_model.py <output.stl>
The bar hangs from its holder at z = 0 down the tool axis to z = -360, 80 wide (x) and 8 thick
(y), its far end a half circle. Coordinates in millimetres, in the tool's own frame.
"""
import math
import struct
import sys

HALF_WIDTH = 40.0
HALF_THICKNESS = 4.0
STRAIGHT = 320.0  # from the holder to the centre of the rounded end
END_STEPS = 16


def outline():
    """The bar's outline in the x-z plane, counter-clockwise seen from +y."""
    points = [(-HALF_WIDTH, 0.0)]
    for k in range(END_STEPS + 1):
        angle = math.pi + math.pi * k / END_STEPS
        points.append((HALF_WIDTH * math.cos(angle), -STRAIGHT + HALF_WIDTH * math.sin(angle)))
    points.append((HALF_WIDTH, 0.0))
    return points


def normal(a, b, c):
    u = [b[i] - a[i] for i in range(3)]
    v = [c[i] - a[i] for i in range(3)]
    n = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
    length = math.sqrt(sum(x * x for x in n)) or 1.0
    return tuple(x / length for x in n)


def triangles():
    ring = outline()
    front = [(x, -HALF_THICKNESS, z) for x, z in ring]
    back = [(x, HALF_THICKNESS, z) for x, z in ring]
    result = []
    # The outline is convex: a fan from its first point closes each face.
    for i in range(1, len(ring) - 1):
        result.append((front[0], front[i], front[i + 1]))
        result.append((back[0], back[i + 1], back[i]))
    for i in range(len(ring)):
        j = (i + 1) % len(ring)
        result.append((front[i], back[i], back[j]))
        result.append((front[i], back[j], front[j]))
    return result


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "ChainSaw400.stl"
    faces = triangles()
    with open(path, "wb") as out:
        out.write(b"Corvanta sample chain saw guide bar".ljust(80, b" "))
        out.write(struct.pack("<I", len(faces)))
        for a, b, c in faces:
            out.write(struct.pack("<3f", *normal(a, b, c)))
            for vertex in (a, b, c):
                out.write(struct.pack("<3f", *vertex))
            out.write(struct.pack("<H", 0))


if __name__ == "__main__":
    main()
