#!/usr/bin/env python3
"""Generates assets/stages/stages.json, the 160 stages of the world map.

Usage:
    python3 tools/stage-gen/gen_stages.py            # writes assets/stages/stages.json
    python3 tools/stage-gen/gen_stages.py --check    # fails when the committed file differs
    python3 tools/stage-gen/gen_stages.py --summary  # one line per stage: moves, targets, features

The design is deterministic: every stage draws from its own seeded generator, so changing one
stage's recipe leaves the others as they are. Each stage's tuning knobs (moves, target amounts,
how far its obstacles are eased) come from tools/stage-gen/tuning.json, which tune_stages.py
writes from measured play. docs/stages.md explains the schedule, the knobs and the curve.
Only the standard library is used.
"""

import argparse
import itertools
import json
import os
import random
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "assets", "stages", "stages.json")
TUNING = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tuning.json")

STAGES = 160
SIDE = 8
CELLS = 64

EXIT, ICE, BLOCK, LAWN, DIRT = 601, 502, 504, 711, 717
FLOWER, PAIL = 701, 710
CHICK_EGG, CHICK_BROKEN, CHICKEN = 702, 703, 704
DINO_GRASS, DINO_EGG, DINO_BROKEN, DINOSAUR = 712, 713, 714, 715

CLASSIC, BOSS = "plovenda_classic", "plovenda_boss"
BOSS_PRICES = [
    {"id": "hard", "input": 0, "multiplier": 1},
    {"id": "medium", "input": 1000, "multiplier": 2},
    {"id": "easy", "input": 2000, "multiplier": 3},
]

# First stage of each feature: the stage whose tutorial teaches it (dinosaur eggs are eggs, taught
# on 27, and come later so the chicken family has the stage to itself for a while).
FIRST = {
    "flower": 12,
    "chicken": 27,
    "ice": 32,
    "dinosaur": 46,
    "pail": 58,
    "dirty": 71,
    "lawn": 74,
    "pig": 138,
    "dirt": 158,
}


def row_of(c):
    return (c - 1) // SIDE + 1


def col_of(c):
    return (c - 1) % SIDE + 1


def cell_at(r, c):
    return (r - 1) * SIDE + c


def kind_of(v):
    return 6 if v % 6 == 0 else v % 6


def is_fruit(v):
    return 1 <= v <= 12


def is_start_egg(v):
    return v in (CHICK_EGG, CHICK_BROKEN, DINO_GRASS, DINO_EGG, DINO_BROKEN)


def match_key(v):
    if v is None or v <= 0:
        return 0
    if is_fruit(v):
        return kind_of(v)
    if is_start_egg(v):
        return v
    return 0


def neighbours(c):
    n = []
    if col_of(c) > 1:
        n.append(c - 1)
    if col_of(c) < SIDE:
        n.append(c + 1)
    if c > SIDE:
        n.append(c - SIDE)
    if c <= CELLS - SIDE:
        n.append(c + SIDE)
    return n


# ---------------------------------------------------------------------------------------------
# The board being designed: one Cell per board cell.


class Cell:
    __slots__ = ("exit", "ice", "block", "lawn", "dirt", "piece")

    def __init__(self):
        self.exit = self.ice = self.block = self.lawn = self.dirt = False
        self.piece = None  # None: random; else a fixed piece code

    def stopper(self):
        return self.block or self.piece in (FLOWER, PAIL)

    def value(self):
        """What the start board shows for a fixed piece (a plain fruit on dirt turns dirty)."""
        if self.piece is None or self.block:
            return 0
        if self.dirt and 1 <= self.piece <= 6:
            return self.piece + 6
        return self.piece

    def codes(self):
        if self.block:
            return [BLOCK]
        out = []
        if self.exit:
            out.append(EXIT)
        if self.ice:
            out.append(ICE)
        if self.lawn:
            out.append(LAWN)
        if self.dirt:
            out.append(DIRT)
        if self.piece is not None:
            out.append(self.piece)
        if not out:
            out.append(0)
        return out


class Board:
    def __init__(self, shape=None):
        self.cells = [None] + [Cell() for _ in range(CELLS)]
        if shape:
            for r, line in enumerate(shape, start=1):
                for c, ch in enumerate(line, start=1):
                    if ch == "#":
                        self.cells[cell_at(r, c)].block = True

    def __getitem__(self, c):
        return self.cells[c]

    def open_cells(self):
        return [c for c in range(1, CELLS + 1) if not self.cells[c].block]

    def keys(self):
        return [0] + [match_key(self.cells[c].value()) for c in range(1, CELLS + 1)]

    def state(self):
        return [self.cells[c].codes() for c in range(1, CELLS + 1)]

    # --- spawn cells and refill -------------------------------------------------------------

    def supplied(self):
        sup = [False] * (CELLS + 1)
        for c in range(1, CELLS + 1):
            cell = self.cells[c]
            if cell.stopper():
                continue
            if cell.exit:
                sup[c] = True
                continue
            if row_of(c) == 1:
                continue
            up = c - SIDE
            if not self.cells[up].stopper() and sup[up]:
                sup[c] = True
                continue
            left = col_of(c) > 1 and not self.cells[up - 1].stopper() and sup[up - 1]
            right = col_of(c) < SIDE and not self.cells[up + 1].stopper() and sup[up + 1]
            sup[c] = left or right
        return sup

    def place_exits(self):
        """Spawn cells on every open top-row cell, and under a block where nothing else refills."""
        for c in range(1, SIDE + 1):
            if not self.cells[c].block:
                self.cells[c].exit = True
        while True:
            sup = self.supplied()
            missing = [c for c in range(1, CELLS + 1) if not self.cells[c].stopper() and not sup[c]]
            if not missing:
                return True
            fixed = False
            for c in missing:
                if row_of(c) > 1 and self.cells[c - SIDE].block and self.cells[c].piece not in (FLOWER, PAIL):
                    self.cells[c].exit = True
                    self.cells[c].ice = False
                    fixed = True
                    break
            if not fixed:
                return False

    def refill_ok(self):
        sup = self.supplied()
        return all(sup[c] or self.cells[c].stopper() for c in range(1, CELLS + 1))


# ---------------------------------------------------------------------------------------------
# Lines: the same rules the validator and the match finder use.


def run_through(keys, c, dr, dc):
    run = [c]
    if keys[c] == 0:
        return run
    for sign in (-1, 1):
        r, k = row_of(c) + sign * dr, col_of(c) + sign * dc
        while 1 <= r <= SIDE and 1 <= k <= SIDE and keys[cell_at(r, k)] == keys[c]:
            run.append(cell_at(r, k))
            r += sign * dr
            k += sign * dc
    return sorted(run)


def all_runs(keys):
    runs = []
    for horizontal in (True, False):
        for line in range(1, SIDE + 1):
            run = []
            for p in range(1, SIDE + 1):
                c = cell_at(line, p) if horizontal else cell_at(p, line)
                if keys[c] != 0 and run and keys[run[-1]] == keys[c]:
                    run.append(c)
                else:
                    if len(run) >= 3:
                        runs.append(run)
                    run = [c] if keys[c] != 0 else []
            if len(run) >= 3:
                runs.append(run)
    return runs


def in_line(keys, c):
    """Whether cell c stands in a line of three or more: run_through's answer, counted without
    building the runs (the start fills ask it millions of times)."""
    key = keys[c]
    if key == 0:
        return False
    col = (c - 1) % SIDE
    n, k = 1, c - 1
    while k > c - 1 - col and keys[k] == key:
        n, k = n + 1, k - 1
    k = c + 1
    while k <= c + SIDE - 1 - col and keys[k] == key:
        n, k = n + 1, k + 1
    if n >= 3:
        return True
    n, k = 1, c - SIDE
    while k >= 1 and keys[k] == key:
        n, k = n + 1, k - SIDE
    k = c + SIDE
    while k <= CELLS and keys[k] == key:
        n, k = n + 1, k + SIDE
    return n >= 3


def completes_line(keys, c, key):
    saved = keys[c]
    keys[c] = key
    made = in_line(keys, c)
    keys[c] = saved
    return made


def swap_outcome(keys, a, b):
    k = list(keys)
    k[a], k[b] = k[b], k[a]
    runs, cross = [], False
    for c in (a, b):
        h, v = run_through(k, c, 0, 1), run_through(k, c, 1, 0)
        if len(h) >= 3:
            runs.append(tuple(h))
        if len(v) >= 3:
            runs.append(tuple(v))
        if len(h) >= 3 and len(v) >= 3:
            cross = True
    runs = sorted(set(runs))
    return runs, cross


def straight_gravity(board, keys, unknown, removed):
    keys = list(keys)
    unknown = set(unknown)
    for col in range(1, SIDE + 1):
        rows = [r for r in range(1, SIDE + 1) if cell_at(r, col) in removed]
        if not rows:
            continue
        lowest = max(rows)
        if any(board[cell_at(r, col)].stopper() or board[cell_at(r, col)].ice for r in range(1, SIDE + 1)):
            for r in range(1, lowest + 1):
                unknown.add(cell_at(r, col))
            continue
        kept = [(keys[cell_at(r, col)], cell_at(r, col) in unknown)
                for r in range(SIDE, 0, -1) if cell_at(r, col) not in removed]
        for i, r in enumerate(range(SIDE, 0, -1)):
            c = cell_at(r, col)
            if i < len(kept):
                keys[c] = kept[i][0]
                if kept[i][1]:
                    unknown.add(c)
                else:
                    unknown.discard(c)
            else:
                keys[c] = 0
                unknown.add(c)
    return keys, unknown


def spread_cascades(board, keys, unknown):
    unknown = set(unknown)
    grown = True
    while grown:
        grown = False
        for horizontal in (True, False):
            for line in range(1, SIDE + 1):
                for p in range(1, SIDE - 1):
                    w = [cell_at(line, p + i) if horizontal else cell_at(p + i, line) for i in range(3)]
                    if any(board[c].block for c in w) or not any(c in unknown for c in w):
                        continue
                    known = [keys[c] for c in w if c not in unknown]
                    if any(k == 0 for k in known) or len(set(known)) > 1:
                        continue
                    for c in w:
                        up = c
                        while up >= 1:
                            if up not in unknown:
                                unknown.add(up)
                                grown = True
                            up -= SIDE
    return unknown


# ---------------------------------------------------------------------------------------------
# Filling


def fill_fixed(board, kinds, rng, cells=None):
    """Gives every open random cell (or those of `cells`) a fixed fruit that makes no line."""
    keys = board.keys()
    todo = cells if cells is not None else [c for c in board.open_cells() if board[c].piece is None]
    for c in todo:
        options = list(kinds)
        rng.shuffle(options)
        for k in options:
            if not completes_line(keys, c, k):
                board[c].piece = k
                keys[c] = k
                break
        else:
            return False
    return True


def no_fixed_lines(board):
    return not all_runs(board.keys())


def movable_cell(cell):
    return not cell.block and not cell.ice and cell.piece not in (FLOWER, PAIL)


def swap_pairs(board):
    """The neighbouring cells a player may swap on this board."""
    pairs = []
    for c in range(1, CELLS + 1):
        if not movable_cell(board[c]):
            continue
        for o in (c + 1, c + SIDE):
            if o > CELLS or (o == c + 1 and col_of(c) == SIDE) or not movable_cell(board[o]):
                continue
            pairs.append((c, o))
    return pairs


def has_move(keys, pairs):
    for c, o in pairs:
        if keys[c] == 0:
            continue
        keys[c], keys[o] = keys[o], keys[c]
        made = in_line(keys, c) or in_line(keys, o)
        keys[c], keys[o] = keys[o], keys[c]
        if made:
            return True
    return False


def dead_start_rate(board, spawn, rng, trials=80):
    """How often a start fill (weighted draws that make no line) leaves the player no move."""
    random_cells = [c for c in board.open_cells() if board[c].piece is None]
    # The same draws as choices(types, weights), summed once and drawn as match keys.
    drawn = [match_key(r["type"]) for r in spawn]
    cum_weights = list(itertools.accumulate(r["weight"] for r in spawn))
    start, pairs = board.keys(), swap_pairs(board)
    dead = 0
    for _ in range(trials):
        keys = list(start)
        for c in random_cells:
            for _ in range(60):
                key = rng.choices(drawn, cum_weights=cum_weights)[0]
                if not completes_line(keys, c, key):
                    break
            keys[c] = key
        if not has_move(keys, pairs):
            dead += 1
    return dead / float(trials)


# ---------------------------------------------------------------------------------------------
# Shapes: '#' is a block. Spawn cells are placed afterwards.

SHAPES = {
    "full": ["........"] * 8,
    "corners": ["#......#", "........", "........", "........", "........", "........", "........", "#......#"],
    "bevel": ["##....##", "#......#", "........", "........", "........", "........", "#......#", "##....##"],
    "diamond": ["###..###", "##....##", "#......#", "........", "........", "#......#", "##....##", "###..###"],
    "hourglass": ["........", "#......#", "##....##", "###..###", "###..###", "##....##", "#......#", "........"],
    "pillars": ["........", "........", ".#....#.", ".#....#.", ".#....#.", ".#....#.", "........", "........"],
    "core": ["........", "........", "........", "...##...", "...##...", "........", "........", "........"],
    "cross": ["##....##", "##....##", "........", "........", "........", "........", "##....##", "##....##"],
    "ushape": ["........", "........", "........", "........", "..####..", "........", "........", "........"],
    "bridges": ["........", "........", "##.##.##", "........", "........", "##.##.##", "........", "........"],
    "frame": ["........", ".######.", "........", "........", "........", "........", ".######.", "........"],
    "notches": ["........", "#......#", "........", "##....##", "........", "#......#", "........", "........"],
    "steps": ["#.......", "##......", "........", "........", "........", "........", "......##", ".......#"],
    "arrow": ["...##...", "........", "........", "#......#", "##....##", "........", "........", "........"],
    "window": ["........", "........", "..#..#..", "........", "........", "..#..#..", "........", "........"],
    "teeth": ["#.#..#.#", "........", "........", "........", "........", "........", "........", "#.#..#.#"],
    "waist": ["........", "........", "#......#", "##....##", "##....##", "#......#", "........", "........"],
    "rings": ["........", ".##..##.", ".#....#.", "........", "........", ".#....#.", ".##..##.", "........"],
    "tower": ["##....##", "##....##", "##....##", "........", "........", "........", "........", "........"],
    "islands": ["........", "........", "...##...", "..#..#..", "..#..#..", "...##...", "........", "........"],
}

# The pig's tutorial starts it on cell 38, which must be an open cell.
SHAPE_OVERRIDE = {138: "corners"}

# Shapes for ordinary stages, rotated through so neighbouring stages look different.
SHAPE_CYCLE = ["bevel", "pillars", "diamond", "core", "corners", "bridges", "hourglass", "window",
               "cross", "notches", "ushape", "rings", "teeth", "waist", "frame", "steps", "arrow",
               "islands", "tower", "full"]


# ---------------------------------------------------------------------------------------------
# Tuning knobs: per stage, what measured play asked for (tune_stages.py writes them).
#   moves  - moves added to (or taken from) the recipe's
#   amount - factor on the recipe's target amounts (fruit and water; flowers and animals not)
#   ease   - how far the stage's obstacles are eased: fewer and riper eggs, more egg spawns,
#            fewer flowers, less ice and dirty fruit
#   weight - factor on the spawn weight of the target fruit kinds (the fine knob)


DEFAULT_KNOB = {"moves": 0, "amount": 1.0, "ease": 0, "weight": 1.0}
_knobs = None


def load_knobs(path=TUNING):
    global _knobs
    _knobs = {}
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for key, knob in json.load(f).get("stages", {}).items():
                _knobs[int(key)] = dict(DEFAULT_KNOB, **knob)


def set_knob(sid, knob):
    if _knobs is None:
        load_knobs()
    _knobs[sid] = dict(DEFAULT_KNOB, **knob)


def knob_of(sid):
    if _knobs is None:
        load_knobs()
    return _knobs.get(sid, DEFAULT_KNOB)


def scaled(amount, factor, lo=3):
    """A target amount times the stage's factor, as a whole number of at least `lo`."""
    return max(lo, int(round(amount * factor)))


def weighted(rec, knob):
    """The record's target fruit kinds spawn by the stage's weight factor."""
    kinds = {t["type"] for t in rec["level"]["itemTargets"] if 1 <= t["type"] <= 6 and t["amount"]}
    if knob["weight"] != 1.0:
        for row in rec["level"]["spawnableItems"]:
            if row["type"] in kinds:
                row["weight"] = max(1, int(round(row["weight"] * knob["weight"])))
    return rec


# ---------------------------------------------------------------------------------------------
# Difficulty


def base_moves(sid):
    return 15 + 17 * (sid / STAGES) ** 0.85


def per_kind_rate(sid):
    """Units of one target fruit kind a stage asks per move, before breathers and obstacles."""
    return 0.65 + 0.75 * (sid / STAGES) ** 0.7


# Highest share of start fills without a move that a stage design may have.
MAX_DEAD_STARTS = 0.05

JITTER = [0, 1, -1, 2, 0, -1, 1, 0, -2, 1]


def breather(sid):
    """Easier stages: right after a boss, the sixth stage of each ten, and tutorial stages."""
    if sid in TUTORIAL_STAGES:
        return 0.7
    if sid % 10 == 1:
        return 0.75
    if sid % 10 == 6:
        return 0.85
    return 1.0


TUTORIAL_STAGES = (1, 2, 3, 4, 5, 6, 12, 27, 32, 58, 71, 74, 138, 158)


# ---------------------------------------------------------------------------------------------
# The stage record


def spawn_rows(kinds, weights=None, extra=()):
    rows = []
    for k in kinds:
        rows.append({"type": k, "weight": (weights or {}).get(k, 100)})
    rows.extend(extra)
    return rows


def record(sid, mode, moves, stars, spawn, board_state, targets, booster, steal=None, contextual=None):
    level = {
        "gameMode": mode,
        "numberOfTurns": moves,
        "starlevel": stars,
        "gameModeConfiguration": {"levelSoftCurrencyInfos": BOSS_PRICES} if mode == BOSS
        else {"outputs": [75, 150, 250]},
        "spawnableItems": spawn,
        "boardState": board_state,
        "tunnels": [],
        "itemTargets": [{"type": t, "amount": a} for t, a in targets],
    }
    if steal:
        level["stealType"] = steal
    level["suggestedBooster"] = booster
    if contextual:
        level["contextualBooster"] = contextual
    return {"id": sid, "level": level}


def sample_10():
    st = ([[601]] * 8 + [[0]] * 8 +
          [[0], [0], [0], [6], [6], [1], [0], [0]] +
          [[0], [0], [1], [3], [3], [2], [6], [0]] +
          [[0], [0], [6], [2], [2], [3], [1], [0]] +
          [[0], [0], [0], [1], [1], [6], [0], [0]] +
          [[0]] * 16)
    return record(10, BOSS, 18, [100, 110, 120], spawn_rows([1, 2, 3, 4, 5, 6]), st,
                  [(1, 0), (6, 0), (2, 23), (3, 23), (4, 23), (5, 23)], "PlusOne")


def sample_100():
    st = ([[504]] + [[601]] * 6 + [[504]] +
          [[504], [0], [0], [504], [504], [0], [0], [504]] +
          [[710], [701], [0], [0], [0], [0], [701], [710]] * 4 +
          [[504], [0], [0], [504], [504], [0], [0], [504]] +
          [[504], [0], [0], [0], [0], [0], [0], [504]])
    spawn = [{"type": t, "weight": w, "maxOnBoard": 0, "minOnBoard": 0}
             for t, w in ((1, 80), (2, 80), (3, 100), (4, 100), (5, 100))]
    return record(100, CLASSIC, 32, [100, 130, 160], spawn, st,
                  [(1, 0), (2, 0), (5, 0), (701, 8), (6, 40), (3, 40), (4, 40)], "Shovel", contextual="None")


# ---------------------------------------------------------------------------------------------
# Tutorial stages: boards built around the taught cells, checked here the way the validator and
# the board tests check them, and redrawn with the next seed until they hold.


class Retry(Exception):
    pass


def check_swap(board, keys, unknown, a, b, lesson, targets, values):
    if a in unknown or b in unknown:
        raise Retry("taught cells may move")
    runs, cross = swap_outcome(keys, a, b)
    if not runs:
        raise Retry("no line")
    cells = set(c for r in runs for c in r)
    if cells & unknown:
        raise Retry("line not fixed")
    longest = max(len(r) for r in runs)

    def swapped(c):
        return values[b] if c == a else values[a] if c == b else values[c]

    def target_beside():
        for c in cells:
            for n in neighbours(c):
                v = swapped(n)
                if n not in cells and 1 <= v <= 6 and not board[n].ice and v in targets:
                    return True
        return False

    if lesson == "three" and (len(runs) != 1 or longest != 3):
        raise Retry("not a three")
    if lesson == "four" and (len(runs) != 1 or longest != 4 or not target_beside()):
        raise Retry("not a four")
    if lesson == "cross" and (not cross or longest >= 5 or not target_beside()):
        raise Retry("not a cross")
    if lesson == "flower" and not any(board[n].piece == FLOWER for c in cells for n in neighbours(c)):
        raise Retry("no flower beside")
    return cells


def run_tutorial(board, steps, targets):
    """Walks the taught steps over the design; raises Retry when one does not hold."""
    keys = board.keys()
    unknown = set(c for c in board.open_cells() if board[c].piece is None)
    values = [0] + [board[c].value() for c in range(1, CELLS + 1)]
    for i, (action, a, b, lesson) in enumerate(steps):
        if i:
            unknown = spread_cascades(board, keys, unknown)
        if action == "swap":
            cells = check_swap(board, keys, unknown, a, b, lesson, targets, values)
            values[a], values[b] = values[b], values[a]
            keys[a], keys[b] = keys[b], keys[a]
            keys, unknown = straight_gravity(board, keys, unknown, cells)
            for c in unknown:
                values[c] = 0
        else:
            if a in unknown and action != "wand":
                raise Retry("tapped cell random")
            if action == "cart":
                removed = set(cell_at(row_of(a), c) for c in range(1, SIDE + 1) if not board[cell_at(row_of(a), c)].block)
            else:
                removed = {a}
            keys, unknown = straight_gravity(board, keys, unknown, removed)
            if lesson == "five":
                if not any(len(r) >= 5 and not (set(r) & unknown) for r in all_runs(keys)):
                    raise Retry("no five")


def design_until(sid, build, eases=False):
    """Calls build(rng) with a fresh seed until it stops raising Retry; with `eases`, build also
    gets how much to ease the design (it grows every 10 failed attempts)."""
    for attempt in range(2000):
        rng = random.Random(sid * 7919 + attempt)
        try:
            result = build(rng, attempt // 10) if eases else build(rng)
        except Retry:
            continue
        return result
    raise SystemExit("stage %d: no design found" % sid)


def tutorial_board(sid, kinds, fixed, steps, targets, rng, prepare=None):
    board = Board(SHAPES["full"])
    board.place_exits()
    if prepare:
        prepare(board)
    for c, v in fixed.items():
        board[c].piece = v
    if not fill_fixed(board, kinds, rng):
        raise Retry("fill")
    if not no_fixed_lines(board):
        raise Retry("lines")
    run_tutorial(board, steps, targets)
    return board


def pick_distinct(rng, kinds, n):
    pool = list(kinds)
    rng.shuffle(pool)
    return pool[:n]


# ---------------------------------------------------------------------------------------------
# Features on ordinary stages


def place_flowers(board, rng, count, open_around=False):
    """Flowers in mirrored pairs on rows 2 to 7, keeping every cell refillable; with `open_around`
    only where pieces fall freely beside them (no block above, open cells on three sides), so lines
    can form next to them."""
    def roomy(c):
        if c <= SIDE or board[c - SIDE].block:
            return False
        # Not in a gap of a wall: pieces reach the cells beside it from above, too.
        above = [c - SIDE + d for d in (-1, 0, 1) if 1 <= col_of(c) + d <= SIDE]
        if sum(1 for a in above if not board[a].block) < 2:
            return False
        return sum(1 for n in neighbours(c) if not board[n].block) >= 3

    candidates = [c for c in board.open_cells()
                  if 2 <= row_of(c) <= 7 and col_of(c) <= 4 and not board[c].exit and board[c].piece is None
                  and (not open_around or roomy(c))]
    rng.shuffle(candidates)
    placed = []
    for c in candidates:
        if len(placed) >= count:
            break
        mirror = cell_at(row_of(c), SIDE + 1 - col_of(c))
        pair = [c] if mirror == c else [c, mirror]
        if any(board[p].block or board[p].exit or board[p].piece is not None for p in pair):
            continue
        for p in pair:
            board[p].piece = FLOWER
        if board.refill_ok():
            placed.extend(pair)
        else:
            for p in pair:
                board[p].piece = None
    return placed


def place_pails(board, rng, count):
    candidates = [c for c in board.open_cells()
                  if 3 <= row_of(c) <= 8 and col_of(c) in (1, 2, 7, 8) and not board[c].exit and board[c].piece is None]
    rng.shuffle(candidates)
    placed = []
    for c in candidates:
        if len(placed) >= count:
            break
        board[c].piece = PAIL
        if board.refill_ok():
            placed.append(c)
        else:
            board[c].piece = None
    return placed


def region(board, rng, count, rows, free_only=True):
    cells = [c for c in board.open_cells()
             if row_of(c) in rows and not board[c].exit and (board[c].piece is None or not free_only)]
    rng.shuffle(cells)
    return cells[:count]


def place_eggs(board, rng, codes, count):
    cells = [c for c in board.open_cells()
             if 2 <= row_of(c) <= 7 and not board[c].exit and board[c].piece is None and not board[c].ice]
    rng.shuffle(cells)
    placed = 0
    keys = board.keys()
    for c in cells:
        if placed >= count:
            break
        code = codes[placed % len(codes)]
        if completes_line(keys, c, code):
            continue
        board[c].piece = code
        keys[c] = code
        placed += 1
    return placed


def place_egg_family(board, rng, family, count, ease):
    """A family's eggs on the start board: its two ripest codes alternate, and each step of ease
    adds two more broken eggs; from ease 2 on three broken eggs stand one swap from a line, so a
    first hatch is near."""
    broken = family[-1]
    codes = list(family[-2:])
    placed = place_eggs(board, rng, codes, count)
    if ease >= 1:
        place_eggs(board, rng, [broken], 2 * min(ease, 2))
    if ease >= 2:
        place_near_line(board, rng, broken)
    return placed


def place_near_line(board, rng, code):
    """Three pieces of `code` in a row with a gap that one swap from below closes: X X . X."""
    starts = [c for c in board.open_cells() if 2 <= row_of(c) <= 7 and col_of(c) <= SIDE - 3]
    rng.shuffle(starts)
    keys = board.keys()
    for c in starts:
        cells = [c, c + 1, c + 3]
        gap = c + 2
        below = gap + SIDE
        if any(board[x].block or board[x].exit or board[x].ice or board[x].piece is not None for x in cells + [gap]):
            continue
        if below > CELLS or board[below].block or board[below].ice or board[below].piece in (FLOWER, PAIL):
            continue
        if any(completes_line(keys, x, code) for x in cells):
            continue
        for x in cells:
            board[x].piece = code
            keys[x] = code
        if not no_fixed_lines(board):
            for x in cells:
                board[x].piece = None
            keys = board.keys()
            continue
        return True
    return False


def egg_spawn(family, weight, cap, ease):
    """The family's spawn row: its first egg, weighted up with each step of ease; from ease 3 on
    the next riper egg spawns instead, and from ease 4 the broken one."""
    code = family[0] if ease < 3 else family[min(len(family) - 1, ease - 2)]
    return {"type": code, "weight": weight + 15 * ease, "maxOnBoard": cap + 3 * ease}


def place_dirty_fruit(board, rng, kinds, count):
    cells = [c for c in board.open_cells()
             if 2 <= row_of(c) <= 8 and not board[c].exit and board[c].piece is None and not board[c].lawn]
    rng.shuffle(cells)
    keys = board.keys()
    placed = 0
    for c in cells:
        if placed >= count:
            break
        k = rng.choice(kinds)
        if completes_line(keys, c, k):
            continue
        board[c].piece = k + 6
        keys[c] = k
        placed += 1
    return placed


# ---------------------------------------------------------------------------------------------
# Stage recipes


def booster_for(sid, features):
    if "dirty" in features or "dirt" in features:
        return "CleanFruit"
    if "chicken" in features or "dinosaur" in features:
        return "Evolution"
    return ["PlusOne", "Shovel", "Cart", "MagicWand", "FiveMoves", "Bomb"][sid % 6]


def stars_for(sid, mode):
    if mode == BOSS:
        return [100, 110, 120]
    step = [20, 30, 40, 30, 25][sid % 5]
    return [100, 100 + step, 100 + 2 * step]


def features_for(sid):
    """Which features an ordinary stage carries: the newest one often, older ones now and then."""
    avail = [f for f, first in sorted(FIRST.items(), key=lambda kv: kv[1]) if first <= sid]
    if not avail:
        return []
    rng = random.Random(sid * 104729)
    newest = avail[-1]
    chosen = []
    # The feature just taught carries the next few stages.
    if sid - FIRST[newest] <= 4:
        chosen.append(newest)
    want = 1 if sid < 40 else 2 if sid < 110 else 3
    if sid % 10 in (1, 6):
        want -= 1
    pool = [f for f in avail if f not in chosen]
    rng.shuffle(pool)
    while len(chosen) < want and pool:
        chosen.append(pool.pop())
    if "dirt" in chosen and "lawn" not in chosen:
        chosen.append("lawn")  # every dirt stage gets a patch of lawn to clean on
    return chosen


def ordinary_stage(sid):
    mode = BOSS if sid % 10 == 0 else CLASSIC
    features = features_for(sid)
    knob = knob_of(sid)
    tuned_ease = knob["ease"]
    rng = random.Random(sid * 15485863)

    if sid in SHAPE_OVERRIDE:
        shape_name = SHAPE_OVERRIDE[sid]
    elif sid <= 6:
        shape_name = "full"
    elif sid <= 9:
        shape_name = ["corners", "bevel", "core"][sid - 7]
    else:
        shape_name = SHAPE_CYCLE[(sid * 7) % len(SHAPE_CYCLE)]

    # Kinds: five for the first stages, breathers and pig stages that want radishes to be common.
    five = sid <= 25 or sid % 10 == 1 or sid % 10 == 6
    kinds = [1, 2, 3, 4, 5, 6]
    if five and mode != BOSS:
        drop = [6, 5, 4, 3, 1][sid % 5]
        kinds.remove(drop)

    def build(rng, ease):
        board = Board(SHAPES[shape_name] if ease < 3 else SHAPES["full"])
        if not board.place_exits():
            raise Retry("exits")
        extra_spawn = []
        targets = []
        if "flower" in features:
            n = max(2, [4, 6, 8][sid % 3] - 2 * ease - 2 * tuned_ease)
            flowers = place_flowers(board, rng, n, open_around=tuned_ease >= 1)
            if len(flowers) >= 2:
                targets.append((FLOWER, len(flowers)))
        if "pail" in features:
            pails = place_pails(board, rng, max(1, [2, 4, 3][sid % 3] - ease))
            if pails and len(targets) < 3:
                # Each overflow sprays up to three blueberries.
                targets.append((6, scaled(4 * len(pails), knob["amount"])))
        if "ice" in features:
            for c in region(board, rng, max(3, 6 + (sid % 4) * 3 - 2 * ease - 3 * tuned_ease), range(4, 9)):
                board[c].ice = True
        if "lawn" in features:
            rows = range(5, 9) if sid % 2 else range(3, 7)
            for c in region(board, rng, 10 + (sid % 3) * 4, rows, free_only=False):
                if not board[c].dirt:
                    board[c].lawn = True
        if "dirt" in features:
            for c in region(board, rng, 8 + (sid % 3) * 3, range(1, 5), free_only=False):
                if not board[c].lawn and not board[c].ice and board[c].piece not in (FLOWER, PAIL):
                    board[c].dirt = True
        if "chicken" in features:
            family = (CHICK_EGG, CHICK_BROKEN)
            place_egg_family(board, rng, family, max(2, 4 + sid % 3 - ease), tuned_ease)
            extra_spawn.append(egg_spawn(family, 30, 18 + sid % 7, tuned_ease))
            chickens = max(1, 1 + (sid >= 60) + (sid >= 120) - tuned_ease)
            targets.append((CHICKEN, chickens))
        if "dinosaur" in features:
            family = (DINO_GRASS, DINO_EGG, DINO_BROKEN)
            place_egg_family(board, rng, family, max(2, 4 + sid % 2 - ease), tuned_ease)
            extra_spawn.append(egg_spawn(family, 20, 15 + sid % 5, tuned_ease))
            dinos = max(1, 1 + (sid >= 130) - tuned_ease)
            targets.append((DINOSAUR, dinos))
        if "dirty" in features:
            dk = pick_distinct(rng, kinds, 2)
            place_dirty_fruit(board, rng, dk, max(1, 3 + sid % 4 - tuned_ease))
            extra_spawn.extend({"type": k + 6, "weight": 25, "maxOnBoard": 10 + sid % 6} for k in dk)
        if not no_fixed_lines(board):
            raise Retry("fixed lines")
        if not board.refill_ok():
            raise Retry("refill")

        open_cells = len(board.open_cells())
        moves = int(round(base_moves(sid) + JITTER[sid % 10]))
        if mode == BOSS:
            moves += 1
        if sid % 10 == 1:
            moves += 2
        moves = max(5, moves + knob["moves"])

        # Fruit targets: which kinds, and how many of each.
        if mode == BOSS:
            n_fruit = 4 - len(targets)
        elif sid <= 3:
            n_fruit = 1
        elif sid <= 20:
            n_fruit = 2
        else:
            n_fruit = [2, 3, 2, 3, 2][sid % 5]
        n_fruit = max(1 if not targets else 0, min(n_fruit, 4 - len(targets)))
        fruit_kinds = [k for k in kinds if all(k != t for t, _ in targets)]
        if "pig" in features and 2 in fruit_kinds and n_fruit:
            # The pig steals radishes: make them count.
            chosen = [2] + pick_distinct(rng, [k for k in fruit_kinds if k != 2], n_fruit - 1)
        else:
            chosen = pick_distinct(rng, fruit_kinds, n_fruit)
        per_kind = per_kind_rate(sid) * breather(sid) * (0.8 + 0.2 * open_cells / 64.0)
        per_kind *= 1.0 - 0.08 * len(targets)  # flowers, eggs and water take moves too
        if mode == BOSS:
            per_kind *= 1.3
        for k in sorted(chosen):
            targets.append((k, scaled(moves * per_kind, knob["amount"])))
        # Harder stages give the target kinds a little less weight.
        weights = {}
        if mode != BOSS and breather(sid) == 1.0 and sid > 30:
            for k in chosen:
                weights[k] = 85 if sid < 100 else 80
        spawn = spawn_rows(kinds, weights, extra_spawn)
        # A start board without a move is shuffled at once; keep that rare.
        if dead_start_rate(board, spawn, rng) > MAX_DEAD_STARTS:
            raise Retry("dead starts")
        if dead_start_rate(board, spawn, rng, trials=240) > MAX_DEAD_STARTS:  # not just lucky
            raise Retry("dead starts")
        return board, moves, spawn, targets

    board, moves, spawn, targets = design_until(sid, build, eases=True)
    steal = "rabbit" if "pig" in features else None
    contextual = "None" if mode == CLASSIC and sid > 10 else None
    rec = record(sid, mode, moves, stars_for(sid, mode), spawn, board.state(), targets,
                 booster_for(sid, features), steal=steal, contextual=contextual)
    return weighted(rec, knob), features


def tuned(rec, weights=True):
    """A tutorial or sample stage's record with its knobs: moves added, fruit target amounts scaled,
    the target kinds' spawn weights (not on the samples); the board and what a lesson teaches stay."""
    knob = knob_of(rec["id"])
    level = rec["level"]
    level["numberOfTurns"] = max(5, level["numberOfTurns"] + knob["moves"])
    for t in level["itemTargets"]:
        if 1 <= t["type"] <= 6 and t["amount"]:
            t["amount"] = scaled(t["amount"], knob["amount"])
    return weighted(rec, knob) if weights else rec


def tutorial_stage(sid):
    """The fourteen tutorial stages, each built around what it teaches."""
    t = tutorial_design(sid)
    if t is None:
        return None
    rec, features = t
    return tuned(rec), features


def tutorial_design(sid):
    kinds5 = [1, 2, 3, 4, 5]
    if sid == 1:
        def build(rng):
            a, b, c, d = pick_distinct(rng, kinds5, 4)
            fixed = {35: a, 43: a, 52: a, 51: b, 30: c, 38: c, 54: c, 47: c, 46: d}
            steps = [("swap", 52, 51, "three"), ("swap", 46, 47, "four")]
            targets = sorted({a, c})
            board = tutorial_board(sid, kinds5, fixed, steps, targets, rng)
            return board, [(t, 10) for t in targets]
        board, targets = design_until(sid, build)
        return record(sid, CLASSIC, 15, [100, 130, 160], spawn_rows(kinds5), board.state(), targets, "PlusOne"), []
    if sid == 2:
        def build(rng):
            a, x = pick_distinct(rng, kinds5, 2)
            fixed = {34: a, 35: a, 37: a, 38: a, 28: a, 36: x}
            steps = [("shovel", 36, 36, "five")]
            board = tutorial_board(sid, kinds5, fixed, steps, [a], rng)
            other = next(k for k in kinds5 if k not in (a,))
            return board, [(a, 15), (other, 10)]
        board, targets = design_until(sid, build)
        return record(sid, CLASSIC, 16, [100, 120, 140], spawn_rows(kinds5), board.state(), targets, "Shovel"), []
    if sid == 3:
        def build(rng):
            a, b, t = pick_distinct(rng, kinds5, 3)
            fixed = {45: a, 35: a, 36: a, 29: a, 21: a, 37: b}
            steps = [("cart", 11, 11, None), ("swap", 45, 37, "cross")]
            targets = sorted({a, t})
            board = tutorial_board(sid, kinds5, fixed, steps, targets, rng)
            return board, [(k, 12) for k in targets]
        board, targets = design_until(sid, build)
        return record(sid, CLASSIC, 16, [100, 130, 160], spawn_rows(kinds5), board.state(), targets, "Cart"), []
    if sid == 5:
        def build(rng):
            a, b = pick_distinct(rng, kinds5, 2)
            board = Board(SHAPES["full"])
            board.place_exits()
            board[35].piece = a
            run_tutorial(board, [("wand", 35, 35, None)], [a])
            return board, [(a, 20), (b, 15)]
        board, targets = design_until(sid, build)
        return record(sid, CLASSIC, 17, [100, 130, 160], spawn_rows(kinds5), board.state(), targets, "MagicWand"), []
    if sid == 6:
        board = Board(SHAPES["full"])
        board.place_exits()
        # Cell 36 carries the bomb while the tutorial is due; its eight neighbours stay random fruit.
        return record(sid, CLASSIC, 17, [100, 125, 150], spawn_rows(kinds5), board.state(),
                      [(2, 15), (4, 15)], "Bomb"), []
    if sid == 12:
        def build(rng):
            a, b = pick_distinct(rng, kinds5, 2)
            flowers = {29: FLOWER, 31: FLOWER, 45: FLOWER, 47: FLOWER}
            fixed = dict(flowers)
            fixed.update({30: a, 46: a, 39: a, 38: b})
            steps = [("swap", 39, 38, "flower")]
            t = next(k for k in kinds5 if k not in (a, b))
            board = tutorial_board(sid, kinds5, fixed, steps, [a, t], rng)
            if not board.refill_ok():
                raise Retry("refill")
            return board, [(FLOWER, 4), (a, 15), (t, 15)]
        board, targets = design_until(sid, build)
        return record(sid, CLASSIC, 20, [100, 130, 160], spawn_rows(kinds5), board.state(), targets,
                      "Shovel", contextual="None"), ["flower"]
    if sid == 74:
        kinds6 = [1, 2, 3, 4, 5, 6]

        def build(rng):
            k, p, t = pick_distinct(rng, kinds6, 3)

            def lawn(board):
                for c in range(33, 65):
                    board[c].lawn = True
            fixed = {29: k + 6, 37: p, 45: k, 53: k}
            steps = [("swap", 29, 37, "lawn")]
            board = tutorial_board(sid, kinds6, fixed, steps, [k, t], rng, prepare=lawn)
            return board, [(k, 25), (t, 25)]
        board, targets = design_until(sid, build)
        spawn = spawn_rows([1, 2, 3, 4, 5, 6], None,
                           [{"type": targets[0][0] + 6, "weight": 20, "maxOnBoard": 10}])
        moves = int(round(base_moves(sid))) + 2
        return record(sid, CLASSIC, moves, [100, 130, 160], spawn, board.state(), targets,
                      "CleanFruit", contextual="None"), ["lawn", "dirty"]
    if sid == 158:
        kinds6 = [1, 2, 3, 4, 5, 6]

        def build(rng):
            a, b, t = pick_distinct(rng, kinds6, 3)

            def dirt(board):
                for c in (3, 4, 5, 11, 12, 13, 19, 20, 21):
                    board[c].dirt = True
                for c in range(49, 65):
                    board[c].lawn = True
            fixed = {6: a, 13: a, 21: a, 5: b}
            steps = [("swap", 6, 5, None)]
            board = tutorial_board(sid, kinds6, fixed, steps, [t], rng, prepare=dirt)
            return board, [(a, 30), (t, 35)]
        board, targets = design_until(sid, build)
        moves = int(round(base_moves(sid))) + 2
        return record(sid, CLASSIC, moves, [100, 130, 160], spawn_rows([1, 2, 3, 4, 5, 6]), board.state(),
                      targets, "CleanFruit", contextual="None"), ["dirt", "lawn"]
    return None


def feature_tutorial(sid):
    """Tutorial stages whose steps name no cell: an ordinary stage that surely shows the feature."""
    rec, features = ordinary_stage(sid)
    level = rec["level"]
    level["numberOfTurns"] += 2  # a little slack while the player reads
    if sid == 4:
        level["suggestedBooster"] = "PlusOne"
    return rec, features


def stage_record(sid):
    """The record of one stage and the features it carries."""
    if sid == 10:
        return tuned(sample_10(), weights=False), []
    if sid == 100:
        return tuned(sample_100(), weights=False), ["flower", "pail"]
    t = tutorial_stage(sid)
    if t is not None:
        return t
    if sid in TUTORIAL_STAGES:
        return feature_tutorial(sid)
    return ordinary_stage(sid)


def build_table():
    table = []
    features = {}
    for sid in range(1, STAGES + 1):
        rec, feats = stage_record(sid)
        table.append(rec)
        features[sid] = feats
    return table, features


# ---------------------------------------------------------------------------------------------
# Output in the layout of the samples: one field per line, the board eight cells a line.


def dump(v):
    return json.dumps(v, separators=(", ", ": "))


def format_record(rec):
    level = rec["level"]
    out = ["  {", '    "id": %d,' % rec["id"], '    "level": {']
    lines = []
    for key, value in level.items():
        if key == "gameModeConfiguration":
            if "levelSoftCurrencyInfos" in value:
                rows = ",\n".join("          " + dump(r) for r in value["levelSoftCurrencyInfos"])
                lines.append('      "gameModeConfiguration": {\n        "levelSoftCurrencyInfos": [\n%s\n        ]\n      }' % rows)
            else:
                lines.append('      "gameModeConfiguration": {\n        "outputs": %s\n      }' % dump(value["outputs"]))
        elif key in ("spawnableItems", "itemTargets"):
            rows = ",\n".join("        " + dump(r) for r in value)
            lines.append('      "%s": [\n%s\n      ]' % (key, rows))
        elif key == "boardState":
            rows = []
            for r in range(SIDE):
                rows.append("        " + ", ".join(dump(c) for c in value[r * SIDE:(r + 1) * SIDE]))
            lines.append('      "boardState": [\n%s\n      ]' % ",\n".join(rows))
        else:
            lines.append('      "%s": %s' % (key, dump(value)))
    out.append(",\n".join(lines))
    out.append("    }")
    out.append("  }")
    return "\n".join(out)


def format_table(table):
    return "[\n" + ",\n".join(format_record(r) for r in table) + "\n]\n"


def summary(table, features):
    for rec in table:
        lv = rec["level"]
        tg = " ".join("%d:%d" % (t["type"], t["amount"]) for t in lv["itemTargets"] if t["amount"])
        blocks = sum(1 for c in lv["boardState"] if c == [BLOCK])
        print("%3d %-6s moves %2d  targets %-28s blocks %2d  %s" % (
            rec["id"], "boss" if lv["gameMode"] == BOSS else "", lv["numberOfTurns"], tg, blocks,
            ",".join(features[rec["id"]])))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--check", action="store_true", help="compare with the committed file instead of writing")
    ap.add_argument("--summary", action="store_true", help="print one line per stage")
    ap.add_argument("--out", default=OUT)
    args = ap.parse_args()
    table, features = build_table()
    text = format_table(table)
    json.loads(text)  # the layout must stay valid JSON
    if args.summary:
        summary(table, features)
    if args.check:
        with open(args.out, encoding="utf-8") as f:
            if f.read() != text:
                print("%s differs from the generator's output" % args.out, file=sys.stderr)
                return 1
        return 0
    if not args.summary:
        with open(args.out, "w", encoding="utf-8") as f:
            f.write(text)
        print("wrote %d stages to %s" % (len(table), args.out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
