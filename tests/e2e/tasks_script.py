#!/usr/bin/env python3
"""The touch script of the end-to-end run through the map's dialogs: the login reward, the exchange,
the tasks and an offer-wall reward.

    tasks_script.py --assets DIR --out SCRIPT.json

writes the script and prints, one "name time" a line, the moments worth a screenshot, then
"end T", the game time by which the run is over. Where to touch is read from the layouts
(assets/layouts) through map_script.Layouts, never written down here.

The run, on a saved day 3 of a login streak with daily task A done, 2000 beans and 30 diamonds:
the title; the login popup it opens is closed untaken; the bean button opens the exchange, pack 3
is refused, pack 2 taken (5000 beans, 2 diamonds, the confirmation x3000), the confirmation
closed; the login entry opens the popup again and day 3 is claimed (800 beans); the task entry
opens the tasks, task A is claimed (2 diamonds) and tapped again; the popup is closed. The reward
of 5 diamonds comes at REWARD_AT (--reward-at), while the map is shown.
"""

import argparse
import json
import os
import sys

sys.dont_write_bytecode = True  # no cache files left in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from map_script import Layouts, Script  # noqa: E402

REWARD_AT = 12.0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--assets", required=True)
    ap.add_argument("--out", required=True)
    a = ap.parse_args()
    L = Layouts(a.assets)
    s = Script()
    shots = []

    def shot(name, at):
        shots.append((name, round(at, 2)))

    t = 1.0
    s.tap(t, L.by_outlet("zjm2", "sp_btnplay"), "the title's play image")
    t += 1.0
    shot("login-opened", t - 0.2)
    s.tap(t, L.by_id("lianxudenglu", "close"), "close the login reward untaken")
    t += 0.6
    s.tap(t, L.by_id("ditu", "beansButton"), "the map's bean button: the exchange")
    t += 0.8
    shot("exchange", t - 0.1)
    s.tap(t, L.by_id("goumai_jinbi", "pack3Buy"), "pack 3: 95 diamonds, refused")
    t += 0.6
    s.tap(t, L.by_id("goumai_jinbi", "pack2Buy"), "pack 2: 28 diamonds for 3000 beans")
    t += 0.8
    shot("confirmation", t - 0.1)
    s.tap(t, L.by_outlet("ui_jinbi", "tBtn_buy"), "close the confirmation")
    t += 0.6
    s.tap(t, L.by_id("ditu", "login"), "the map's login entry")
    t += 0.8
    s.tap(t, L.by_id("lianxudenglu", "claim3"), "claim day 3")
    t += 0.6
    shot("login-claimed", t - 0.1)
    s.tap(t, L.by_id("lianxudenglu", "close"), "close the login reward")
    t += 0.6
    s.tap(t, L.by_id("ditu", "task"), "the map's task entry")
    t += 0.8
    s.tap(t, L.by_id("meirirenwu", "taskAClaim"), "claim task A")
    t += 0.6
    shot("task-claimed", t - 0.1)
    s.tap(t, L.by_id("meirirenwu", "taskAClaim"), "task A again: nothing")
    t += 0.6
    s.tap(t, L.by_id("meirirenwu", "close"), "close the tasks")
    t += 0.6
    if t > REWARD_AT - 0.5:
        raise SystemExit("the script runs past the reward's time %.1f" % REWARD_AT)
    shot("tip", REWARD_AT + 0.6)
    shot("tip-gone", REWARD_AT + 3.2)
    s.write(a.out)
    for name, at in shots:
        print(name, at)
    print("reward", REWARD_AT)
    print("end", round(REWARD_AT + 3.4, 2))
    return 0


if __name__ == "__main__":
    sys.exit(main())
