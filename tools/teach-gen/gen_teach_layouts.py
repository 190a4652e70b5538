#!/usr/bin/env python3
"""Generates the fourteen tutorial overlay layouts (assets/layouts/Teach*.json).

Usage:
    python3 tools/teach-gen/gen_teach_layouts.py          # writes the layouts
    python3 tools/teach-gen/gen_teach_layouts.py --check  # fails when a committed layout differs

Each tutorial step n gets a group "step<n>": the stage dimmed around the step's pass-through area
`cz_<n>` (a plain node whose own box is the area, placed exactly over the taught cells or button),
a glowing ring around the area, a hand that shows the move (a drag from the first taught cell to
the second, or a tap), the guide with a speech bubble and the step's label `lb_teach<n>`. A step
without an area dims the whole stage and the hand taps beside the bubble: the next touch anywhere
ends the tutorial. Sequences: one per step named by its aniName (the first one plays at load), each
followed by its "<aniName>_loop" that repeats the hand, and "kong", which blanks every step while
the board plays.

The board and the prop buttons are read from MainScene.json; the confirm bar's OK button is where
daoju_queren.json puts it once its entrance has played (CONFIRM_OK below). tests/Stage/
TeachLayoutsTest.cpp checks every area against the tutorial table, the stage table, the stage
scene's layout and the confirm bar. Only the standard library is used.
"""

import argparse
import json
import os
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
LAYOUTS = os.path.join(ROOT, "assets", "layouts")

DESIGN_W, DESIGN_H = 640, 1136
CELL = 80
# The confirm bar's OK button on the screen once the bar has come in: x, y, width, height.
CONFIRM_OK = (330, 48, 180, 92)
PROP_BUTTONS = ["btn_eradicate", "btn_carts", "btn_fruitbuff", "btn_magicwand", "btn_other"]

DIM_COLOR = [16, 20, 30]  # teach_dim's colour
DIM_OPACITY = 158         # teach_dim's 62 %
DIM_OPACITY_OPEN = 120    # a step without an area: the stage shows through a little more
TEXT_COLOR = [90, 50, 20]


def cells(*cs):
    return ("cells", cs)


def slot(n):
    return ("slot", n)


CONFIRM = ("confirm",)
ANYWHERE = None

# stage, layout, steps (aniName, what the step points at), in the tutorial table's order.
TUTORIALS = [
    (1, "TeachLayer", [("1", cells(52, 51)), ("2", cells(46, 47))]),
    (2, "Teachchanzi", [("2_1", slot(1)), ("2_2", cells(36)), ("2_3", CONFIRM), ("2_4", ANYWHERE)]),
    (3, "Teachgouwuche", [("3_1", slot(2)), ("3_2", cells(11)), ("3_3", CONFIRM), ("3_4", cells(45, 37))]),
    (4, "Teachjiayi", [("4_jiayi_1", slot(3)), ("4_jiayi_2", CONFIRM), ("4_jiayi_3", ANYWHERE)]),
    (5, "Teachmofabang", [("4_mo_1", slot(4)), ("4_mo_2", cells(35)), ("4_mo_3", CONFIRM), ("4_mo_4", ANYWHERE)]),
    (6, "Teachzhadan", [("5_1", cells(37, 36))]),
    (12, "Teachhua", [("12_1", cells(39, 38))]),
    (27, "Teachxiaoji", [("27_1", slot(5)), ("27_2", CONFIRM), ("27_3", ANYWHERE)]),
    (32, "Teachbingkuai", [("34_1", ANYWHERE)]),
    (58, "Teachshuichi", [("61_1", ANYWHERE)]),
    (71, "Teachzangshuiguo", [("71_1", slot(5)), ("71_2", CONFIRM), ("71_3", ANYWHERE)]),
    (74, "Teachlvdi", [("74_1", cells(29, 37))]),
    (138, "Teachzhu", [("138_1", ANYWHERE)]),
    (158, "Teachnitu", [("158_1", cells(6, 5))]),
]


# --- geometry ------------------------------------------------------------------------------------


def main_scene():
    """The board's origin and the prop buttons' rectangles on the screen, from MainScene.json."""
    with open(os.path.join(LAYOUTS, "MainScene.json"), encoding="utf-8") as f:
        doc = json.load(f)
    found = {}

    def walk(node, ox, oy):
        px, py = node.get("position", [0, 0])
        x, y = ox + px, oy + py
        outlet = node.get("outlet", "").split("@")[0]
        if outlet == "baseLayer":
            found["board"] = (x, y)
        if outlet in PROP_BUTTONS:
            w, h = node["size"]
            ax, ay = node.get("anchor", [0, 0])
            found[outlet] = (x - ax * w, y - ay * h, w, h)
        for child in node.get("children", []):
            walk(child, x, y)

    walk(doc["root"], 0, 0)
    missing = [k for k in ["board"] + PROP_BUTTONS if k not in found]
    if missing:
        sys.exit("MainScene.json lacks " + ", ".join(missing))
    return found


def cell_rect(origin, c):
    col, row_from_top = (c - 1) % 8, (c - 1) // 8
    return (origin[0] + col * CELL, origin[1] + (7 - row_from_top) * CELL, CELL, CELL)


def union(rects):
    x0 = min(r[0] for r in rects)
    y0 = min(r[1] for r in rects)
    x1 = max(r[0] + r[2] for r in rects)
    y1 = max(r[1] + r[3] for r in rects)
    return (x0, y0, x1 - x0, y1 - y0)


def centre(r):
    return (r[0] + r[2] / 2, r[1] + r[3] / 2)


def area_of(target, scene):
    if target is None:
        return None
    if target[0] == "cells":
        return union([cell_rect(scene["board"], c) for c in target[1]])
    if target[0] == "slot":
        return scene[PROP_BUTTONS[target[1] - 1]]
    return CONFIRM_OK


# --- nodes ---------------------------------------------------------------------------------------


def num(v):
    """Whole numbers as integers, so the files read cleanly."""
    return int(v) if float(v).is_integer() else round(v, 2)


def pt(p):
    return [num(p[0]), num(p[1])]


def dim(id_, x, y, w, h, opacity):
    return {"kind": "colorLayer", "id": id_, "color": DIM_COLOR, "opacity": opacity,
            "position": pt((x, y)), "size": pt((w, h))}


def dim_around(n, area):
    if area is None:
        return [dim(f"s{n}_dim", 0, 0, DESIGN_W, DESIGN_H, DIM_OPACITY_OPEN)]
    x, y, w, h = area
    bands = [("bottom", 0, 0, DESIGN_W, y), ("top", 0, y + h, DESIGN_W, DESIGN_H - y - h),
             ("left", 0, y, x, h), ("right", x + w, y, DESIGN_W - x - w, h)]
    return [dim(f"s{n}_dim_{side}", bx, by, bw, bh, DIM_OPACITY) for side, bx, by, bw, bh in bands if bw > 0 and bh > 0]


def bubble_y(area):
    if area is None:
        return 560
    x, y, w, h = area
    by = y - 120 if centre(area)[1] >= DESIGN_H / 2 else y + h + 120
    return max(190, min(1040, by))


def hand_points(target, area, scene):
    """Where the hand starts and ends: the first and last taught cell, or the tap point."""
    if target is not None and target[0] == "cells":
        first = centre(cell_rect(scene["board"], target[1][0]))
        last = centre(cell_rect(scene["board"], target[1][-1]))
        return first, last
    if area is None:
        return (480, 430), (480, 430)
    return centre(area), centre(area)


def english(stage, n):
    """The step's English text, so the file previews with its words (the game sets the player's)."""
    with open(os.path.join(ROOT, "assets", "texts", "Localizable_en.json"), encoding="utf-8") as f:
        return json.load(f).get(f"TeachStage_{stage}_{n}", "")


def step_group(stage, n, target, area, scene):
    by = bubble_y(area)
    start, _ = hand_points(target, area, scene)
    children = dim_around(n, area)
    if area is not None:
        cx, cy = centre(area)
        children.append({"kind": "scale9Sprite", "id": f"s{n}_ring", "frame": "teach_ring.png",
                         "capInsets": [32, 32, 32, 32], "size": pt((area[2] + 28, area[3] + 28)),
                         "anchor": [0.5, 0.5], "position": pt((cx, cy))})
    children += [
        {"kind": "sprite", "id": f"s{n}_tap", "frame": "teach_tap.png", "position": pt(start), "opacity": 0},
        {"kind": "sprite", "id": f"s{n}_hand", "frame": "teach_hand.png", "anchor": [0.4, 0.92],
         "position": pt(start), "opacity": 0},
        {"kind": "sprite", "id": f"s{n}_guide", "frame": "teach_guide.png", "position": [92, num(by - 36)],
         "scale": 0.72},
        {"kind": "scale9Sprite", "id": f"s{n}_bubble", "frame": "teach_bubble.png", "capInsets": [40, 40, 280, 80],
         "size": [440, 170], "anchor": [0.5, 0.5], "position": [390, num(by)],
         "children": [{"kind": "label", "id": f"s{n}_text", "outlet": f"lb_teach{n}@Label", "text": english(stage, n),
                       "position": [225, 97], "fontSize": 25, "bold": True, "align": "center",
                       "anchor": [0.5, 0.5], "dimensions": [392, 0], "color": TEXT_COLOR}]},
    ]
    return {"kind": "node", "id": f"step{n}", "visible": n == 1, "children": children}


def pass_through(n, area):
    return {"kind": "node", "id": f"cz{n}", "outlet": f"cz_{n}", "position": pt(area[:2]), "size": pt(area[2:]),
            "anchor": [0, 0]}


# --- sequences -----------------------------------------------------------------------------------


def keys(*pairs, ease=None):
    out = []
    for t, v in pairs:
        k = {"t": t, "value": v}
        if ease:
            k["ease"] = ease
        out.append(k)
    return out


def track(node, prop, ks):
    return {"node": node, "property": prop, "keys": ks}


def intro(n, count, name, seq_id):
    tracks = [track(f"step{k}", "visible", keys((0, k == n))) for k in range(1, count + 1)]
    tracks += [
        track(f"step{n}", "opacity", keys((0, 0), (0.25, 255), ease="easeOut")),
        track(f"s{n}_bubble", "scale", keys((0, 0.5), (0.3, 1), ease="backOut")),
        track(f"s{n}_hand", "opacity", keys((0, 0))),
        track(f"s{n}_tap", "opacity", keys((0, 0))),
    ]
    return {"id": seq_id, "name": name, "duration": 0.35, "next": name + "_loop", "tracks": tracks}


def loop(n, target, area, scene, name, seq_id):
    start, end = hand_points(target, area, scene)
    hand, tap = f"s{n}_hand", f"s{n}_tap"
    if start != end:
        # A drag: press on the first cell, slide onto the second, let go.
        tracks = [
            track(hand, "position", [{"t": 0, "value": pt(start)}, {"t": 0.3, "value": pt(start), "ease": "easeInOut"},
                                     {"t": 1.0, "value": pt(end)}]),
            track(hand, "opacity", keys((0, 0), (0.15, 255), (1.2, 255), (1.5, 0))),
            track(hand, "scale", keys((0, 1), (0.25, 0.88), (1.0, 0.88), (1.15, 1))),
            track(tap, "position", keys((0, pt(start)))),
            track(tap, "scale", keys((0.2, 0.35), (0.7, 1.2), ease="easeOut")),
            track(tap, "opacity", keys((0, 0), (0.2, 220), (0.7, 0))),
        ]
    else:
        # A tap: the finger presses, a ripple spreads.
        tracks = [
            track(hand, "position", keys((0, pt(start)))),
            track(hand, "opacity", keys((0, 0), (0.2, 255))),
            track(hand, "scale", [{"t": 0, "value": 1}, {"t": 0.35, "value": 1, "ease": "easeIn"},
                                  {"t": 0.5, "value": 0.84, "ease": "easeOut"}, {"t": 0.7, "value": 1}]),
            track(tap, "position", keys((0, pt(start)))),
            track(tap, "scale", keys((0.5, 0.3), (1.1, 1.3), ease="easeOut")),
            track(tap, "opacity", keys((0, 0), (0.5, 230), (1.1, 0))),
        ]
    if area is not None:
        tracks.append(track(f"s{n}_ring", "opacity", keys((0, 255), (0.8, 140), (1.6, 255), ease="sineInOut")))
    return {"id": seq_id, "name": name + "_loop", "duration": 1.6, "next": name + "_loop", "tracks": tracks}


def layout(stage, steps, scene):
    groups, areas, sequences = [], [], []
    for n, (ani, target) in enumerate(steps, start=1):
        area = area_of(target, scene)
        groups.append(step_group(stage, n, target, area, scene))
        if area is not None:
            areas.append(pass_through(n, area))
    seq_id = 0
    for n, (ani, target) in enumerate(steps, start=1):
        area = area_of(target, scene)
        sequences.append(intro(n, len(steps), ani, seq_id))
        sequences.append(loop(n, target, area, scene, ani, seq_id + 1))
        seq_id += 2
    sequences.append({"id": seq_id, "name": "kong", "duration": 0.05,
                      "tracks": [track(f"step{k}", "visible", keys((0, False))) for k in range(1, len(steps) + 1)]})
    return {"documentController": "TeachChanzi", "autoPlay": 0,
            "root": {"kind": "layer", "id": "root", "children": groups + areas}, "sequences": sequences}


def render(doc):
    return json.dumps(doc, indent=1, ensure_ascii=False) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--check", action="store_true", help="compare with the committed files instead of writing")
    args = ap.parse_args()
    scene = main_scene()
    stale = []
    for stage, name, steps in TUTORIALS:
        path = os.path.join(LAYOUTS, name + ".json")
        text = render(layout(stage, steps, scene))
        if args.check:
            try:
                with open(path, encoding="utf-8") as f:
                    if f.read() != text:
                        stale.append(name)
            except OSError:
                stale.append(name)
        else:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
    if stale:
        sys.exit("not what the generator writes: " + ", ".join(stale) + " (run tools/teach-gen/gen_teach_layouts.py)")


if __name__ == "__main__":
    main()
