#!/usr/bin/env python3
"""font-gen: draws the stage-button number font and writes its BMFont description.

    python3 tools/font-gen/font_gen.py [assets/fonts]

Writes <folder>/Fruit_shu_Font.svg (the glyph page; the build cooks it to Fruit_shu_Font.png)
and <folder>/Fruit_shu_Font.fnt (BMFont text format naming that page).

Each digit is a centre line drawn three times: a dark outline stroke (also once more, lower and
faded, as a drop shadow), a white body stroke and a thin highlight up and to the left. The centre
lines are the same skeletons as the digit strips (shuzi_*), so every number in the game shares one
hand; only the colours differ (white on dark brown reads on the blue and on the red buttons).
"""
import os
import re
import sys

FACE = "Fruit_shu"
NAME = "Fruit_shu_Font"

# Skeletons in a 47 x 66 cell (x from the cell's left edge, y down), as open or closed paths.
SKELETONS = {
    "0": "M 23.5 13.01 C 10.43 13.01 10.43 50.35 23.5 50.35 C 36.57 50.35 36.57 13.01 23.5 13.01 Z",
    "1": "M 16.03 21.1 L 25.99 13.01 L 25.99 50.35",
    "2": "M 12.92 22.35 C 12.92 10.52 34.08 10.52 34.08 22.35 C 34.08 32.3 14.79 37.9 12.92 50.35 L 34.7 50.35",
    "3": "M 12.92 16.75 C 17.9 11.14 34.08 11.77 34.08 22.03 C 34.08 29.5 27.54 31.68 22.26 31.68 "
         "C 28.48 31.68 35.32 34.17 35.32 41.33 C 35.32 52.22 17.9 52.84 11.99 46.61",
    "4": "M 29.1 50.35 L 29.1 13.01 L 11.68 39.77 L 35.63 39.77",
    "5": "M 34.08 13.01 L 16.03 13.01 L 14.48 28.88 C 21.01 25.46 35.32 25.77 35.32 38.21 "
         "C 35.32 52.22 17.59 52.84 11.99 46.93",
    "6": "M 32.83 14.88 C 21.01 9.9 11.68 21.72 11.68 36.66 C 11.68 47.24 17.28 50.35 23.5 50.35 "
         "C 31.28 50.35 35.32 45.68 35.32 37.9 C 35.32 30.12 29.72 27.01 23.5 27.01 "
         "C 17.28 27.01 12.61 31.68 11.68 36.66",
    "7": "M 12.3 13.01 L 34.7 13.01 L 20.39 50.35",
    "8": "M 23.5 31.68 C 14.79 31.68 12.92 27.01 12.92 22.35 C 12.92 15.5 17.28 13.01 23.5 13.01 "
         "C 29.72 13.01 34.08 15.5 34.08 22.35 C 34.08 27.01 32.21 31.68 23.5 31.68 "
         "C 14.79 31.68 11.68 36.35 11.68 41.01 C 11.68 47.86 17.28 50.35 23.5 50.35 "
         "C 29.72 50.35 35.32 47.86 35.32 41.01 C 35.32 36.35 32.21 31.68 23.5 31.68 Z",
    "9": "M 14.17 48.48 C 25.99 53.46 35.32 41.64 35.32 26.7 C 35.32 16.12 29.72 13.01 23.5 13.01 "
         "C 15.72 13.01 11.68 17.68 11.68 25.46 C 11.68 33.24 17.28 36.35 23.5 36.35 "
         "C 29.72 36.35 34.39 31.68 35.32 26.7",
}

# Sized for the stage buttons, which draw the font at 0.4: "160" then just fits the 64-unit face.
SCALE = 1.62         # skeleton units -> font pixels
OUTLINE = 18.5       # stroke widths in font pixels
BODY = 10.8
GLINT = 3.2
SHADOW_DY = 3.6      # drop shadow offset
PAD = 2              # transparent pixels around each glyph on the page
SPACING = -5         # advance = ink width + SPACING (outlines may touch)
OUTLINE_COLOUR = "#4A2E14"
SHADOW_COLOUR = "#2B1A12"
BODY_COLOUR = "#FFFFFF"
GLINT_COLOUR = "#DDF2FF"
TOP = 13.01          # skeleton y of the digits' top and bottom
BOTTOM = 50.35


def x_extent(d):
    """Leftmost and rightmost x the centre line reaches (curves sampled, not their control points)."""
    xs, pen = [], None
    tokens = re.findall(r"[MLCZ]|-?\d+(?:\.\d+)?", d)
    i = 0
    while i < len(tokens):
        cmd = tokens[i]
        i += 1
        if cmd in "ML":
            pen = (float(tokens[i]), float(tokens[i + 1]))
            xs.append(pen[0])
            i += 2
        elif cmd == "C":
            c = [float(v) for v in tokens[i:i + 6]]
            i += 6
            for k in range(1, 33):
                t = k / 32
                u = 1 - t
                xs.append(u * u * u * pen[0] + 3 * u * u * t * c[0] + 3 * u * t * t * c[2] + t * t * t * c[4])
            pen = (c[4], c[5])
    return min(xs), max(xs)


def transform(d, dx, dy):
    """Scales a skeleton and moves it by (dx, dy) pixels; commands stay as they are."""
    out = []
    for token in re.findall(r"[MLCZ]|-?\d+(?:\.\d+)?", d):
        out.append(token)
    result, coords, is_x = [], [], True
    for token in out:
        if token in "MLCZ":
            result.append(token)
            is_x = True
            continue
        v = float(token) * SCALE + (dx if is_x else dy)
        result.append(f"{v:.2f}".rstrip("0").rstrip("."))
        is_x = not is_x
    return " ".join(result)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "assets", "fonts")
    half = OUTLINE / 2
    top = TOP * SCALE - half                       # ink top in skeleton pixels
    bottom = BOTTOM * SCALE + half + SHADOW_DY     # ink bottom, shadow included
    ink_h = bottom - top
    glyphs = []
    x = PAD
    for ch in "0123456789":
        lo, hi = x_extent(SKELETONS[ch])
        left, right = lo * SCALE - half - 1, hi * SCALE + half + 1
        w = int(round(right - left + 1))
        h = int(round(ink_h + 1))
        glyphs.append({"ch": ch, "x": x, "y": PAD, "w": w, "h": h, "dx": x - left, "dy": PAD - top})
        x += w + 2 * PAD
    page_w, page_h = x - PAD, int(round(ink_h + 1)) + 2 * PAD

    # Line metrics: the digits stand on the baseline with a little air above them.
    above = 6
    line_height = int(round(ink_h + above + 4))
    base = int(round(above + (BOTTOM - TOP) * SCALE + half))

    svg = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{page_w}" height="{page_h}" viewBox="0 0 {page_w} {page_h}">']
    for g in glyphs:
        d = transform(SKELETONS[g["ch"]], g["dx"], g["dy"])
        common = 'fill="none" stroke-linecap="round" stroke-linejoin="round"'
        svg.append(f'<g transform="translate(0 {SHADOW_DY})"><path d="{d}" {common} stroke="{SHADOW_COLOUR}" '
                   f'stroke-width="{OUTLINE}" opacity="0.45"/></g>')
        svg.append(f'<path d="{d}" {common} stroke="{OUTLINE_COLOUR}" stroke-width="{OUTLINE}"/>')
        svg.append(f'<path d="{d}" {common} stroke="{BODY_COLOUR}" stroke-width="{BODY}"/>')
        svg.append(f'<g transform="translate(-1.4 -1.6)"><path d="{d}" {common} stroke="{GLINT_COLOUR}" '
                   f'stroke-width="{GLINT}" opacity="0.9"/></g>')
    svg.append("</svg>")

    fnt = [
        f'info face="{FACE}" size={line_height} bold=1 italic=0 charset="" unicode=1 stretchH=100 smooth=1 aa=1 '
        f'padding=0,0,0,0 spacing={2 * PAD},{2 * PAD}',
        f"common lineHeight={line_height} base={base} scaleW={page_w} scaleH={page_h} pages=1 packed=0",
        f'page id=0 file="{NAME}.png"',
        f"chars count={len(glyphs) + 1}",
        f"char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance={glyphs[0]['w'] // 2} page=0 chnl=15",
    ]
    for g in glyphs:
        fnt.append(f"char id={ord(g['ch'])} x={g['x']} y={g['y']} width={g['w']} height={g['h']} "
                   f"xoffset=0 yoffset={above} xadvance={g['w'] + SPACING} page=0 chnl=15")
    with open(os.path.join(folder, NAME + ".svg"), "w") as f:
        f.write("\n".join(svg) + "\n")
    with open(os.path.join(folder, NAME + ".fnt"), "w") as f:
        f.write("\n".join(fnt) + "\n")
    print(f"wrote {NAME}.svg ({page_w} x {page_h}) and {NAME}.fnt: {len(glyphs)} digits, line {line_height}, base {base}")


if __name__ == "__main__":
    main()
