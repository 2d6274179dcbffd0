#!/usr/bin/env python3
"""Draws the tray program's icons and writes them as XPM files beside this script.

The picture is a memory chip seen from above at a slant: a grey body (top face and the two visible
sides), a notch at one end, and silver legs along its long sides. The busy icons colour the body red;
the disabled icons cross the picture out with a black X from corner to corner. Every icon uses the
16-colour palette and a transparent background.

Run it again after changing the drawing: python3 make-icons.py
"""

import os

# The 16-colour palette; "None" is the transparent background.
PALETTE = {
    ".": "None",
    "k": "#000000",  # black: outlines, the X
    "m": "#800000",  # maroon: sides of the red body
    "r": "#FF0000",  # red: top of the red body
    "g": "#808080",  # grey: top of the grey body
    "d": "#404040",  # not in the palette: never used (kept out below)
    "s": "#C0C0C0",  # silver: legs
    "w": "#FFFFFF",  # white: highlights
    "n": "#000080",  # navy: the notch's shadow
}
del PALETTE["d"]
BODY = {"plain": ("s", "g"), "busy": ("r", "m")}


def inside(poly, x, y):
    """Point-in-polygon test at (x, y) (even-odd rule)."""
    result = False
    j = len(poly) - 1
    for i in range(len(poly)):
        xi, yi = poly[i]
        xj, yj = poly[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            result = not result
        j = i
    return result


class Canvas:
    def __init__(self, size):
        self.size = size
        self.px = [["." for _ in range(size)] for _ in range(size)]

    def plot(self, x, y, c):
        if 0 <= x < self.size and 0 <= y < self.size:
            self.px[y][x] = c

    def polygon(self, poly, c):
        for y in range(self.size):
            for x in range(self.size):
                if inside(poly, x + 0.5, y + 0.5):
                    self.px[y][x] = c

    def line(self, x0, y0, x1, y1, c):
        """Bresenham, both end points included."""
        dx, sx = abs(x1 - x0), 1 if x0 < x1 else -1
        dy, sy = -abs(y1 - y0), 1 if y0 < y1 else -1
        err = dx + dy
        while True:
            self.plot(x0, y0, c)
            if (x0, y0) == (x1, y1):
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def flood(self, x, y, c):
        """Fills the transparent region around (x, y)."""
        todo = [(x, y)]
        while todo:
            x, y = todo.pop()
            if 0 <= x < self.size and 0 <= y < self.size and self.px[y][x] == ".":
                self.px[y][x] = c
                todo += [(x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)]

    def outline(self, poly, c):
        for i in range(len(poly)):
            x0, y0 = poly[i]
            x1, y1 = poly[(i + 1) % len(poly)]
            self.line(round(x0), round(y0), round(x1), round(y1), c)


def small_chip(kind):
    """The 16-pixel chip, drawn on whole pixels: edges at clean 2:1 and 1:1 slopes, then filled."""
    top, side = BODY[kind]
    c = Canvas(16)
    # Back legs first: they stick up behind the back edge.
    for x, y in ((3, 6), (6, 4), (9, 3)):
        c.line(x, y - 1, x, y - 2, "s")
    # Top face a-b-c-d, the body's depth of 2 below its front (d-c) and left (a-d) edges: the sides
    # as rows of pixels first, then every edge in black over them, then the top face filled.
    a, b, cc, d = (0, 7), (10, 2), (14, 6), (4, 11)
    depth = 2
    a2, cc2, d2 = (a[0], a[1] + depth), (cc[0], cc[1] + depth), (d[0], d[1] + depth)
    for k in range(1, depth):
        c.line(d[0], d[1] + k, cc[0], cc[1] + k, side)
        c.line(a[0], a[1] + k, d[0], d[1] + k, side)
    for p0, p1 in ((a, b), (b, cc), (cc, d), (d, a), (a, a2), (a2, d2), (d2, cc2), (cc2, cc), (d, d2)):
        c.line(p0[0], p0[1], p1[0], p1[1], "k")
    c.flood(7, 6, top)
    # Front legs hang from the bottom edge.
    for x in (6, 9, 12):
        y = d2[1] - (x - d2[0] + 1) // 2
        c.line(x, y + 1, x, y + 2, "s")
    c.plot(3, 7, "k")  # the notch
    return c


def chip(size, kind, crossed):
    """The chip at `size` pixels; kind "plain" or "busy"."""
    if size == 16:
        c = small_chip(kind)
    else:
        c = large_chip(size, kind)
    if crossed:
        for o in range(2):
            c.line(o, 0, size - 1, size - 1 - o, "k")
            c.line(0, o, size - 1 - o, size - 1, "k")
            c.line(size - 1 - o, 0, 0, size - 1 - o, "k")
            c.line(size - 1, o, o, size - 1, "k")
    return c


def large_chip(size, kind):
    """The chip at 32 pixels and more, from a drawing on a 32-pixel grid scaled to `size`."""
    top, side = BODY[kind]
    c = Canvas(size)
    f = size / 32.0

    def p(x, y):
        return (x * f, y * f)

    # Corners of the top face (a parallelogram whose long sides rise to the right), and the body's
    # depth below its front edges.
    a, b, cc, d = p(2, 15), p(20, 6), p(29, 11), p(11, 20)
    depth, legs, leg_len = 4 * f, 4, max(2, round(4 * f))

    # Back legs: stubs sticking out of the back long side (a-b), drawn first so the body covers
    # their roots.
    for i in range(legs):
        t = (i + 0.75) / (legs + 0.5)
        x = a[0] + (b[0] - a[0]) * t
        y = a[1] + (b[1] - a[1]) * t
        root = (round(x), round(y))
        tip = (round(x - 1.5 * f), round(y - 3 * f))
        c.line(root[0], root[1], tip[0], tip[1], "s")
        c.line(root[0] + 1, root[1], tip[0] + 1, tip[1], "k")
    # Front and left sides, then the top face over them.
    d2, cc2, a2 = (d[0], d[1] + depth), (cc[0], cc[1] + depth), (a[0], a[1] + depth)
    c.polygon([d, cc, cc2, d2], side)
    c.polygon([a, d, d2, a2], side)
    c.polygon([a, b, cc, d], top)
    # Front legs: hanging down from the front side, each a silver stroke with a dark edge.
    for i in range(legs):
        t = (i + 0.75) / (legs + 0.5)
        x = d2[0] + (cc2[0] - d2[0]) * t
        y = d2[1] + (cc2[1] - d2[1]) * t
        x0, y0 = round(x), round(y)
        c.line(x0, y0, x0, y0 + leg_len, "s")
        c.line(x0 + 1, y0, x0 + 1, y0 + leg_len, "k")
    # Outlines, the edges of the top face, and a highlight along its back edge.
    c.outline([a, b, cc, cc2, d2, a2], "k")
    c.line(round(d[0]), round(d[1]), round(cc[0]), round(cc[1]), "k")
    c.line(round(a[0]), round(a[1]), round(d[0]), round(d[1]), "k")
    c.line(round(a[0] + 2 * f), round(a[1]), round(b[0]), round(b[1] + 1.5 * f), "w")
    # The notch: a dark dent in the middle of the left short side of the top face.
    nx = round((a[0] + d[0]) / 2 + 1.5 * f)
    ny = round((a[1] + d[1]) / 2 - 0.5 * f)
    for x, y in ((nx, ny), (nx + 1, ny), (nx, ny - 1)):
        c.plot(x, y, "k")
    return c


def write_xpm(path, name, canvas):
    used = sorted({ch for row in canvas.px for ch in row})
    assert len([u for u in used if u != "."]) <= 16
    lines = ["/* XPM */", "static const char* const %s_xpm[] = {" % name,
             '"%d %d %d 1",' % (canvas.size, canvas.size, len(used))]
    lines += ['"%s c %s",' % (ch, PALETTE[ch]) for ch in used]
    rows = ['"%s"' % "".join(row) for row in canvas.px]
    lines.append(",\n".join(rows))
    lines.append("};")
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")


ICONS = [
    # (file, size, body, crossed out)
    ("IconEnabled", 32, "plain", False),
    ("IconEnabledBusy", 16, "busy", False),
    ("IconDisabled", 32, "plain", True),
    ("IconDisabledBusy", 16, "busy", True),
    ("MAINICON-16", 16, "plain", False),
    ("MAINICON-32", 32, "plain", False),
    ("MAINICON-48", 48, "plain", False),
]

# The same pictures drawn for each size a panel shows icons at (twice those on screens at scale 2), so
# that no panel has to scale one down: panel/Name-SIZE.xpm.
PANEL_SIZES = (16, 20, 22, 24, 30, 32, 40, 44, 48, 60, 64, 96)
PANEL = [("IconEnabled", "plain", False), ("IconEnabledBusy", "busy", False), ("IconDisabled", "plain", True),
         ("IconDisabledBusy", "busy", True), ("MAINICON", "plain", False)]
# The desktop's icon theme has the main icon at these sizes too: theme/MAINICON-SIZE.xpm.
THEME_SIZES = (64, 128, 256)

if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for name, size, kind, crossed in ICONS:
        write_xpm(os.path.join(here, name + ".xpm"), name.replace("-", "_"), chip(size, kind, crossed))
    for folder in ("panel", "theme"):
        os.makedirs(os.path.join(here, folder), exist_ok=True)
    for name, kind, crossed in PANEL:
        for size in PANEL_SIZES:
            write_xpm(os.path.join(here, "panel", "%s-%d.xpm" % (name, size)), "%s_%d" % (name, size),
                      chip(size, kind, crossed))
    for size in THEME_SIZES:
        write_xpm(os.path.join(here, "theme", "MAINICON-%d.xpm" % size), "MAINICON_%d" % size,
                  chip(size, "plain", False))
