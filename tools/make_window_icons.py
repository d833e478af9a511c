#!/usr/bin/env python3
"""Draws the main window's, node tree's and node panel's icons as 32 x 32 PNG files, and the
few larger pictures the windows show.

Usage: make_window_icons.py <repository root> [name ...]
Writes resources/Icon/<name>.png for every name in ICONS and PICTURES (or only the names given),
in the same flat style and palette as the tool library's icons (make_tool_images.py, whose drawing helpers it uses).
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_tool_images import (BLUE, DARK, GREEN, ORANGE, RED, STEEL, WHITE, capsule, frame,  # noqa
                              polygon, rect, render, ring, write_png)

LIGHT = (225, 235, 245, 255)
YELLOW = (240, 200, 40, 255)


def disc(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) <= r


def union(*shapes):
    return lambda x, y: any(shape(x, y) for shape in shapes)


def minus(shape, hole):
    return lambda x, y: shape(x, y) and not hole(x, y)


def page(x0, y0, x1, y1, fold=6):
    outline = polygon([(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)])
    inner = polygon([(x0 + 2, y0 + 2), (x1 - fold - 1, y0 + 2), (x1 - 2, y0 + fold + 1),
                     (x1 - 2, y1 - 2), (x0 + 2, y1 - 2)])
    return [(outline, BLUE), (inner, WHITE), (polygon([(x1 - fold, y0), (x1 - fold, y0 + fold),
                                                       (x1, y0 + fold)]), BLUE)]


def plus(cx, cy, r, w, colour):
    return [(rect(cx - r, cy - w, cx + r, cy + w), colour),
            (rect(cx - w, cy - r, cx + w, cy + r), colour)]


def cross(cx, cy, r, w, colour):
    return [(capsule(cx - r, cy - r, cx + r, cy + r, w), colour),
            (capsule(cx - r, cy + r, cx + r, cy - r, w), colour)]


def arrow(ax, ay, bx, by, w, head, colour):
    """A shaft from a to b ending in a triangular head at b."""
    length = math.hypot(bx - ax, by - ay)
    ux, uy = (bx - ax) / length, (by - ay) / length
    px, py = -uy, ux
    base = (bx - ux * head, by - uy * head)
    tip = polygon([(bx, by), (base[0] + px * head * 0.8, base[1] + py * head * 0.8),
                   (base[0] - px * head * 0.8, base[1] - py * head * 0.8)])
    return [(capsule(ax, ay, base[0], base[1], w), colour), (tip, colour)]


def floppy():
    return [(rect(5, 5, 27, 27), BLUE), (rect(10, 5, 22, 13), LIGHT),
            (rect(18, 6.5, 20.5, 11.5), BLUE), (rect(9, 17, 23, 27), WHITE),
            (rect(11, 20, 21, 21.2), STEEL), (rect(11, 23, 21, 24.2), STEEL)]


def gear(cx, cy, r_in, r_out, teeth, colour):
    body = ring(cx, cy, r_in, r_out - 2.5)
    spokes = [capsule(cx + (r_out - 4) * math.cos(a), cy + (r_out - 4) * math.sin(a),
                      cx + (r_out - 0.5) * math.cos(a), cy + (r_out - 0.5) * math.sin(a), 2.2)
              for a in (2 * math.pi * k / teeth for k in range(teeth))]
    return [(union(body, *spokes), colour)]


def clamp(colour=DARK):
    c_shape = union(rect(6, 5, 24, 9), rect(6, 5, 10, 27), rect(6, 23, 24, 27))
    return [(c_shape, colour), (rect(19, 9, 22, 18), STEEL), (rect(16, 18, 25, 21), STEEL),
            (rect(14, 5.5, 26, 8.5), STEEL)]


def axes(origin, colours):
    ox, oy = origin
    return (arrow(ox, oy, 28, oy, 1.3, 5, colours[0]) +
            arrow(ox, oy, ox, 4, 1.3, 5, colours[1]) +
            arrow(ox, oy, ox - 5, oy + 5, 1.3, 4, colours[2]))


ICONS = {
    "new": page(6, 3, 24, 29) + plus(24, 24, 6, 1.8, GREEN),
    "open": [(polygon([(3, 8), (12, 8), (14, 11), (27, 11), (27, 26), (3, 26)]), ORANGE),
             (polygon([(7, 15), (30, 15), (26, 26), (3, 26)]), YELLOW)],
    "iso": page(5, 3, 27, 29) + [(rect(9, 11, 22, 12.6), DARK), (rect(9, 15, 19, 16.6), DARK),
                                 (rect(9, 19, 23, 20.6), DARK), (rect(9, 23, 16, 24.6), ORANGE)],
    "save": floppy(),
    "saveas": floppy() + [(capsule(18, 28, 28, 18, 2.6), ORANGE),
                          (capsule(27, 19, 29.5, 16.5, 2.6), RED)],
    "import": [(union(rect(4, 18, 7, 28), rect(4, 25, 28, 28), rect(25, 18, 28, 28)), DARK)] +
              arrow(16, 3, 16, 23, 2.4, 7, GREEN),
    "config": gear(16, 16, 4, 14, 8, STEEL) + [(disc(16, 16, 4), WHITE)],
    "clamp": clamp(),
    "color": [(disc(12, 12, 8), (220, 60, 60, 220)), (disc(20, 12, 8), (60, 170, 80, 220)),
              (disc(16, 20, 8), (50, 110, 200, 220))],
    "play": [(polygon([(9, 5), (27, 16), (9, 27)]), GREEN)],
    "communication": [(ring(16, 20, 5, 7.5, skip=(-90, 40)), BLUE),
                      (ring(16, 20, 10, 12.5, skip=(-90, 40)), BLUE),
                      (ring(16, 20, 15, 17.5, skip=(-90, 40)), BLUE), (disc(16, 20, 2.8), DARK),
                      (rect(15, 20, 17, 30), DARK)],
    "plane": [(rect(3, 5, 29, 27), DARK), (rect(5, 7, 27, 25), LIGHT),
              (rect(8, 11, 24, 12.5), STEEL), (rect(8, 16, 24, 17.5), STEEL),
              (rect(8, 21, 24, 22.5), STEEL), (disc(12, 11.7, 2.5), BLUE),
              (disc(20, 16.7, 2.5), ORANGE), (disc(15, 21.7, 2.5), GREEN)],
    "userManual": [(rect(6, 4, 26, 28), BLUE), (rect(9, 4, 26, 25), WHITE),
                   (rect(9, 25, 26, 28), LIGHT), (rect(12, 9, 23, 10.5), BLUE),
                   (rect(12, 13, 21, 14.5), STEEL), (rect(12, 17, 22, 18.5), STEEL)],
    "wizard": [(capsule(5, 27, 20, 12, 2.2), DARK), (capsule(18, 14, 21, 11, 2.2), WHITE),
               (polygon([(24, 2), (25.8, 6.5), (30.5, 7), (27, 10), (28, 14.5), (24, 12),
                         (20, 14.5), (21, 10), (17.5, 7), (22.2, 6.5)]), ORANGE)],
    "about": [(disc(16, 16, 13), BLUE), (disc(16, 9.5, 2.2), WHITE),
              (rect(14.2, 13.5, 17.8, 24), WHITE)],
    "Point": [(rect(2, 15.2, 30, 16.8), STEEL), (rect(15.2, 2, 16.8, 30), STEEL),
              (disc(16, 16, 7), RED), (disc(14, 14, 2.2), (255, 170, 170, 255))],
    "camera": [(rect(3, 9, 29, 27), DARK), (rect(10, 5, 20, 9), DARK), (ring(16, 18, 4, 7), STEEL),
               (disc(16, 18, 3), BLUE), (rect(23, 11, 27, 13), ORANGE)],
    "inVector": [(union(rect(16, 4, 28, 7), rect(25, 4, 28, 28), rect(16, 25, 28, 28)), DARK)] +
                arrow(3, 16, 21, 16, 2.2, 7, BLUE),
    "outVector": [(union(rect(4, 4, 16, 7), rect(4, 4, 7, 28), rect(4, 25, 16, 28)), DARK)] +
                 arrow(11, 16, 29, 16, 2.2, 7, BLUE),
    "optimal": [(ring(16, 19, 10, 13, skip=(200, 340)), GREEN),
                (capsule(16, 19, 23, 10, 1.6), DARK),
                (disc(16, 19, 2.8), DARK)],
    "Cam": [(capsule(4, 26, 10, 14, 1.6), ORANGE), (capsule(10, 14, 16, 24, 1.6), ORANGE),
            (capsule(16, 24, 22, 12, 1.6), ORANGE), (rect(21, 3, 27, 7), STEEL),
            (rect(22, 7, 26, 14), DARK)],
    "expand": [(frame(5, 5, 27, 27, 2), DARK)] + plus(16, 16, 7, 1.6, BLUE),
    "collapse": [(frame(5, 5, 27, 27, 2), DARK), (rect(9, 14.4, 23, 17.6), BLUE)],
    "removeClamp": clamp() + cross(24, 24, 5, 1.8, RED),
    "removeAll": [(rect(4, 14, 16, 26), STEEL), (rect(10, 6, 22, 18), DARK)] +
                 cross(24, 24, 5, 1.8, RED),
    "transform": (arrow(16, 16, 16, 3, 1.5, 5, BLUE) + arrow(16, 16, 16, 29, 1.5, 5, BLUE) +
                  arrow(16, 16, 3, 16, 1.5, 5, BLUE) + arrow(16, 16, 29, 16, 1.5, 5, BLUE)),
    "drh": axes((9, 23), (RED, GREEN, BLUE)),
    "message": [(union(rect(3, 5, 29, 22), polygon([(8, 21), (8, 29), (15, 21)])), BLUE),
                (disc(10, 13.5, 2), WHITE), (disc(16, 13.5, 2), WHITE), (disc(22, 13.5, 2), WHITE)],
    "MCS": axes((10, 22), (RED, GREEN, BLUE)) + [(ring(10, 22, 2.5, 4.2), DARK)],
    # The editor's list buttons: add and remove an entry, compute a value.
    "plus": plus(16, 16, 11, 2.4, GREEN),
    "minus": [(rect(5, 13.6, 27, 18.4), RED)],
    "function": [(capsule(19, 6, 14, 26, 1.6), DARK), (capsule(19, 6, 25, 6, 1.6), DARK),
                 (rect(11, 14.2, 21, 15.8), DARK)],
    # A travel range between two end stops, passing the right one.
    "limited": [(rect(4, 6, 7, 26), DARK), (rect(25, 6, 28, 26), RED),
                (rect(9, 14.5, 29, 17.5), GREEN), (rect(23, 14.5, 29, 17.5), RED)],
}


def intersection(*shapes):
    return lambda x, y: all(shape(x, y) for shape in shapes)


def star(cx, cy, r_out, r_in, points):
    corners = []
    for k in range(2 * points):
        r = r_out if k % 2 == 0 else r_in
        a = math.pi * k / points - math.pi / 2
        corners.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return polygon(corners)


def eye():
    outer = intersection(disc(16, 28, 17), disc(16, 4, 17))
    inner = intersection(disc(16, 28, 15), disc(16, 4, 15))
    return [(outer, DARK), (inner, WHITE), (disc(16, 16, 5.5), BLUE), (disc(16, 16, 2.3), DARK)]


def loop_arrow():
    angle = math.radians(60)
    ex, ey = 16 + 9.5 * math.cos(angle), 16 - 9.5 * math.sin(angle)
    tx, ty = -math.sin(angle), -math.cos(angle)      # along the turn, in image axes
    rx, ry = math.cos(angle), -math.sin(angle)       # outwards
    head = polygon([(ex + tx * 6, ey + ty * 6), (ex + rx * 4.5, ey + ry * 4.5),
                    (ex - rx * 4.5, ey - ry * 4.5)])
    return [(ring(16, 16, 8, 11, skip=(60, 115)), BLUE), (head, BLUE)]


# The code-line player's and the scene tool bar's icons.
ICONS.update({
    "stop": [(rect(8, 8, 24, 24), RED)],
    "pause": [(rect(8, 6, 13.5, 26), DARK), (rect(18.5, 6, 24, 26), DARK)],
    "forward": [(polygon([(6, 6), (21, 16), (6, 26)]), GREEN), (rect(22, 6, 26, 26), GREEN)],
    "backward": [(polygon([(26, 6), (11, 16), (26, 26)]), GREEN), (rect(6, 6, 10, 26), GREEN)],
    "loop": loop_arrow(),
    "collision": [(rect(3, 13, 16, 27), STEEL), (rect(16, 5, 29, 19), BLUE),
                  (star(16, 16, 9, 4, 8), RED), (star(16, 16, 4.5, 2, 8), ORANGE)],
    "visible": eye(),
})


def scissors():
    blades = [(capsule(8, 6, 22, 24, 1.8), STEEL), (capsule(24, 6, 10, 24, 1.8), STEEL)]
    return blades + [(ring(8, 25, 2.2, 4.2), RED), (ring(24, 25, 2.2, 4.2), RED),
                     (disc(16, 15, 1.6), DARK)]


def clipboard():
    return [(rect(6, 5, 26, 29), ORANGE), (rect(9, 9, 23, 26), WHITE), (rect(12, 3, 20, 8), DARK),
            (rect(11, 13, 21, 14.6), DARK), (rect(11, 17, 21, 18.6), DARK),
            (rect(11, 21, 18, 22.6), DARK)]


def s_curve():
    return [(ring(11, 11, 5, 7.5, skip=(0, 90)), GREEN), (ring(21, 21, 5, 7.5, skip=(180, 270)),
                                                         GREEN),
            (disc(4.5, 11, 2.5), BLUE), (disc(27.5, 21, 2.5), BLUE)]


def flags():
    return [(rect(5, 4, 7, 28), DARK), (polygon([(7, 4), (15, 7), (7, 10)]), GREEN),
            (rect(23, 4, 25, 28), DARK), (polygon([(25, 4), (17, 7), (25, 10)]), RED),
            (capsule(8, 22, 22, 22, 1.2), BLUE)]


def rounded_slot():
    return [(frame(4, 8, 28, 24, 2.5), DARK), (frame(9, 12, 23, 20, 2), GREEN),
            (rect(14, 15, 18, 17), GREEN)]


def warning_sign():
    return [(polygon([(16, 3), (30, 28), (2, 28)]), ORANGE),
            (polygon([(16, 7.5), (26.5, 25.5), (5.5, 25.5)]), YELLOW),
            (rect(14.8, 11, 17.2, 20), DARK), (disc(16, 23, 1.5), DARK)]


def drill_bit():
    return [(rect(13, 3, 19, 12), DARK), (polygon([(12, 12), (20, 12), (20, 25), (16, 30),
                                                   (12, 25)]), STEEL),
            (capsule(12.5, 15, 19.5, 18, 0.9), DARK), (capsule(12.5, 20, 19.5, 23, 0.9), DARK)]


def pencil():
    return [(capsule(9, 23, 24, 8, 3.2), ORANGE), (capsule(22, 10, 25.5, 6.5, 3.2), RED),
            (polygon([(5.5, 26.5), (7, 20.5), (11.5, 25)]), DARK)]


def stacked_pages():
    return (page(11, 2, 28, 22, 5) + page(7, 6, 24, 26, 5) + page(3, 10, 20, 30, 5) +
            arrow(11, 14, 11, 26, 1.6, 4.5, GREEN))


def choice_list():
    rows = []
    for i, y in enumerate((7, 16, 25)):
        rows += [(frame(4, y - 4, 12, y + 4, 1.6), DARK), (rect(15, y - 1.2, 28, y + 1.2), STEEL)]
        if i == 0:
            rows += [(capsule(6, y, 8, y + 2.2, 1.1), GREEN), (capsule(8, y + 2.2, 11.5, y - 3, 1.1),
                                                              GREEN)]
    return rows


ICONS.update({
    "Cut": scissors(),
    "paste": clipboard(),
    "export": page(3, 3, 21, 29) + arrow(14, 16, 30, 16, 1.6, 5, GREEN),
    "pathCurve": s_curve(),
    "startEnd": flags(),
    "tenon": rounded_slot(),
    "warnning": warning_sign(),
    "Drill": drill_bit(),
    "Edit": page(4, 3, 24, 29) + pencil(),
    "multiImport": stacked_pages(),
    "readItem": choice_list(),
    # The coordinate systems' icons: a work piece (a block) and a triad, each with a green plus.
    "addWorkPiece": [(polygon([(4, 12), (14, 6), (26, 10), (26, 22), (16, 28), (4, 22)]), STEEL),
                     (polygon([(4, 12), (14, 6), (26, 10), (16, 15)]), LIGHT),
                     (polygon([(16, 15), (26, 10), (26, 22), (16, 28)]), DARK)] +
                    plus(24, 24, 6, 1.8, GREEN),
    "addCoordiSystem": axes((10, 22), (RED, GREEN, BLUE)) + plus(24, 8, 6, 1.8, GREEN),
    # The fixture editor's saved message: the floppy with a green tick.
    "save_successful": floppy() + [(disc(23, 23, 8), WHITE), (capsule(18, 23, 22, 27, 1.8), GREEN),
                                   (capsule(22, 27, 28, 18, 1.8), GREEN)],
})


def stroke(points, w):
    """A line of width 2 w through the points."""
    return union(*[capsule(ax, ay, bx, by, w) if (ax, ay) != (bx, by) else disc(ax, ay, w)
                   for (ax, ay), (bx, by) in zip(points, points[1:])])


def arc_points(cx, cy, rx, ry, start, end, steps=12):
    """Points of an elliptic arc, angles in degrees counted anticlockwise on screen."""
    return [(cx + rx * math.cos(math.radians(start + (end - start) * k / steps)),
             cy - ry * math.sin(math.radians(start + (end - start) * k / steps)))
            for k in range(steps + 1)]


def letter(char, x0, y0, w=8.0, h=11.0, pen=1.1):
    """A capital A, B, C or D drawn with strokes in the box at (x0, y0)."""
    def at(u, v):
        return (x0 + u * w, y0 + v * h)
    if char == "A":
        return union(stroke([at(0, 1), at(0.5, 0), at(1, 1)], pen),
                     stroke([at(0.22, 0.62), at(0.78, 0.62)], pen))
    if char == "B":
        top = [at(0, 0), at(0.55, 0)] + arc_points(x0 + 0.55 * w, y0 + 0.24 * h, 0.3 * w,
                                                    0.24 * h, 90, -90) + [at(0, 0.48)]
        bottom = [at(0.55, 0.48)] + arc_points(x0 + 0.6 * w, y0 + 0.74 * h, 0.35 * w,
                                                0.26 * h, 90, -90) + [at(0, 1), at(0, 0)]
        return union(stroke(top, pen), stroke(bottom, pen))
    if char == "C":
        return stroke(arc_points(x0 + 0.55 * w, y0 + 0.5 * h, 0.5 * w, 0.5 * h, 45, 315, 16), pen)
    if char == "D":
        return stroke([at(0.4, 0), at(0, 0), at(0, 1), at(0.4, 1)] +
                      arc_points(x0 + 0.4 * w, y0 + 0.5 * h, 0.6 * w, 0.5 * h, -90, 90, 14), pen)
    raise ValueError(char)


def rounded_frame(x0, y0, x1, y1, r, w):
    """The outline of a rectangle with rounded corners, of width w."""
    def inside_rounded(ax0, ay0, ax1, ay1, ar):
        def test(x, y):
            cx = min(max(x, ax0 + ar), ax1 - ar)
            cy = min(max(y, ay0 + ar), ay1 - ar)
            return math.hypot(x - cx, y - cy) <= ar
        return test
    return minus(inside_rounded(x0, y0, x1, y1, r), inside_rounded(x0 + w, y0 + w, x1 - w, y1 - w,
                                                                  r - w))


def start_angle_diagram():
    """The spiral editor's start points: the rounded rectangle seen from above with the points
    A (0 degrees, the middle of the right side), B (90, top), C (180, left) and D (270,
    bottom) about its centre."""
    layers = [(rounded_frame(18, 18, 102, 62, 11, 2.4), DARK),
              (stroke([(55, 40), (65, 40)], 0.7), STEEL), (stroke([(60, 35), (60, 45)], 0.7), STEEL),
              (stroke([(60, 40), (96, 40)], 0.6), STEEL)]
    for cx, cy in ((102, 40), (60, 18), (18, 40), (60, 62)):
        layers.append((disc(cx, cy, 3.6), RED))
    for char, x0, y0 in (("A", 107, 34.5), ("B", 65, 3), ("C", 4, 34.5), ("D", 65, 66)):
        layers.append((letter(char, x0, y0), BLUE))
    return layers


# Pictures larger than an icon: name, width, height, layers.
PICTURES = [("startAngle", 120, 80, start_angle_diagram())]


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    only = sys.argv[2:]
    for name, layers in ICONS.items():
        if not only or name in only:
            write_png(os.path.join(root, "resources", "Icon", name + ".png"), 32, 32,
                      render(32, 32, layers))
    for name, width, height, layers in PICTURES:
        if not only or name in only:
            write_png(os.path.join(root, "resources", "Icon", name + ".png"), width, height,
                      render(width, height, layers))


if __name__ == "__main__":
    main()
