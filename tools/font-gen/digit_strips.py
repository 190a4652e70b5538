#!/usr/bin/env python3
"""digit_strips: draws the digit-image strips shuzi_18, shuzi_32 and shuzi_47.

    python3 tools/font-gen/digit_strips.py [assets/images]

A strip is one row of equal glyph cells; a digit label picks the cell of character c at
(c - '0') * glyph width, so the glyphs after '9' are ':', ';', '<' and '=', in that order.
What those four mean differs by strip (a "none left" plus on the prop counters, a percent sign on
the small numbers); the small strip needs all four: the slash ':' between a target's count and its
amount ("3:10" reads 3/10), the boss unit sign ';', the bean sign '<' of the exchange balance and
the clock colon '=' of the heart countdown.

Every glyph is a centre line in a 47 x 66 cell (the skeletons of font_gen.py), scaled to the
strip's cell and drawn as a shadow, a dark outline, a light body and (on the larger strips) a thin
glint. The bean sign is a filled shape instead, so it reads as a bean and not as a zero.
Edit this script, not the strips, and run it again.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from font_gen import SKELETONS  # noqa: E402  (one hand for every number in the game)

CELL_W, CELL_H = 47.0, 66.0

COLON = "M 23.5 23.59 L 23.5 23.9 M 23.5 41.64 L 23.5 41.95"
SLASH = "M 33.5 12.5 L 13.5 53.5"
# The percent sign's dots sit in the corners the slash leaves free, as round points, so they stay
# apart from the slash when the strip is drawn small.
PERCENT = "M 36 12 L 11 54 M 12 12.5 L 12 16.5 M 35 49.5 L 35 53.5"
PERCENT_WIDTH = 25.0  # x extent of PERCENT in skeleton units
PLUS = "M 23.5 20.484 L 23.5 45.988 M 10.733 33.236 L 36.267 33.236"
TIMES = "M 14.167 25.457 L 32.833 44.126 M 32.833 25.457 L 14.167 44.126"
# A kidney-shaped bean standing upright, its dent on the left.
BEAN = ("M 26 14 C 34.5 14 37.5 22.5 36.5 32.5 C 35.5 43 31 50 24 50 C 16 50 11.5 45 12.5 39.5 "
        "C 13.5 35.5 19.5 35 19.5 31.5 C 19.5 28 14 26.5 14 21.5 C 14 16.5 19 14 26 14 Z")
BEAN_GLINT = "M 27 19.5 C 31 20 32.5 24 32.3 28"
BEAN_WIDTH = 24.0  # x extent of BEAN in skeleton units

STRIPS = {
    # name: cell size, how much the skeleton is narrowed to fit the cell, colours, the glyphs after
    # '9', the glint's colour (none on the small strip)
    "shuzi_18": {"w": 18, "h": 32, "squeeze": 0.32, "line": "#5A3214", "body": "#FFFFFF", "glint": None,
                 "extras": [SLASH, PERCENT, BEAN, COLON]},
    "shuzi_32": {"w": 32, "h": 56, "squeeze": 0.60, "line": "#5A3214", "body": "#FFFFFF", "glint": "#FFFFFF",
                 "extras": [PLUS, TIMES, BEAN, COLON]},
    "shuzi_47": {"w": 47, "h": 66, "squeeze": 1.0, "line": "#7A3A00", "body": "#FFD23A", "glint": "#FFF6B0",
                 "extras": [COLON, PERCENT, BEAN, COLON]},
}


def num(v):
    text = f"{v:.2f}".rstrip("0").rstrip(".")
    return "0" if text == "-0" else text


def place(d, index, w, h, squeeze):
    """The skeleton path d moved into cell `index` of a strip with w x h cells: the height scales
    to the cell, the width is narrowed about the cell's centre line."""
    out, xy = [], []
    for tok in d.split():
        if tok.isalpha():
            out.append(tok)
            continue
        xy.append(float(tok))
        if len(xy) == 2:
            out.append(num(index * w + w / 2 + (xy[0] - CELL_W / 2) * squeeze))
            out.append(num(xy[1] * h / CELL_H))
            xy = []
    return " ".join(out)


def glyph(d, index, s, filled):
    w, h = s["w"], s["h"]
    outline, body = 0.22 * h, 0.13 * h
    if filled:
        # The bean keeps its roundness: the digits' narrowing would turn it into a comma.
        squeeze = min(1.0, (w - 0.09 * h - 2) / BEAN_WIDTH)
    elif d == PERCENT:
        # The digits' narrowing and their heavy outline would close the gaps between the slash and
        # the dots, and the sign would read as an x: it takes the cell's width and lighter strokes.
        outline, body = 0.17 * h, 0.10 * h
        squeeze = min(1.0, (w - outline - 1) / PERCENT_WIDTH)
    else:
        squeeze = s["squeeze"]
    p = place(d, index, w, h, squeeze)
    shadow = f' transform="translate(0 {num(0.035 * h)})"'
    round_ = ' stroke-linecap="round" stroke-linejoin="round"'
    glint = f' transform="translate({num(-0.0234 * h)} {num(-0.026 * h)})" opacity="0.8"'
    lines = []
    if filled:
        # The outline is the stroke that shows outside the filled body.
        ring = num(outline - body)
        for extra in (shadow, ""):
            lines.append(f'<path d="{p}" fill="{s["line"]}" stroke="{s["line"]}" stroke-width="{ring}"{round_}{extra}/>')
        lines.append(f'<path d="{p}" fill="{s["body"]}"/>')
        if s["glint"]:
            g = place(BEAN_GLINT, index, w, h, squeeze)
            lines.append(f'<path d="{g}" fill="none" stroke="{s["line"]}" stroke-width="{num(0.05 * h)}"'
                         f'{round_} opacity="0.45"/>')
        return lines
    for extra in (shadow, ""):
        lines.append(f'<path d="{p}" fill="none" stroke="{s["line"]}" stroke-width="{num(outline)}"{round_}{extra}/>')
    lines.append(f'<path d="{p}" fill="none" stroke="{s["body"]}" stroke-width="{num(body)}"{round_}/>')
    if s["glint"]:
        lines.append(f'<path d="{p}" fill="none" stroke="{s["glint"]}" stroke-width="{num(0.0455 * h)}"{round_}{glint}/>')
    return lines


def strip(s):
    paths = [SKELETONS[str(i)] for i in range(10)] + s["extras"]
    width = s["w"] * len(paths)
    lines = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{s["h"]}" '
             f'viewBox="0 0 {width} {s["h"]}">']
    for i, d in enumerate(paths):
        lines += glyph(d, i, s, d == BEAN)
    lines.append("</svg>")
    return "\n".join(lines) + "\n"


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join("assets", "images")
    for name, s in STRIPS.items():
        with open(os.path.join(folder, name + ".svg"), "w", encoding="utf-8") as f:
            f.write(strip(s))
        print(f"wrote {name}.svg: {10 + len(s['extras'])} glyphs of {s['w']} x {s['h']}")


if __name__ == "__main__":
    main()
