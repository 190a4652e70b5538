#!/usr/bin/env python3
"""Touch scripts for the end-to-end runs through the title, the world map and a stage.

    map_script.py SCENARIO --harness H --assets DIR --seed S --out SCRIPT.json [--frontier F] [--cache DIR]

writes the touch script of SCENARIO and prints the game time by which its last screen stands.
Where to touch is read from the layouts (assets/layouts), never written down here; the swaps that
win or lose stage 1 are found at test time with plovenda-harness: a bot's certificate for the
targets (`bot`), played on through hero mode by `play` on the real turn driver from the same seed
the game is given, which also says how long each turn takes to come to rest. A new player's first
play of a stage that teaches makes its tutorial's taught swaps first (`bot --tutorial`, and the
table the tutorial layouts are made from), and is won the moment its targets are met: a tutorial's
play has no hero mode.

Scenarios: newplayer (the map), login (the map's login reward left open), popup (stage 1's
stage-start popup left open), win (stage 1 won, Next), lose (stage 1 lost, Give up), retry
(stage 1 lost, Retry, Play), boss (a boss stage below the frontier F, bonus level 1 in the chooser).
"""

import argparse
import importlib.util
import json
import os
import re
import subprocess
import sys

FRAME = 1.0 / 60.0
HALF_HEIGHT = 568.0
VIEW_HEIGHT = 1136.0
MAP_HEIGHT = 11360.0
CELL = 80.0
# Game seconds given to each turn (swap, cascade, praise, hero bonus) before the next swap, beyond
# the time the harness's real driver took to bring the board to rest after it (`play --times`).
TURN_MARGIN = 1.5


class Layouts:
    def __init__(self, root):
        self.root = root
        self.cache = {}

    def doc(self, name):
        if name not in self.cache:
            with open(os.path.join(self.root, "layouts", name + ".json"), encoding="utf-8") as f:
                self.cache[name] = json.load(f)
        return self.cache[name]

    def point(self, name, match):
        """The world point of the first node that `match` accepts: a button's or sprite's centre,
        a plain node's origin. Every ancestor's origin is its position less anchor × size."""
        def walk(node, origin):
            pos = node.get("position", [0, 0])
            here = (origin[0] + pos[0], origin[1] + pos[1])
            if match(node):
                return here
            size = node.get("size", [0, 0])
            anchor = node.get("anchor", [0, 0])
            corner = (here[0] - anchor[0] * size[0], here[1] - anchor[1] * size[1])
            for child in node.get("children", []):
                found = walk(child, corner)
                if found:
                    return found
            return None
        found = walk(self.doc(name)["root"], (0.0, 0.0))
        if not found:
            raise SystemExit("%s.json has no such node" % name)
        return found

    def by_id(self, name, node_id):
        return self.point(name, lambda n: n.get("id") == node_id)

    def by_outlet(self, name, outlet):
        return self.point(name, lambda n: n.get("outlet", "").split("@")[0] == outlet)

    def marker(self, stage):
        return self.point("mapScrollLayer1", lambda n: n.get("tag") == stage and n.get("id", "").startswith("place"))


def stage_on_screen(layouts, stage, frontier):
    """Where a stage's button stands on the map's first entry: the frontier centred, clamped."""
    fx, fy = layouts.marker(frontier)
    offset = min(0.0, max(VIEW_HEIGHT - MAP_HEIGHT, -fy + HALF_HEIGHT))
    x, y = layouts.marker(stage)
    return (x, y + offset)


class Script:
    def __init__(self):
        self.events = []

    def tap(self, t, p, note):
        self.events.append({"t": round(t, 4), "type": "tap", "x": round(p[0], 2), "y": round(p[1], 2), "note": note})

    def drag(self, t, a, b, note):
        for k, (kind, p) in enumerate((("down", a), ("move", b), ("up", b))):
            self.events.append({"t": round(t + k * FRAME, 4), "type": kind, "x": round(p[0], 2),
                                "y": round(p[1], 2), "note": note})

    def write(self, path):
        with open(path, "w", encoding="utf-8") as f:
            json.dump({"events": self.events}, f, indent=1)
            f.write("\n")


# --- swaps from the harness --------------------------------------------------------------------

def harness(h, *args, stdin=None):
    r = subprocess.run([h, *args], input=stdin, capture_output=True, text=True)
    if r.returncode != 0:
        raise SystemExit("plovenda-harness %s failed: %s" % (" ".join(args), r.stderr.strip()[-400:]))
    return r.stdout


def taught_swaps(stage):
    """The swaps a new player's first play of the stage must make first: its tutorial's taught
    swaps, in order, from the table the tutorial layouts are generated from."""
    path = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "teach-gen", "gen_teach_layouts.py")
    spec = importlib.util.spec_from_file_location("gen_teach_layouts", path)
    table = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(table)
    for tutorial_stage, _layout, steps in table.TUTORIALS:
        if tutorial_stage == stage:
            if any(target is not None and target[0] != "cells" for _ani, target in steps):
                raise SystemExit("stage %d teaches a prop: its first play is no plain run of swaps" % stage)
            return [tuple(target[1]) for _ani, target in steps if target is not None and len(target[1]) == 2]
    return []


def certificate(h, stage, seed, tutorial):
    """The swaps with which a bot meets the stage's targets on the board of `seed` (its tutorial's
    taught swaps first when `tutorial`), or None."""
    for player in ("greedy", "planner"):
        args = ["bot", "--stage", str(stage), "--seeds", "%d..%d" % (seed, seed), "--player", player, "--json"]
        out = harness(h, *args, *(["--tutorial"] if tutorial else []))
        lines = [l for l in out.splitlines() if l.startswith("{")]
        cert = json.loads(lines[-1]).get("certificate") if lines else None
        if cert and cert.get("seed") == seed:
            return [tuple(p) for p in cert["swaps"]]
    return None


def swaps_for(h, stage, seed, aim, cache=None):
    """swaps_for_stage, kept in the cache folder, when one is given, for the next run that needs the
    same ones."""
    path = os.path.join(cache, "stage%d-seed%d-%s.json" % (stage, seed, aim)) if cache else None
    if path and os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            return [tuple(t) for t in json.load(f)]
    turns = swaps_for_stage(h, stage, seed, aim)
    if path:
        with open(path, "w", encoding="utf-8") as f:
            json.dump(turns, f)
    return turns


def swaps_for_stage(h, stage, seed, aim):
    """Swaps that play the stage to its end on the real turn driver, won (aim "win") or lost
    ("lose"), each with the game seconds the driver took to bring the board to rest after it
    (`play --times`). A win is a bot's certificate for the targets, then the first swap that makes a
    line for the moves hero mode leaves (none on a tutorial's play, which the targets win); a loss
    is the first such swap every turn (after the taught ones on a tutorial's play)."""
    taught = taught_swaps(stage)
    given = list(taught)
    if aim == "win":
        given = certificate(h, stage, seed, bool(taught))
        if given is None:
            raise SystemExit("no bot meets the targets of stage %d on seed %d" % (stage, seed))
    args = ["play", "--stage", str(stage), "--seed", str(seed), "--times"]
    if not (aim == "win" and taught):
        args += ["--auto", "200"]
    for a, b in given:
        args += ["--swap", str(a), str(b)]
    out = harness(h, *args).splitlines()
    turns = []
    for line in out:
        m = re.match(r"turn \d+: swap (\d+) (\d+) (charged|not charged) \(rested after ([0-9.]+) s\)", line)
        if m:
            if m.group(3) != "charged":
                raise SystemExit("the harness did not charge %s" % line)
            turns.append((int(m.group(1)), int(m.group(2)), float(m.group(4))))
    end = [l for l in out if l.startswith("moves left")][-1]
    if aim == "win" and taught:
        # The harness knows no tutorial: it starts hero mode where the tutorial's play is won.
        if "hero mode" not in end and not end.endswith("won"):
            raise SystemExit("the certificate of stage %d on seed %d does not meet its targets: %s" % (stage, seed, end))
        return turns
    wanted = "won" if aim == "win" else "lost"
    if not end.endswith(wanted):
        raise SystemExit("stage %d on seed %d ended otherwise than %s: %s" % (stage, seed, wanted, end))
    return turns


# --- the scenarios ---------------------------------------------------------------------------------

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("scenario", choices=["newplayer", "login", "popup", "win", "lose", "retry", "boss"])
    ap.add_argument("--harness", required=True)
    ap.add_argument("--assets", required=True)
    ap.add_argument("--seed", type=int, default=3)
    ap.add_argument("--frontier", type=int, default=1)
    ap.add_argument("--boss", type=int, default=10)
    ap.add_argument("--out", required=True)
    ap.add_argument("--cache", help="a folder that keeps the swaps found for the next run")
    a = ap.parse_args()
    L = Layouts(a.assets)
    s = Script()

    t = 1.0
    s.tap(t, L.by_outlet("zjm2", "sp_btnplay"), "the title's play image")
    t += 1.0
    if a.scenario == "login":
        s.write(a.out)
        print(round(t + 1.5, 2))
        return 0
    # A new player's first day: the login reward opens over the map; these runs leave it untaken.
    s.tap(t, L.by_id("lianxudenglu", "close"), "close the login reward")
    t += 0.6
    if a.scenario == "newplayer":
        s.write(a.out)
        print(round(t + 1.5, 2))
        return 0

    if a.scenario == "popup":
        s.tap(t, stage_on_screen(L, 1, 1), "stage 1 on the map")
        s.write(a.out)
        print(round(t + 1.5, 2))
        return 0

    if a.scenario == "boss":
        s.tap(t, stage_on_screen(L, a.boss, a.frontier), "boss stage %d on the map" % a.boss)
        t += 1.0
        s.tap(t, L.by_id("MissionStartBoss", "play"), "Play: the bonus chooser")
        t += 1.0
        s.tap(t, L.by_id("BossBeans", "x1"), "bonus level 1")
        s.write(a.out)
        print(round(t + 3.5, 2))  # the banner has played
        return 0

    s.tap(t, stage_on_screen(L, 1, 1), "stage 1 on the map")
    t += 1.0
    s.tap(t, L.by_id("MissionStartClassic", "play"), "Play")
    t += 3.5  # the intro banner plays
    base = L.by_outlet("MainScene", "baseLayer")

    def cell(c):
        column, row = (c - 1) % 8 + 1, 8 - (c - 1) // 8
        return (base[0] + (column - 1) * CELL + CELL / 2, base[1] + (row - 1) * CELL + CELL / 2)

    swaps = swaps_for(a.harness, 1, a.seed, "win" if a.scenario == "win" else "lose", a.cache)
    for k, (x, y, rest) in enumerate(swaps):
        s.drag(t, cell(x), cell(y), "turn %d: swap %d %d" % (k + 1, x, y))
        t += rest + TURN_MARGIN
    t += 4.0  # the finish banner and the result screen
    if a.scenario == "win":
        s.tap(t, L.by_id("jiesuan_chenggong", "next"), "Next")
        t += 2.0  # the head glides, stage 2's popup opens
    elif a.scenario == "lose":
        s.tap(t, L.by_outlet("jiesuan_fangqi", "btn_giveup"), "Give up")
        t += 1.5
    else:
        s.tap(t, L.by_outlet("jiesuan_fangqi", "btn_retry"), "Retry")
        t += 1.5
        s.tap(t, L.by_id("MissionStartClassic", "play"), "Play on the retry popup")
        t += 3.5
    s.write(a.out)
    print(round(t, 2))
    return 0


if __name__ == "__main__":
    sys.exit(main())
