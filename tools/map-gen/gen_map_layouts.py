#!/usr/bin/env python3
"""Writes the layouts of the title, the world map and the screens between the map and a stage.

Usage:
    python3 tools/map-gen/gen_map_layouts.py           # writes assets/layouts/<name>.json
    python3 tools/map-gen/gen_map_layouts.py --check   # fails when a committed file differs
    python3 tools/map-gen/gen_map_layouts.py --path    # the 160 button places, one "id x y" a line

The stage buttons stand on the road that the map's backdrop pieces draw (assets/images/map_bg_1..4,
ten pieces stacked from the bottom, 1136 units each). The road's centre line is read from those
SVGs, so a redrawn road moves the buttons with it. Buttons go up the road from stage 1 at the
bottom, each placed at the first point of the road whose button rectangle clears every earlier
button's, with the gap chosen as wide as still lets all 160 fit between the bottom margin and the
top margin: no two buttons' rectangles overlap (a tap can only ever reach one) and every button
can be scrolled into view below the map's top bar.

Only the standard library is used.
"""

import argparse
import json
import math
import os
import re
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
LAYOUTS = os.path.join(ROOT, "assets", "layouts")
IMAGES = os.path.join(ROOT, "assets", "images")

W, H = 640, 1136
MAP_HEIGHT = 11360
PIECES = 10
STAGES = 160
# The stage button's frame (biao_*.png) and so its touch rectangle.
BUTTON = 86
# Room kept free at the map's bottom and top (the top bar covers about 90 units of the window).
BOTTOM_MARGIN = 140
TOP_MARGIN = 190
# Buttons keep this far from the map's left and right edges (the side bar's entries live there).
SIDE_MARGIN = 110

SHADE = [20, 12, 4]
# A dialog takes every touch at -10; its buttons that code does not reach by name (every "tBtn_"
# outlet gets -11 from the dialog) carry -11 themselves, so they are served first.
DIALOG_BUTTON = -11
INK = [90, 50, 20]


# --- the road ---------------------------------------------------------------------------------

def road_of_piece(index):
    """The cubic segments of the road on backdrop piece `index` (1..4), in the SVG's units."""
    text = open(os.path.join(IMAGES, "map_bg_%d.svg" % index)).read()
    paths = re.findall(r'<path d="(M[^"]*)"[^>]*stroke-width="60"', text)
    if not paths:
        raise SystemExit("map_bg_%d.svg: no road (a path with stroke-width 60)" % index)
    numbers = [float(v) for v in re.findall(r"-?[0-9.]+", paths[0])]
    start, rest = tuple(numbers[:2]), numbers[2:]
    if len(rest) % 6:
        raise SystemExit("map_bg_%d.svg: the road is not made of cubic segments" % index)
    segments = []
    for i in range(0, len(rest), 6):
        end = (rest[i + 4], rest[i + 5])
        segments.append((start, (rest[i], rest[i + 1]), (rest[i + 2], rest[i + 3]), end))
        start = end
    return segments


def cubic(p, t):
    a, b, c, d = p
    u = 1 - t
    return (u ** 3 * a[0] + 3 * u * u * t * b[0] + 3 * u * t * t * c[0] + t ** 3 * d[0],
            u ** 3 * a[1] + 3 * u * u * t * b[1] + 3 * u * t * t * c[1] + t ** 3 * d[1])


def road_points(step=400):
    """Points along the whole road in map units (y up from the map's bottom), bottom to top."""
    points = []
    for k in range(PIECES):
        piece = k % 4 + 1
        for seg in road_of_piece(piece):
            for i in range(step):
                x, y_svg = cubic(seg, i / step)
                y = k * H + (H - y_svg)
                if k * H <= y < (k + 1) * H:
                    points.append((round(x, 1), round(y, 1)))
    points.sort(key=lambda p: p[1])
    return points


def place(points, gap):
    placed = []
    for x, y in points:
        if y < BOTTOM_MARGIN or y > MAP_HEIGHT - TOP_MARGIN:
            continue
        if all(max(abs(x - px), abs(y - py)) >= gap for px, py in placed):
            placed.append((x, y))
    return placed


def button_places():
    points = road_points()
    for x, _ in points:
        if not SIDE_MARGIN <= x <= W - SIDE_MARGIN:
            raise SystemExit("the road leaves the room kept for buttons at x = %.1f" % x)
    low, high = float(BUTTON), float(BUTTON) * 2
    if len(place(points, low)) < STAGES:
        raise SystemExit("the road holds fewer than %d buttons of %d units" % (STAGES, BUTTON))
    for _ in range(40):
        mid = (low + high) / 2
        if len(place(points, mid)) >= STAGES:
            low = mid
        else:
            high = mid
    return [(int(round(x)), int(round(y))) for x, y in place(points, low)[:STAGES]], low


# --- node helpers -----------------------------------------------------------------------------

def node(id_, pos=None, children=None, **kw):
    n = {"kind": kw.pop("kind", "node"), "id": id_}
    if pos is not None:
        n["position"] = list(pos)
    n.update(kw)
    if children:
        n["children"] = children
    return n


def sprite(id_, frame, pos, **kw):
    return node(id_, pos, kind="sprite", frame=frame, **kw)


def image(id_, file, pos, **kw):
    return node(id_, pos, kind="sprite", image=file, **kw)


def nine(id_, frame, caps, size, pos, **kw):
    return node(id_, pos, kind="scale9Sprite", frame=frame, capInsets=caps, size=list(size),
                anchor=[0.5, 0.5], **kw)


def label(id_, outlet, pos, text="", size=32, anchor=(0.5, 0.5), color=(255, 255, 255), **kw):
    return node(id_, pos, kind="label", text=text, fontSize=size, bold=True, align="center",
                anchor=list(anchor), color=list(color), outline={"color": INK, "thickness": 2},
                outlet=outlet, **kw)


def button(id_, pos, size, callback, normal=None, caps=None, disabled=None, outlet=None,
           target="owner", children=None, **kw):
    b = {"kind": "button", "id": id_}
    if outlet:
        b["outlet"] = outlet
    if normal:
        b["normal"] = normal
    if disabled:
        b["disabled"] = disabled
    if caps:
        b["capInsets"] = caps
    b.update({"size": list(size), "anchor": [0.5, 0.5], "position": list(pos)})
    cb = {"name": callback, "event": "touchUpInside"}
    if target != "owner":
        cb["target"] = target
    b["callbacks"] = [cb]
    b.update(kw)
    if children:
        b["children"] = children
    return b


def key(t, value, ease=None, rate=None):
    k = {"t": t, "value": value}
    if ease:
        k["ease"] = ease
    if rate:
        k["rate"] = rate
    return k


def track(node_id, prop, *keys):
    return {"node": node_id, "property": prop, "keys": list(keys)}


def doc(controller, root, sequences=(), auto_play=None):
    d = {"documentController": controller}
    if auto_play is not None:
        d["autoPlay"] = auto_play
    d["root"] = root
    if sequences:
        d["sequences"] = list(sequences)
    return d


def screen(children, size=(W, H)):
    return {"kind": "layer", "id": "root", "size": list(size), "children": children}


def shade(opacity=150):
    return node("shade", None, kind="colorLayer", color=SHADE, opacity=opacity)


def panel_pop(duration=0.35, name="show"):
    """The panel comes up from small while the shade darkens."""
    return {"id": 0, "name": name, "duration": duration, "tracks": [
        track("panel", "scale", key(0, 0.3, "backOut"), key(duration, 1)),
        track("panel", "opacity", key(0, 0, "easeOut"), key(0.2, 255)),
        track("shade", "opacity", key(0, 0), key(0.25, 150)),
    ]}


# --- the title --------------------------------------------------------------------------------

def title():
    root = screen([
        image("bg", "title_bg.png", (320, 568)),
        image("logo", "title_logo.png", (320, 846)),
        # The layout's own play button does nothing: the title tests touches on sp_btnplay itself.
        button("playButton", (320, 300), (280, 128), "onClickPlayGame"),
        sprite("play", "title_play.png", (320, 300), outlet="sp_btnplay@Sprite"),
    ])
    pulse = {"id": 0, "name": "rudong", "duration": 2.0, "next": "rudong", "tracks": [
        track("play", "scale", key(0, 1.0, "sineInOut"), key(0.5, 1.07, "sineInOut"), key(1.0, 1.0)),
        track("logo", "position", key(0, [320, 846], "sineInOut"), key(1.0, [320, 858], "sineInOut"),
              key(2.0, [320, 846])),
    ], "callbacks": [{"t": 2.0, "value": "2:rudongCallBack"}]}
    return doc("GameStartLayer", root, [pulse], auto_play=0)


# --- the world map ----------------------------------------------------------------------------

PLANK_CAPS = [26, 20, 148, 24]


def balance_button(id_, x, width, callback, icon, outlet, anchor=(1, 0.5)):
    h = 60
    return button(id_, (x, 1090), (width, h), callback, normal="hud_plank.png", caps=PLANK_CAPS, children=[
        sprite(id_ + "Icon", icon, (24, h / 2 + 2)),
        label(id_ + "Number", outlet, (width - 40, h / 2), text="0", size=24, anchor=anchor),
        sprite(id_ + "Plus", "btn_plus.png", (width - 16, h / 2), scale=0.46),
    ])


def side_entry(id_, outlet, frame, y, callback):
    return sprite(id_, frame, (54, y), outlet=outlet, children=[
        button(id_ + "Button", (36, 36), (72, 72), callback),
    ])


def world_map():
    hearts = button("heartsButton", (532, 1090), (176, 60), "onHeartClick", normal="hud_plank.png",
                    caps=PLANK_CAPS, children=[
                        sprite("heartIcon", "icon_heart.png", (28, 32), scale=1.3),
                        label("heartsNumber", "lb_hearts@Label", (28, 33), text="5", size=22),
                        label("heartsTime", "lb_time@Label", (100, 30), text="00=00", size=22),
                        sprite("heartsPlus", "btn_plus.png", (160, 30), scale=0.46),
                    ])
    root = screen([
        node("scrollView", (0, 0), kind="scrollView", size=[W, H], anchor=[0, 0], outlet="scrollView"),
        node("topBar", (0, 0), children=[
            balance_button("beansButton", 108, 196, "onBeansClick", "jinbi.png", "lb_beans@Label"),
            balance_button("diamondButton", 318, 196, "onGoldClick", "icon_diamond.png", "lb_diamon@Label"),
            hearts,
        ]),
        node("sideBar", (0, 0), children=[
            side_entry("login", "sp_login@Sprite", "icon_login.png", 960, "OnTaskWeekClick"),
            side_entry("task", "sp_task@Sprite", "icon_task.png", 860, "OnTaskDailyClick"),
            side_entry("gems", "sp_gems@Sprite", "icon_free_gems.png", 760, "onFreeGemsClick"),
        ]),
    ])
    come = {"id": 0, "name": "chuxian", "duration": 0.4, "tracks": [
        track("topBar", "position", key(0, [0, 170], "backOut"), key(0.4, [0, 0])),
        track("sideBar", "position", key(0, [-140, 0], "backOut"), key(0.4, [0, 0])),
    ]}
    go = {"id": 1, "name": "xiaoshi", "duration": 0.3, "tracks": [
        track("topBar", "position", key(0, [0, 0], "easeIn"), key(0.3, [0, 170])),
        track("sideBar", "position", key(0, [0, 0], "easeIn"), key(0.3, [-140, 0])),
    ]}
    return doc("Map", root, [come, go])


def map_scroll_layer(places):
    backdrop = [image("bg%d" % (k + 1), "map_bg_%d.png" % (k % 4 + 1), (W / 2, H / 2 + k * H))
                for k in range(PIECES)]
    markers = [node("place%d" % (i + 1), (x, y), tag=i + 1) for i, (x, y) in enumerate(places)]
    root = {"kind": "layer", "id": "root", "size": [W, MAP_HEIGHT], "children": backdrop + [
        node("buttonBase", (0, 0), size=[W, MAP_HEIGHT], outlet="buttonBaseLayer@Node", children=markers),
    ]}
    return doc("MapScrollLayer", root)


def star_badge(count):
    if count == 3:
        stars = [sprite("star1", "map_star_on.png", (-19, 12), outlet="sp_star1@Sprite", scale=0.82, rotation=-16),
                 sprite("star2", "map_star_on.png", (0, 19), outlet="sp_star2@Sprite", scale=0.95),
                 sprite("star3", "map_star_on.png", (19, 12), outlet="sp_star3@Sprite", scale=0.82, rotation=16)]
    else:
        stars = [sprite("star1", "map_star_on.png", (-11, 16), scale=0.88, rotation=-10),
                 sprite("star2", "map_star_on.png", (11, 16), scale=0.88, rotation=10)]
    pop = {"id": 0, "name": "pop", "duration": 0.3, "tracks": [
        track("root", "scale", key(0, 0.2, "backOut"), key(0.3, 1.0))]}
    return doc("ButtonStarLayer", node("root", None, children=stars), [pop], auto_play=0)


def button_head():
    root = node("root", None, children=[
        node("shadow", (0, 30), kind="sprite", frame="map_path_stone.png", scale=[0.9, 0.6], opacity=120),
        sprite("pin", "map_head.png", (0, 28), anchor=[0.5, 0], scale=0.72),
    ])
    drop = {"id": 0, "name": "luoxia", "duration": 0.45, "tracks": [
        track("pin", "position", key(0, [0, 64], "bounceOut"), key(0.45, [0, 28]))]}
    return doc("ButtonHead", root, [drop], auto_play=0)


def button_flash():
    root = node("root", None, children=[sprite("ring", "map_flash.png", (0, 0), scale=0.78)])
    flash = {"id": 0, "name": "flash", "duration": 1.0, "tracks": [
        track("ring", "scale", key(0, 0.35, "backOut"), key(0.45, 0.95, "easeInOut"), key(1.0, 0.78)),
        track("ring", "opacity", key(0, 0, "easeOut"), key(0.2, 255, "easeInOut"), key(1.0, 170)),
    ]}
    return doc("ButtonFlash", root, [flash], auto_play=0)


# --- the stage-start popup, the boss chooser, the intro banner ----------------------------------

PANEL_CAPS = [32, 32, 64, 64]
PAPER_CAPS = [24, 24, 48, 48]
BTN_CAPS = [24, 24, 92, 16]


def popup_frame(ribbon):
    return [
        nine("wood", "panel_wood.png", PANEL_CAPS, (560, 700), (0, -10)),
        sprite("ribbon", ribbon, (0, 330), scale=[1.05, 1.0]),
        label("title", "lb_title@Label", (-32, 342), size=40, anchor=(0, 0.5)),
        sprite("starSlot1", "star_empty.png", (-84, 236)),
        sprite("starSlot2", "star_empty.png", (0, 256), scale=1.2),
        sprite("starSlot3", "star_empty.png", (84, 236)),
        sprite("gainStar1", "star_full.png", (-84, 236), outlet="sp_gainStar1@Sprite", visible=False, z=1),
        sprite("gainStar2", "star_full.png", (0, 256), outlet="sp_gainStar2@Sprite", visible=False, z=1, scale=1.2),
        sprite("gainStar3", "star_full.png", (84, 236), outlet="sp_gainStar3@Sprite", visible=False, z=1),
        button("close", (244, 316), (72, 72), "onCloseClick", normal="btn_close.png", priority=DIALOG_BUTTON),
    ]


def popup_slots():
    nodes = []
    for i, x, icon, callback in ((1, -150, "dj_jia5.png", "onFiveBuyClick"),
                                 (2, 0, "dj_zhanzi.png", "onSpadeBuyClick"),
                                 (3, 150, "dj_zhadan.png", "onBoomBuyClick")):
        nodes.append(button("item%d" % i, (x, -74), (110, 110), callback, normal="prop_slot.png",
                            disabled="prop_slot_dark.png", outlet="tBtn_item%d@Button" % i,
                            children=[sprite("itemIcon%d" % i, icon, (55, 57), scale=0.88)]))
        nodes.append(sprite("lock%d" % i, "dj_suo.png", (x, -74), outlet="sp_lock%d@Sprite" % i, scale=0.72, z=2))
        nodes.append(label("count%d" % i, "lb_count%d@Label" % i, (x + 44, -122), z=3))
    nodes.append(button("play", (0, -240), (300, 100), "onPlayClick", normal="btn_green.png", caps=BTN_CAPS,
                        priority=DIALOG_BUTTON, children=[sprite("playIcon", "btn_play.png", (150, 53))]))
    return nodes


def mission_start(boss):
    if boss:
        middle = [
            nine("paper", "panel_paper.png", PAPER_CAPS, (470, 170), (0, 106)),
            sprite("boar", "boar_1.png", (0, 110), scale=0.72),
        ]
    else:
        middle = [
            nine("paper", "panel_paper.png", PAPER_CAPS, (470, 150), (0, 112)),
            node("targets", (0, 112), size=[440, 120], anchor=[0.5, 0.5], outlet="missionspLayer@Node"),
        ]
    ribbon = "ribbon_red.png" if boss else "ribbon_green.png"
    root = screen([shade(), node("panel", (320, 600), children=popup_frame(ribbon) + middle + popup_slots())])
    return doc("MissionStartLayer", root, [panel_pop()], auto_play=0)


def boss_beans():
    def option(id_, y, callback, normal, bonus, outlet=None, price=None):
        children = [node(id_ + "Bonus", (70, 50), kind="digitLabel", strip="shuzi_32.png", itemSize=[32, 56],
                         text=":%d" % bonus if bonus else "0", anchor=[0.5, 0.5], scale=0.8)]
        if price:
            children += [sprite(id_ + "Bean", "jinbi.png", (236, 50)),
                         label(id_ + "Price", price, (264, 48), text="0", size=32, anchor=(0, 0.5))]
        else:
            children += [sprite(id_ + "Go", "btn_play.png", (300, 50), scale=0.8)]
        extra = {} if outlet else {"priority": DIALOG_BUTTON}
        return button(id_, (0, y), (380, 96), callback, normal=normal, caps=BTN_CAPS, disabled="btn_grey.png",
                      outlet=outlet, children=children, **extra)
    root = screen([shade(), node("panel", (320, 600), children=[
        nine("wood", "panel_wood.png", PANEL_CAPS, (540, 660), (0, -10)),
        sprite("ribbon", "ribbon_red.png", (0, 300), scale=[1.05, 1.0]),
        label("title", "lb_title@Label", (-32, 312), size=40, anchor=(0, 0.5)),
        sprite("boar", "boar_1.png", (0, 176), scale=0.55),
        option("free", 40, "onFreeClick", "btn_blue.png", 0),
        option("x1", -80, "onAdd1Click", "btn_orange.png", 1, "tBtn_x1@Button", "lb_spend1@Label"),
        option("x2", -200, "onAdd2Click", "btn_orange.png", 2, "tBtn_x2@Button", "lb_spend2@Label"),
        button("close", (232, 288), (72, 72), "onCloseClick", normal="btn_close.png", priority=DIALOG_BUTTON),
    ])])
    return doc("BossBeans", root, [panel_pop()], auto_play=0)


def intro_banner():
    root = screen([shade(0), node("banner", (-360, 620), children=[
        # A strip as wide as the screen: the icon row's rule spreads four targets wider than the
        # box it is given, and they must still stand on the paper.
        nine("paper", "panel_paper.png", PAPER_CAPS, (640, 250), (0, -44)),
        sprite("ribbon", "ribbon_green.png", (0, 96), scale=[1.35, 1.1]),
        label("collect", "lb_collect@Label", (0, 108), size=34),
        node("targets", (0, -54), size=[500, 170], anchor=[0.5, 0.5], outlet="missionspLayer@Node"),
    ])])
    show = {"id": 0, "name": "show", "duration": 2.6, "tracks": [
        track("banner", "position", key(0, [-360, 620], "backOut"), key(0.45, [320, 620]),
              key(2.15, [320, 620], "easeIn"), key(2.6, [1000, 620])),
        track("shade", "opacity", key(0, 0), key(0.3, 110), key(2.2, 110), key(2.6, 0)),
    ], "callbacks": [{"t": 2.6, "value": "2:callBack"}]}
    return doc("MissionStartShowLayer", root, [show], auto_play=0)


def target_list():
    root = screen([shade(0), node("panel", (320, 600), children=[
        nine("paper", "panel_paper.png", PAPER_CAPS, (500, 200), (0, 0)),
        node("targets", (0, 0), size=[460, 140], anchor=[0.5, 0.5], outlet="missionspLayer@Node"),
    ])])
    show = {"id": 0, "name": "show", "duration": 1.8, "tracks": [
        track("panel", "scale", key(0, 0.3, "backOut"), key(0.3, 1.0), key(1.5, 1.0, "easeIn"), key(1.8, 0.2)),
        track("shade", "opacity", key(0, 0), key(0.3, 110), key(1.5, 110), key(1.8, 0)),
    ], "callbacks": [{"t": 1.8, "value": "2:onShowEnd"}]}
    return doc("MissionFrituList", root, [show], auto_play=0)


def club_show():
    root = screen([shade(), node("panel", (320, 600), children=[
        nine("wood", "panel_wood.png", PANEL_CAPS, (520, 480), (0, 0)),
        sprite("ribbon", "ribbon_green.png", (0, 230)),
        label("title", "lb_title@Label", (-32, 242), size=40, anchor=(0, 0.5)),
        sprite("basket", "win_basket.png", (0, 60)),
        button("play", (0, -150), (300, 100), "onPlayClick", normal="btn_green.png", caps=BTN_CAPS,
               outlet="tBtn_play@Button", children=[sprite("playIcon", "btn_play.png", (150, 53))]),
        button("close", (220, 216), (72, 72), "onCloseClick", normal="btn_close.png", outlet="tBtn_close@Button"),
    ])])
    return doc("ClubShowLayer", root, [panel_pop()], auto_play=0)


def collection_stage():
    return doc("CollectionStageLayer", screen([image("bg", "stage_bg.png", (320, 568))]))


# --- main -------------------------------------------------------------------------------------

def layouts():
    places, _ = button_places()
    return {
        "zjm2": title(),
        "ditu": world_map(),
        "mapScrollLayer1": map_scroll_layer(places),
        "ButtonStar2": star_badge(2),
        "ButtonStar3": star_badge(3),
        "ButtonHead": button_head(),
        "ButtonFlash": button_flash(),
        "MissionStartClassic": mission_start(False),
        "MissionStartBoss": mission_start(True),
        "BossBeans": boss_beans(),
        "MissionStartShowLayer": intro_banner(),
        "MissionFrituList": target_list(),
        "ClubShowLayer": club_show(),
        "shouji_2": collection_stage(),
    }


def render(d):
    return json.dumps(d, indent=1, ensure_ascii=False) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--check", action="store_true", help="compare with the committed files instead of writing")
    ap.add_argument("--path", action="store_true", help="print the button places and the gap between them")
    args = ap.parse_args()
    if args.path:
        places, gap = button_places()
        print("# gap %.1f" % gap)
        for i, (x, y) in enumerate(places):
            print(i + 1, x, y)
        return 0
    return write_layouts(layouts(), args.check, "tools/map-gen/gen_map_layouts.py")


def write_layouts(docs, check, script):
    """Writes each layout to assets/layouts/<name>.json, or with `check` only compares: 1 (naming
    the stale ones) when a committed file differs."""
    stale = []
    for name, d in docs.items():
        path = os.path.join(LAYOUTS, name + ".json")
        text = render(d)
        if check:
            try:
                same = open(path, encoding="utf-8").read() == text
            except OSError:
                same = False
            if not same:
                stale.append(name)
        else:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
    if stale:
        print("stale layouts (run %s): %s" % (script, ", ".join(stale)), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
