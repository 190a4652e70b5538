#!/usr/bin/env python3
"""Tunes the stage table by measured play, to the difficulty curve that docs/stages.md states.

Usage:
    python3 tools/stage-gen/tune_stages.py [--jobs J] [--harness PATH]
        tunes every stage: writes tools/stage-gen/tuning.json (the knobs), assets/stages/stages.json,
        tools/stage-gen/measured.json (the bots' results the curve check reads) and
        tools/stage-gen/certificates.json (one won game per stage, replayed in the tests)
    python3 tools/stage-gen/tune_stages.py --measure [--jobs J]
        measures the current table again and rewrites measured.json and certificates.json only

Each stage's knobs (moves, target amounts, obstacle ease; see gen_stages.py) are searched until the
greedy bot's win rate over a fixed set of seeds sits on the stage's point of the curve; then bosses
are set a little below their neighbours, every stage is checked against the planner (the strong
bot), and stages that ask too much of it are eased. Play is measured by plovenda-harness bot on the
simulator, so the same knobs always give the same numbers.
"""

import argparse
import json
import math
import os
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import Future, ProcessPoolExecutor, ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_stages as gen  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
MEASURED = os.path.join(HERE, "measured.json")
CERTIFICATES = os.path.join(HERE, "certificates.json")
DEFAULT_HARNESS = os.path.join(gen.ROOT, "build", "tools", "harness", "plovenda-harness")

GREEDY_SEEDS = (1, 200)
PLANNER_SEEDS = (1, 60)
PLANNER = "planner"

BOSSES = set(range(10, gen.STAGES + 1, 10)) - {100}
TUTORIALS = set(gen.TUTORIAL_STAGES)
# Late tutorial stages are breathers; their neighbours rise to meet them.
LATE_TUTORIALS = {138, 158}
EASE_MAX = 4
AMOUNT_MIN, AMOUNT_MAX = 0.15, 12.0
WEIGHT_MIN, WEIGHT_MAX = 0.5, 2.0
# The samples keep their spawn tables.
WEIGHTLESS = {10, 100}
ROUNDS = 24


# ---------------------------------------------------------------------------------------------
# The curve: the greedy bot's win rate each stage is tuned to (docs/stages.md states the rules).


def curve(sid):
    if sid in LATE_TUTORIALS:
        return 0.912
    if sid in TUTORIALS:
        return 0.94
    if any(abs(sid - t) == 1 for t in LATE_TUTORIALS):
        return 0.588
    if sid <= 20:
        base = 0.95 if sid % 10 in (9, 1) else 0.93  # a boss's neighbours stand clear above it
    elif sid < 100:
        base = 0.86 - 0.28 * (sid - 21) / 78.0
    else:
        base = 0.52 - 0.14 * (sid - 100) / 60.0
    if sid in BOSSES:
        base -= 0.04 if sid <= 20 else 0.07
    elif sid % 10 == 1:
        base += 0.03  # the stage after a boss breathes
    return base


def tolerance(sid):
    if sid in LATE_TUTORIALS or any(abs(sid - t) == 1 for t in LATE_TUTORIALS):
        return 0.01
    if sid >= 100:
        return 0.03
    return 0.035


def strong_floor(sid):
    return 0.6 if sid >= 100 else 0.4


# The strong bot's tuning aims this far above its floor (its results carry the noise of 60 games).
STRONG_MARGIN = 0.05


def greedy_band(sid):
    """What the curve check requires of the greedy bot alone."""
    if sid in TUTORIALS:
        return 0.9, 1.0
    if sid <= 20:
        return 0.85, 1.0
    if sid >= 100:
        return 0.25, 0.60
    return 0.0, 1.0


# ---------------------------------------------------------------------------------------------
# Designing and measuring


def _design(args):
    sid, knob = args
    gen.set_knob(sid, knob)
    rec, _ = gen.stage_record(sid)
    return rec


# Harness runs going at once. Each plays its games on `jobs` threads; while one run finishes its
# last long games, or the stages of the next are still being designed, the others keep the cores
# busy.
RUNS_AT_ONCE = 3


class Lab:
    """Designs stages and plays them. A stage's record depends only on its knobs, and a bot's
    results only on the record, the player and the seeds: each is made once, so a stage whose knobs
    did not change since it was last played is not designed or played again. Designs run on a
    process pool; the games of a call are split into several harness runs, each started as soon as
    its stages are designed."""

    def __init__(self, harness, jobs):
        self.harness, self.jobs = harness, jobs
        # Loaded before the workers fork, they never read the knobs file (which the tuning
        # rewrites): each design sets its own stage's knob.
        gen.load_knobs()
        self.pool = ProcessPoolExecutor(max_workers=jobs)
        # The pool forks all its workers at the first task: before any thread exists.
        self.pool.submit(int).result()
        self.runs = ThreadPoolExecutor(max_workers=RUNS_AT_ONCE)
        self.designs = {}  # (stage, knob) -> future record
        self.played = {}  # (record, player, seeds, tutorial) -> future row
        self.lock = threading.Lock()

    def close(self):
        self.runs.shutdown()
        self.pool.shutdown()

    def design_async(self, knobs, ids):
        """Stage id -> a future of its record under the given knobs."""
        out = {}
        for sid in ids:
            knob = dict(knobs[sid])
            key = (sid, tuple(sorted(knob.items())))
            if key not in self.designs:
                self.designs[key] = self.pool.submit(_design, (sid, knob))
            out[sid] = self.designs[key]
        return out

    def design(self, knobs, ids):
        return {sid: f.result() for sid, f in self.design_async(knobs, ids).items()}

    def play(self, recs, ids, player, seeds, tutorial=False):
        """Starts the bot on the given stages (records or future records); answers a Played whose
        rows() is stage id -> the harness's row."""
        ids = list(ids)
        size = max(1, -(-len(ids) // (2 * RUNS_AT_ONCE)))
        parts = [self.runs.submit(self._run, [(sid, recs[sid]) for sid in ids[i:i + size]], player, seeds, tutorial)
                 for i in range(0, len(ids), size)]
        return Played(parts)

    def _run(self, stages, player, seeds, tutorial):
        recs = {sid: rec.result() if isinstance(rec, Future) else rec for sid, rec in stages}
        mine, theirs = {}, {}
        with self.lock:
            for sid, rec in recs.items():
                key = (json.dumps(rec, sort_keys=True), player, seeds, tutorial)
                if key in self.played:
                    theirs[sid] = self.played[key]
                else:
                    mine[sid] = self.played[key] = Future()
        try:
            rows = measure(self.harness, recs, list(mine), player, seeds, self.jobs, tutorial)
            for sid, f in mine.items():
                f.set_result(rows[sid])
        except BaseException as e:
            for f in mine.values():
                if not f.done():
                    f.set_exception(e)
            raise
        # Another run's rows are waited for only after this run's own are out: no run waits on one
        # that waits on it.
        return {sid: f.result() for sid, f in {**mine, **theirs}.items()}


class Played:
    def __init__(self, parts):
        self.parts = parts

    def rows(self):
        out = {}
        for p in self.parts:
            out.update(p.result())
        return out


def measure(harness, records, ids, player, seeds, jobs, tutorial=False):
    """Runs the bot on the given stages; answers stage id -> the harness's row."""
    if not ids:
        return {}
    with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as f:
        json.dump([records[sid] for sid in ids], f)
        path = f.name
    try:
        cmd = [harness, "bot", "--stages", path, "--stage", ",".join(str(s) for s in ids),
               "--seeds", "%d..%d" % seeds, "--player", player, "--jobs", str(jobs), "--json"]
        if tutorial:
            cmd.append("--tutorial")
        out = subprocess.run(cmd, check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
    finally:
        os.unlink(path)
    rows = {}
    for line in out.splitlines():
        row = json.loads(line)
        rows[row["stage"]] = row
    return rows


# ---------------------------------------------------------------------------------------------
# The search


OBSTACLE_TYPES = {gen.FLOWER, gen.CHICKEN, gen.DINOSAUR}


class Search:
    """One stage's knob search. The amount factor is bracketed by bisection in log space. When the
    stage is too hard and an obstacle target (flowers, eggs) lags behind the fruit, the obstacles
    ease a step first; when even the least amount is too hard, moves are added; when even the most
    is too easy, a move goes. Stages 1-20 must also need at least half their moves when won: when
    they win too fast they get more moves and more to collect."""

    def __init__(self, sid, knob, target, tol):
        self.sid = sid
        self.knob = dict(knob)
        self.target = target
        self.tol = tol
        self.lo = self.hi = None  # amounts known too easy / too hard
        self.best = None  # (distance, knob)
        self.done = False
        self.fine = False  # bisecting the target kinds' spawn weight, the amount fixed
        self.wlo = self.whi = None
        self.scan = None  # weights still to try around the bisection's end

    def retarget(self, target, tol):
        self.target, self.tol = target, tol
        self.lo = self.hi = None
        self.done = False
        self.best = None
        self.fine = False
        self.wlo = self.whi = None
        self.scan = None

    def step(self, row):
        k = self.knob
        rate = row["winRate"]
        dist = abs(rate - self.target)
        share_ok = self.sid > 20 or not row["wins"] or row["movesShareInWins"] >= 0.56
        if share_ok and (self.best is None or dist < self.best[0]):
            self.best = (dist, dict(k))
        if dist <= self.tol + 1e-9 and share_ok:
            self.done = True
            return
        if dist <= self.tol + 1e-9 and not share_ok:
            # Won too fast: more moves and more to collect.
            k["moves"] += 3
            k["amount"] = min(AMOUNT_MAX, k["amount"] * 1.25)
            self.lo = self.hi = None
            if k["moves"] > 20:
                self.finish()
            return
        if self.fine:
            self.fine_step(rate)
            return
        amount = k["amount"]
        if rate > self.target:  # too easy
            self.lo = amount if self.lo is None else max(self.lo, amount)
            if self.hi is None:
                if amount >= AMOUNT_MAX:
                    k["moves"] -= 1
                    self.lo = None
                    if k["moves"] < -20:
                        self.finish()
                    return
                k["amount"] = min(AMOUNT_MAX, amount * 2.0)
            else:
                k["amount"] = math.sqrt(self.lo * self.hi)
        else:  # too hard
            if self.obstacle_lags(row) and k["ease"] < EASE_MAX:
                k["ease"] += 1
                self.lo = self.hi = None
                return
            self.hi = amount if self.hi is None else min(self.hi, amount)
            if self.lo is None:
                if amount <= AMOUNT_MIN:
                    if k["ease"] < EASE_MAX and self.has_obstacles(row):
                        k["ease"] += 1
                    else:
                        k["moves"] += 2
                    self.lo = self.hi = None
                    k["amount"] = 1.0
                    if k["moves"] > 30:
                        self.finish()
                    return
                k["amount"] = max(AMOUNT_MIN, amount / 2.0)
            else:
                k["amount"] = math.sqrt(self.lo * self.hi)
        if self.lo is not None and self.hi is not None and self.hi / self.lo < 1.02:
            self.finish()

    @staticmethod
    def has_obstacles(row):
        return any(int(t) in OBSTACLE_TYPES for t in row.get("reachByType", {}))

    @staticmethod
    def obstacle_lags(row):
        reach = {int(t): r for t, r in row.get("reachByType", {}).items()}
        obstacles = [r for t, r in reach.items() if t in OBSTACLE_TYPES]
        fruit = [r for t, r in reach.items() if t not in OBSTACLE_TYPES]
        if not obstacles:
            return False
        worst = min(obstacles)
        return worst < 0.9 and (not fruit or worst < min(fruit) - 0.05)

    def finish(self):
        # The amounts' bracket is as fine as whole units go: the spawn weight of the target kinds
        # finishes the job (not on the samples, whose spawn tables stay); else the closest knobs.
        if not self.fine and self.sid not in WEIGHTLESS and self.best is not None:
            self.fine = True
            self.knob = dict(self.best[1])
            self.wlo = self.whi = None
            return
        if self.best is not None:
            self.knob = dict(self.best[1])
        self.done = True

    def fine_step(self, rate):
        k = self.knob
        w = k["weight"]
        if self.scan is not None:
            # Close to the target a stage's win rate jumps between neighbouring weights (each
            # changes every draw of the seeds' games): a few more weights are tried around it.
            if not self.scan:
                self.fine_done()
                return
            k["weight"] = self.scan.pop(0)
            return
        if rate > self.target:  # too easy: the target kinds come more seldom
            self.whi = w if self.whi is None else min(self.whi, w)
            k["weight"] = (self.wlo + w) / 2 if self.wlo is not None else max(WEIGHT_MIN, w - 0.25)
            if w <= WEIGHT_MIN:
                self.fine_done()
                return
        else:
            self.wlo = w if self.wlo is None else max(self.wlo, w)
            k["weight"] = (self.whi + w) / 2 if self.whi is not None else min(WEIGHT_MAX, w + 0.25)
            if w >= WEIGHT_MAX:
                self.fine_done()
                return
        k["weight"] = round(k["weight"], 3)
        if self.wlo is not None and self.whi is not None and self.whi - self.wlo < 0.03:
            mid = (self.wlo + self.whi) / 2
            self.scan = [round(mid + d, 3) for d in (0.007, -0.007, 0.014, -0.014, 0.021, -0.021, 0.028, -0.028)
                         if WEIGHT_MIN <= mid + d <= WEIGHT_MAX]
            k["weight"] = round(mid, 3)

    def fine_done(self):
        self.knob = dict(self.best[1])
        self.done = True


def tune(lab, ids, knobs, log):
    searches = {sid: Search(sid, knobs[sid], curve(sid), tolerance(sid)) for sid in ids}

    def run_rounds(active_ids, label):
        for rnd in range(ROUNDS):
            active = [sid for sid in active_ids if not searches[sid].done]
            if not active:
                return
            for sid in active:
                knobs[sid] = searches[sid].knob
            recs = lab.design_async(knobs, active)
            greedy = lab.play(recs, active, "greedy", GREEDY_SEEDS)
            lesson = lab.play(recs, [sid for sid in active if sid in TUTORIALS], "greedy", GREEDY_SEEDS,
                              tutorial=True)
            greedy, lesson = greedy.rows(), lesson.rows()
            for sid in active:
                row = greedy[sid]
                if sid in lesson:
                    # A tutorial stage sits on the curve as first-timers meet it: lesson first.
                    # Its replay must still win the first twenty's share.
                    replay_short = sid <= 20 and row["winRate"] < 0.87
                    row = dict(lesson[sid], movesShareInWins=row["movesShareInWins"])
                    if replay_short:
                        row["winRate"] = min(row["winRate"], searches[sid].target - 0.1)
                searches[sid].step(row)
            log("%s round %d: %d stages searched, %d left" % (
                label, rnd + 1, len(active), sum(1 for sid in active_ids if not searches[sid].done)))
        for sid in active_ids:
            if not searches[sid].done:
                searches[sid].finish()
        for sid in active_ids:
            knobs[sid] = searches[sid].knob

    run_rounds(list(ids), "curve")

    # Bosses a little below both neighbours.
    around = sorted({n for sid in ids for n in (sid - 1, sid, sid + 1) if 1 <= n <= gen.STAGES})
    settle_bosses(lab, knobs, searches, around, run_rounds, log, raise_neighbours=False)

    # The strong bot: every stage it wins at least 40 % (60 % from stage 100 on). A stage it
    # finds too hard is eased; one already as easy as the curve allows gets more moves (and more
    # to collect), so that skill counts for more than luck.
    for attempt in range(4):
        recs = lab.design_async(knobs, around)
        rating = Rates(lab, recs, around)
        # The late stages are checked whatever their rate: their games start at once.
        late = lab.play(recs, [sid for sid in searches if sid >= 100], PLANNER, PLANNER_SEEDS)
        rates = rating.rates()
        checked = [sid for sid in searches if sid >= 100 or rates.get(sid, 0) < 0.8]
        strong = lab.play(recs, [sid for sid in checked if sid < 100], PLANNER, PLANNER_SEEDS).rows()
        strong.update(late.rows())
        weak = [sid for sid in checked if strong[sid]["winRate"] < strong_floor(sid) + STRONG_MARGIN]
        log("strong check %d: %d stages below the strong bot's floor" % (attempt + 1, len(weak)))
        if not weak:
            break
        again = set(weak)
        for sid in weak:
            s = searches[sid]
            top = greedy_top(sid, rates)
            if s.target + 0.05 <= top:
                s.retarget(min(top, s.target + 0.08), 0.02)
                continue
            s.knob = dict(s.knob, moves=s.knob["moves"] + 3)
            s.retarget(top - 0.02, 0.02)
            if sid in BOSSES:
                # A boss may only rise with its neighbours.
                for n in (sid - 1, sid + 1):
                    if n in searches and n <= gen.STAGES:
                        nt = min(greedy_band(n)[1] - 0.03, rates[n] + 0.06)
                        if nt > searches[n].target:
                            searches[n].retarget(nt, 0.02)
                            again.add(n)
        run_rounds(sorted(again), "strong %d" % (attempt + 1))

    # Bosses again: a boss held up by the strong bot lifts its neighbours instead.
    settle_bosses(lab, knobs, searches, around, run_rounds, log, raise_neighbours=True)

    # Neighbours more than 0.35 apart (bosses aside): the one that is not a tutorial stage
    # moves toward the other.
    rates = Rates(lab, lab.design_async(knobs, around), around).rates()
    mend = set()
    for a in around:
        b = a + 1
        if b not in rates or a in BOSSES or b in BOSSES or abs(rates[a] - rates[b]) <= 0.34:
            continue
        hi, lo = (a, b) if rates[a] > rates[b] else (b, a)
        mover, goal = (lo, rates[hi] - 0.32) if lo not in TUTORIALS else (hi, rates[lo] + 0.32)
        if mover in searches:
            lo_band, hi_band = greedy_band(mover)
            searches[mover].retarget(min(hi_band - 0.01, max(lo_band + 0.01, goal)), 0.012)
            mend.add(mover)
    log("neighbours: %d mended" % len(mend))
    if mend:
        run_rounds(sorted(mend), "neighbours")
    return knobs


def greedy_top(sid, rates):
    """The most the greedy bot may win a stage: its band's top, and for a boss a little less than
    its neighbours."""
    top = greedy_band(sid)[1] - 0.02
    if sid in BOSSES:
        near = [rates[n] for n in (sid - 1, sid + 1) if n in rates]
        if near:
            top = min(top, min(near) - 0.04)
    return top


def settle_bosses(lab, knobs, searches, around, run_rounds, log, raise_neighbours):
    """Every boss a little below both neighbours: the boss comes down, or (when it may not: the
    first twenty's floor, or the strong bot holding it up) its neighbours go up."""
    rates = Rates(lab, lab.design_async(knobs, around), around).rates()
    lower, lift = set(), set()
    for b in sorted(BOSSES):
        near = [n for n in (b - 1, b + 1) if n <= gen.STAGES]
        if b not in searches or any(n not in rates for n in near + [b]):
            continue
        low = min(rates[n] for n in near)
        if rates[b] < low - 0.02:
            continue
        floor = greedy_band(b)[0] + 0.02
        can_lower = low - 0.06 >= floor
        can_lift = all(n in searches and rates[b] + 0.07 <= greedy_band(n)[1] - 0.02 for n in near)
        if can_lower and (not raise_neighbours or not can_lift):
            searches[b].retarget(low - 0.06, 0.02)
            lower.add(b)
        elif can_lift:
            for n in near:
                if rates[n] < rates[b] + 0.04:
                    searches[n].retarget(rates[b] + 0.07, 0.02)
                    lift.add(n)
        else:
            searches[b].retarget(max(floor, low - 0.06), 0.02)
            lower.add(b)
    log("bosses: %d lowered, %d neighbours lifted" % (len(lower), len(lift)))
    again = sorted(lower | lift)
    if again:
        run_rounds(again, "bosses")


class Rates:
    """Each stage's greedy win rate on the curve: a tutorial stage's with its lesson first. The
    games start at once; rates() waits for them."""

    def __init__(self, lab, recs, ids):
        self.ids = ids
        self.greedy = lab.play(recs, ids, "greedy", GREEDY_SEEDS)
        self.lesson = lab.play(recs, [sid for sid in ids if sid in TUTORIALS], "greedy", GREEDY_SEEDS, tutorial=True)

    def rates(self):
        greedy, lesson = self.greedy.rows(), self.lesson.rows()
        return {sid: (lesson if sid in lesson else greedy)[sid]["winRate"] for sid in self.ids}


# ---------------------------------------------------------------------------------------------
# Results and certificates


def certificate_of(row):
    cert = row.get("certificate")
    return None if cert is None else {"seed": cert["seed"], "swaps": cert["swaps"]}


def write_results(lab, recs, log, only=None, previous=None):
    """Measures the table `recs` (stage id -> record): every bot result the curve check reads, and a
    certificate. With `only`, just those stages are played again and the others keep `previous`
    results."""
    ids = sorted(recs) if only is None else sorted(only)
    greedy = lab.play(recs, ids, "greedy", GREEDY_SEEDS)
    strong = lab.play(recs, ids, PLANNER, PLANNER_SEEDS)
    lesson = lab.play(recs, [sid for sid in ids if sid in TUTORIALS], "greedy", GREEDY_SEEDS, tutorial=True)
    greedy, strong, lesson = greedy.rows(), strong.rows(), lesson.rows()
    stages = {s["id"]: s for s in (previous or {}).get("stages", [])}
    certs = {c["id"]: c for c in (previous or {}).get("certificates", [])}
    for sid in ids:
        g, p = greedy[sid], strong[sid]
        entry = {
            "id": sid,
            "fingerprint": g["fingerprint"],
            "boss": recs[sid]["level"]["gameMode"] == gen.BOSS,
            "moves": recs[sid]["level"]["numberOfTurns"],
            "greedy": {k: g[k] for k in ("games", "wins", "winRate", "movesShareInWins", "reach")},
            "strong": {k: p[k] for k in ("games", "wins", "winRate", "reach")},
        }
        if sid in TUTORIALS:
            entry["lesson"] = {k: lesson[sid][k] for k in ("games", "wins", "winRate", "lessonDone")}
        stages[sid] = entry
        cert = certificate_of(g) or certificate_of(p)
        certs.pop(sid, None)
        if cert is None:
            log("stage %d: no bot won a game, so it has no certificate" % sid)
            continue
        certs[sid] = dict({"id": sid, "fingerprint": g["fingerprint"]}, **cert)
    measured = {
        "players": {"greedy": {"seeds": list(GREEDY_SEEDS)}, "strong": {"player": PLANNER, "seeds": list(PLANNER_SEEDS)}},
        "stages": [stages[sid] for sid in sorted(stages)],
    }
    with open(MEASURED, "w", encoding="utf-8") as f:
        f.write(format_measured(measured))
    with open(CERTIFICATES, "w", encoding="utf-8") as f:
        f.write("{\n  \"stages\": [\n" + ",\n".join(
            "    " + json.dumps(certs[c], separators=(",", ":")) for c in sorted(certs)) + "\n  ]\n}\n")
    return dict(measured, certificates=[certs[c] for c in sorted(certs)])


def violations(measured):
    """The stages whose stored results break the curve (what tests/Lab/StageCurveTest.cpp checks)."""
    st = {s["id"]: s for s in measured["stages"]}

    def rate(sid):
        s = st[sid]
        return s["lesson"]["winRate"] if "lesson" in s else s["greedy"]["winRate"]

    bad = set()
    for sid in sorted(st):
        s = st[sid]
        g, p = s["greedy"]["winRate"], s["strong"]["winRate"]
        lo, hi = greedy_band(sid)
        if (sid <= 20 and (g < 0.85 or (s["greedy"]["wins"] and s["greedy"]["movesShareInWins"] < 0.5))) or \
                (sid >= 100 and sid not in TUTORIALS and not 0.25 <= g <= 0.6) or p < strong_floor(sid) or \
                ("lesson" in s and (s["lesson"]["winRate"] < 0.9 or not s["lesson"]["lessonDone"])):
            bad.add(sid)
        if sid + 1 in st and sid not in BOSSES and sid + 1 not in BOSSES and abs(rate(sid) - rate(sid + 1)) > 0.35:
            bad.update({sid, sid + 1} - TUTORIALS or {sid, sid + 1})
        if sid in BOSSES and any(n in st and rate(sid) >= rate(n) for n in (sid - 1, sid + 1)):
            bad.add(sid)
    return sorted(bad)


def format_measured(measured):
    rows = ",\n".join("    " + json.dumps(s, separators=(", ", ": ")) for s in measured["stages"])
    return "{\n  \"players\": %s,\n  \"stages\": [\n%s\n  ]\n}\n" % (json.dumps(measured["players"]), rows)


def write_knobs(knobs):
    stages = {}
    for sid in sorted(knobs):
        k = knobs[sid]
        if k == gen.DEFAULT_KNOB:
            continue
        stages[str(sid)] = {"moves": k["moves"], "amount": round(k["amount"], 4), "ease": k["ease"],
                            "weight": round(k["weight"], 3)}
    with open(gen.TUNING, "w", encoding="utf-8") as f:
        f.write("{\n  \"stages\": {\n" + ",\n".join(
            "    %s: %s" % (json.dumps(s), json.dumps(v, separators=(", ", ": "))) for s, v in stages.items()) + "\n  }\n}\n")


def gen_table(lab):
    """The table as the knobs file makes it (what gen_stages.py builds): stage id -> record."""
    gen.load_knobs()
    return lab.design({sid: gen.knob_of(sid) for sid in range(1, gen.STAGES + 1)}, range(1, gen.STAGES + 1))


def table_of(lab):
    """Rewrites the table from the knobs file; answers its records."""
    recs = gen_table(lab)
    with open(gen.OUT, "w", encoding="utf-8") as f:
        f.write(gen.format_table([recs[sid] for sid in sorted(recs)]))
    return recs


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--jobs", type=int, default=6, help="design processes, and bot threads of each harness run (default 6)")
    ap.add_argument("--harness", default=DEFAULT_HARNESS, help="the plovenda-harness to measure with")
    ap.add_argument("--measure", action="store_true", help="only measure the current table")
    ap.add_argument("--stages", help="tune only these stages (e.g. 40..60,75); the others keep their knobs")
    args = ap.parse_args()
    if not os.access(args.harness, os.X_OK):
        print("tune_stages: no harness at %s (build it first)" % args.harness, file=sys.stderr)
        return 2
    start = time.time()
    lab = Lab(args.harness, args.jobs)

    def log(text):
        print("[%6.1f s] %s" % (time.time() - start, text), flush=True)

    if not args.measure:
        ids = list(range(1, gen.STAGES + 1))
        if args.stages:
            ids = []
            for part in args.stages.split(","):
                lo, _, hi = part.partition("..")
                ids.extend(range(int(lo), int(hi or lo) + 1))
        knobs = {sid: dict(gen.knob_of(sid)) for sid in range(1, gen.STAGES + 1)}
        # Tuning a few stages keeps the others' stored results.
        measured = None
        if args.stages and os.path.exists(MEASURED):
            with open(MEASURED, encoding="utf-8") as f:
                measured = json.load(f)
            with open(CERTIFICATES, encoding="utf-8") as f:
                measured["certificates"] = json.load(f)["stages"]
        # A pass tunes the stages; the table's results then show what still breaks the curve (the
        # noise of a few hundred games, or one fix undoing another), and those stages and their
        # neighbours are tuned again from where they stand.
        for attempt in range(4):
            knobs = tune(lab, ids, knobs, log)
            write_knobs(knobs)
            recs = table_of(lab)
            log("wrote the table")
            measured = write_results(lab, recs, log, only=None if measured is None else ids, previous=measured)
            bad = violations(measured)
            log("pass %d: %d stages off the curve%s" % (attempt + 1, len(bad), (": " + str(bad)) if bad else ""))
            if not bad:
                break
            ids = sorted({n for sid in bad for n in (sid - 1, sid, sid + 1) if 1 <= n <= gen.STAGES})
    else:
        write_results(lab, gen_table(lab), log)
    lab.close()
    log("wrote %s and %s" % (os.path.relpath(MEASURED, gen.ROOT), os.path.relpath(CERTIFICATES, gen.ROOT)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
