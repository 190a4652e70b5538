#!/usr/bin/env python3
"""Writes the layouts of the world map's task, login-reward and exchange dialogs and the offer-wall
reward tip.

Usage:
    python3 tools/map-gen/gen_dialog_layouts.py           # writes assets/layouts/<name>.json
    python3 tools/map-gen/gen_dialog_layouts.py --check   # fails when a committed file differs

The node helpers and the look (panels, ribbons, shade, pop-in) are those of gen_map_layouts.py, so
these dialogs match the map's own. The exchange's pack numbers are read from src/Utils/Constants.h,
the table the game pays by (the game writes them from there too; the layout's copy is for the
preview).

Only the standard library is used.
"""

import argparse
import os
import re
import sys

sys.dont_write_bytecode = True  # no cache files left in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_map_layouts import (BTN_CAPS, DIALOG_BUTTON, PANEL_CAPS, PAPER_CAPS, ROOT, button, doc,  # noqa: E402
                             key, label, nine, node, panel_pop, screen, shade, sprite, track, write_layouts)

# Dark text on the paper of rows and cards.
PAPER_INK = [96, 58, 24]
GREEN_INK = [46, 110, 30]
TASK_ROW_CAPS = [24, 24, 152, 32]
PLANK_CAPS = [26, 20, 148, 24]
# The claim pills and the claimed plate are drawn at 140 x 64 and used at that size.
CLAIM = (140, 64)


def paper_label(id_, outlet, pos, text="", size=24, anchor=(0.5, 0.5), color=PAPER_INK, **kw):
    """A text on paper: bold, dark, no outline."""
    return node(id_, pos, kind="label", text=text, fontSize=size, bold=True, anchor=list(anchor),
                color=list(color), outlet=outlet, **kw)


def close_button(pos, callback, outlet=None):
    return button("close", pos, (72, 72), callback, normal="btn_close.png", priority=DIALOG_BUTTON, outlet=outlet)


def claim_button(id_, pos, callback, outlet, scale=None):
    kw = {"scale": scale} if scale else {}
    return button(id_, pos, CLAIM, callback, normal="btn_claim.png", disabled="btn_claim_off.png", outlet=outlet,
                  **kw)


def claimed_mark(id_, pos, outlet, scale=0.72):
    return sprite(id_, "stamp_claimed.png", pos, outlet=outlet, scale=scale, rotation=-14, visible=False, z=4)


def dialog_frame(size, centre_y, ribbon, icon, close_callback):
    """The wooden panel, its ribbon with an icon over the top edge, and the close button."""
    w, h = size
    top = centre_y + h / 2
    nodes = [nine("wood", "panel_wood.png", PANEL_CAPS, size, (0, centre_y)),
             sprite("ribbon", ribbon, (0, top - 10), scale=[1.05, 1.0])]
    if icon:
        nodes.append(sprite("ribbonIcon", icon, (0, top + 2), scale=0.9))
    nodes.append(close_button((w / 2 - 38, top - 30), close_callback))
    return nodes


# --- the daily and weekly tasks ---------------------------------------------------------------

def task_row(id_, y, outlet_of, callback, icon, height=148):
    """One task: icon, description, progress "cur /" over the goal, the reward and the claim pill."""
    return node(id_, (0, y), children=[
        nine(id_ + "Paper", "task_row.png", TASK_ROW_CAPS, (548, height), (0, 0)),
        sprite(id_ + "Icon", icon, (-238, 0), scale=1.1),
        paper_label(id_ + "Describe", outlet_of("Describe"), (-206, 26), text="Collect 100 apples", size=22,
                    anchor=(0, 0.5), align="left", dimensions=[282, 0]),
        paper_label(id_ + "CurNum", outlet_of("CurNum"), (-56, -42), text="0 /", size=26, anchor=(1, 0.5),
                    color=GREEN_INK),
        paper_label(id_ + "Num", outlet_of("Num"), (-50, -42), text="100", size=26, anchor=(0, 0.5), color=GREEN_INK),
        sprite(id_ + "Reward", "icon_diamond.png", (102, 22), outlet=outlet_of("Reward")),
        label(id_ + "Value", outlet_of("Value"), (102, -26), text="2", size=28),
        claim_button(id_ + "Claim", (204, 0), callback, outlet_of("Button"), scale=0.86),
        claimed_mark(id_ + "Ok", (160, 26), outlet_of("Ok"), scale=0.64),
    ])


def task_daily():
    def daily(x):
        names = {"Describe": "lb_task%sDescribe@Label", "CurNum": "lb_task%sCurNum@Label", "Num": "lb_task%sNum@Label",
                 "Value": "lb_task%sValue@Label", "Reward": "sp_reward%s@Sprite", "Button": "tBtn_%s@Button",
                 "Ok": "sp_ok%s@Sprite"}
        return lambda part: names[part] % x

    week = {"Describe": "lb_taskWeekDescribe@Label", "CurNum": "lb_weekCurNum@Label", "Num": "lb_weekNum@Label",
            "Value": "lb_weekValue@Label", "Reward": "sp_reward4@Sprite", "Button": "tBtn_4@Button", "Ok": "sp_ok4@Sprite"}
    rows = [task_row("task" + x, y, daily(x), "onGetTask%sRewardClick" % x, "icon_daily.png")
            for x, y in (("A", 258), ("B", 100), ("C", -58))]
    rows.append(node("weekLine", (0, -152), children=[
        sprite("weekStarL", "star_small.png", (-60, 0)),
        sprite("weekStarM", "star_small.png", (0, 0), scale=1.2),
        sprite("weekStarR", "star_small.png", (60, 0)),
    ]))
    rows.append(task_row("week", -250, week.__getitem__, "onWeekTaskClick", "icon_weekly.png", height=156))
    panel = node("panel", (320, 568), children=dialog_frame((600, 800), 22, "ribbon_green.png", "icon_task.png",
                                                          "onCloseClick") + rows)
    return doc("TaskDailyView", screen([shade(), panel]), [panel_pop()], auto_play=0)


# --- the login days -----------------------------------------------------------------------------

CARD = (120, 140)


def login_card(i, x, y):
    n = str(i)
    return [
        node("day%s" % n, (x, y), children=[
            sprite("card%s" % n, "login_slot.png", (0, 0)),
            label("dayName%s" % n, "lb_day%s@Label" % n, (0, 54), text="Day %s" % n, size=18,
                  dimensions=[112, 0]),
            sprite("reward%s" % n, "jinbi.png", (0, 14), outlet="sp_reward%s@Sprite" % n, scale=1.05),
            label("value%s" % n, "lb_value%s@Label" % n, (0, -32), text="0", size=26),
            claimed_mark("ok%s" % n, (14, -4), "sp_ok%s@Sprite" % n, scale=0.8),
        ]),
        claim_button("claim%s" % n, (x, y - CARD[1] / 2 - 4), "onGetClick", "tBtn_%s@Button" % n, scale=0.78),
    ]


def task_login():
    cards = []
    for i in range(8):
        x = -195 + 130 * (i % 4)
        y = 142 if i < 4 else -80
        cards += login_card(i + 1, x, y)
    panel = node("panel", (320, 568), children=dialog_frame((600, 580), 40, "ribbon_green.png", "icon_login.png",
                                                          "onCloseClick") + cards)
    return doc("TaskLoginView", screen([shade(), panel]), [panel_pop()], auto_play=0)


# --- the diamonds-for-beans exchange ----------------------------------------------------------------

def pack_table():
    """(diamonds paid, beans received) of PurchaseGoldLevel1..5, from the game's shared constants."""
    text = open(os.path.join(ROOT, "src", "Utils", "Constants.h"), encoding="utf-8").read()
    packs = []
    for n in range(1, 6):
        m = re.search(r"PurchaseGoldLevel%d\{(\d+),\s*(\d+)\}" % n, text)
        if not m:
            raise SystemExit("src/Utils/Constants.h: no PurchaseGoldLevel%d{diamond, gold}" % n)
        packs.append((int(m.group(1)), int(m.group(2))))
    return packs


def bean_pile(id_, count, pos):
    """1 to 5 beans heaped up: more beans for a bigger pack."""
    places = [(0, 0), (-16, -8), (16, -8), (-8, 12), (10, 14)]
    return node(id_, pos, children=[sprite("%sBean%d" % (id_, k + 1), "jinbi.png", places[k], rotation=-18 + 9 * k)
                                    for k in range(count)])


def exchange():
    rows = []
    for i, (diamonds, beans) in enumerate(pack_table()):
        n = i + 1
        y = 178 - 138 * i
        rows.append(node("pack%d" % n, (0, y), children=[
            nine("pack%dPaper" % n, "task_row.png", TASK_ROW_CAPS, (540, 118), (0, 0)),
            bean_pile("pack%dBeans" % n, n, (-206, -2)),
            label("pack%dNum" % n, "tLb_num%d@Label" % n, (-70, 0), text=str(beans), size=30),
            button("pack%dBuy" % n, (150, 0), (210, 84), "onBuy%sClassification" % ("One", "Two", "Three", "Four",
                                                                                     "Five")[i],
                   normal="btn_orange.png", caps=BTN_CAPS, outlet="btn_buy%d@Button" % n, children=[
                       sprite("pack%dDiamond" % n, "icon_diamond.png", (54, 46)),
                       label("pack%dPrice" % n, "tLb_price%d@Label" % n, (128, 45), text=str(diamonds), size=30),
                   ]),
        ]))
    balance = node("balance", (0, 318), children=[
        nine("balancePlank", "hud_plank.png", PLANK_CAPS, (230, 62), (0, 0)),
        label("balanceBeans", "tLb_beans@Label", (0, 2), text="<0", size=26),
    ])
    frame = [nine("wood", "panel_wood.png", PANEL_CAPS, (600, 900), (0, -18)),
             sprite("title", "BuyMagicGold.png", (0, 422), outlet="lb_billingtitle@Sprite"),
             close_button((262, 402), "onCloseClick", outlet="btn_close@Button")]
    panel = node("panel", (320, 568), children=frame + [balance] + rows)
    return doc("FarmInBillingPurchaseLayer", screen([shade(), panel]), [panel_pop()], auto_play=0)


# --- the offer-wall reward tip ------------------------------------------------------------------

def reward_tip():
    tip = node("tip", (320, 700), children=[
        # Two shades deep: over an open dialog's numbers the tip's text must stand out clearly.
        nine("tipCard", "panel_shade.png", PAPER_CAPS, (400, 170), (0, 0)),
        nine("tipCardInner", "panel_shade.png", PAPER_CAPS, (400, 170), (0, 0)),
        label("title", "lb_gemtitle@Label", (0, 42), text="You got", size=32, dimensions=[360, 0]),
        sprite("diamond", "icon_diamond.png", (-34, -28), scale=1.2),
        label("count", "lb_gemscount@Label", (8, -28), text="0", size=44, anchor=(0, 0.5)),
    ])
    show = {"id": 0, "name": "show", "duration": 2.4, "tracks": [
        track("tip", "scale", key(0, 0.3, "backOut"), key(0.35, 1.0)),
        track("tip", "position", key(0, [320, 680], "easeOut"), key(0.35, [320, 700]), key(1.9, [320, 700], "easeIn"),
              key(2.4, [320, 760])),
        track("tip", "opacity", key(0, 0, "easeOut"), key(0.2, 255), key(1.9, 255, "easeIn"), key(2.4, 0)),
    ], "callbacks": [{"t": 2.4, "value": "2:animationDoneCallBack"}]}
    return doc("FarmMessageTipsLayer", screen([tip]), [show], auto_play=0)


# --- main -------------------------------------------------------------------------------------

def layouts():
    return {
        "meirirenwu": task_daily(),
        "lianxudenglu": task_login(),
        "goumai_jinbi": exchange(),
        "tap_tan": reward_tip(),
    }


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--check", action="store_true", help="compare with the committed files instead of writing")
    args = ap.parse_args()
    return write_layouts(layouts(), args.check, "tools/map-gen/gen_dialog_layouts.py")


if __name__ == "__main__":
    sys.exit(main())
