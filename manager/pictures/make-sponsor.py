#!/usr/bin/env python3
"""Draws the sponsor page's 125 x 125 picture (a note page with a reminder clock) and writes it as an
XPM array into manager/SponsorPicture.cpp. Run from the source tree's top: python3 manager/pictures/make-sponsor.py"""
import math
import os

W = H = 125
PALETTE = {
    " ": "None",
    "b": "#2F5D8A",  # frame
    "s": "#DCE8F4",  # sky behind the page
    "w": "#FFFFFF",  # page
    "l": "#9DB7D3",  # ruled lines
    "t": "#1F3B57",  # writing
    "y": "#F2C230",  # clock face rim
    "c": "#FFF6D5",  # clock face
    "k": "#7A5A00",  # clock hands
    "g": "#B8C9DA",  # page shadow
}

px = [[" "] * W for _ in range(H)]


def rect(x0, y0, x1, y1, c):
    for y in range(max(0, y0), min(H, y1)):
        for x in range(max(0, x0), min(W, x1)):
            px[y][x] = c


def rounded(x0, y0, x1, y1, r, c):
    for y in range(y0, y1):
        for x in range(x0, x1):
            dx = max(x0 + r - x - 0.5, 0, x - (x1 - r) + 0.5)
            dy = max(y0 + r - y - 0.5, 0, y - (y1 - r) + 0.5)
            if dx * dx + dy * dy <= r * r:
                px[y][x] = c


def disc(cx, cy, r, c):
    for y in range(H):
        for x in range(W):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                px[y][x] = c


def line(x0, y0, x1, y1, c, width=1):
    steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
    for i in range(steps + 1):
        x = x0 + (x1 - x0) * i / steps
        y = y0 + (y1 - y0) * i / steps
        for oy in range(width):
            for ox in range(width):
                xi, yi = int(round(x)) + ox, int(round(y)) + oy
                if 0 <= xi < W and 0 <= yi < H:
                    px[yi][xi] = c


# The frame and the sky.
rounded(0, 0, W, H, 14, "b")
rounded(3, 3, W - 3, H - 3, 11, "s")
# The page with its shadow, ruled lines and a few words of writing.
rect(22, 18, 92, 108, "g")
rect(18, 14, 88, 104, "w")
for y in range(30, 100, 9):
    rect(24, y, 82, y + 1, "l")
for i, (y, length) in enumerate([(26, 44), (35, 52), (44, 30), (53, 48), (62, 38), (71, 24)]):
    for x in range(26, 26 + length, 7):
        rect(x, y, x + 5, y + 2, "t")
# The reminder clock over the page's lower right corner.
disc(86, 86, 26, "y")
disc(86, 86, 21, "c")
for h in range(12):
    a = h * math.pi / 6
    line(86 + 17 * math.sin(a), 86 - 17 * math.cos(a), 86 + 19 * math.sin(a), 86 - 19 * math.cos(a), "k")
line(86, 86, 86, 71, "k", 2)
line(86, 86, 97, 92, "k", 2)
disc(86, 86, 2, "k")

out = []
out.append("// Written by manager/pictures/make-sponsor.py: the sponsor page's picture, drawn for this program.")
out.append('#include "manager/SponsorPicture.h"')
out.append("")
out.append("namespace resources {")
out.append("")
out.append("const char* const SponsorPicture[] = {")
out.append('    "%d %d %d 1",' % (W, H, len(PALETTE)))
for k, v in PALETTE.items():
    out.append('    "%s c %s",' % (k, v))
for row in px:
    out.append('    "%s",' % "".join(row))
out.append("};")
out.append("")
out.append("}  // namespace resources")
root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
with open(os.path.join(root, "manager", "SponsorPicture.cpp"), "w") as f:
    f.write("\n".join(out) + "\n")
