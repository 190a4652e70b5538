#!/usr/bin/env bash
# The pause dialog on the binary: the effects switched off stay off after a restart; Quit on stage
# 20 leaves at once; on stage 21 it asks first, Cancel keeps the stage running and OK leaves. The
# touches come from the in-process runs of tests/Stage/PauseScriptTest.cpp, which step the very
# frames the binary steps.
set -u
source "$(dirname "$0")/common.bash"

make_scripts 'PauseScriptTest.*'

# run NAME DATA [left]: replays the run NAME on the binary on the data folder DATA, with a screenshot at
# its end; "left" when the run leaves the stage (until the world map exists that screen is empty).
run() {
    local name=$1 data=$2 left=${3:-} end
    end=$(cat "$WORK/scripts/$name.end")
    # shellcheck disable=SC2046
    "$PLOVENDA" --headless $(cat "$WORK/scripts/$name.args") --data-dir "$WORK/$data" \
        --script "$WORK/scripts/$name.json" --screenshot "$end:$WORK/$name.png" \
        >"$WORK/$name.out" 2>"$WORK/$name.err" || { fail "$name run exited $?"; tail -20 "$WORK/$name.err" >&2; }
    if [ -z "$left" ]; then check_png "$WORK/$name.png" "$WORK/$name.out"; else [ -s "$WORK/$name.png" ] || fail "no $name.png"; fi
}
line() { grep "^$2: " "$WORK/$1.out"; }

run pause_effects effects
[ "$(line pause_effects sound)" = "sound: music on effects off" ] || fail "pause_effects: $(line pause_effects sound)"
"$PLOVENDA" --headless --quit-after 0.1 --data-dir "$WORK/effects" >"$WORK/restart.out" 2>/dev/null ||
    fail "the restart exited $?"
[ "$(line restart sound)" = "sound: music on effects off" ] || fail "after a restart: $(line restart sound)"

run quit20 quit20 left
[ "$(line quit20 stage)" = "stage: none" ] || fail "quit20: $(line quit20 stage)"

run quit21_asked asked
grep -q '^stage: 21 ' "$WORK/quit21_asked.out" || fail "quit21_asked: $(line quit21_asked stage)"

run quit21_cancel cancel
moves=$("$PLOVENDA" --headless --stage 21 --quit-after 0.1 --data-dir "$WORK/fresh21" 2>/dev/null |
    sed -n 's/^stage: 21 moves left //p')
[ -n "$moves" ] || fail "stage 21 did not start"
[ "$(line quit21_cancel stage)" = "stage: 21 moves left $((moves - 1))" ] ||
    fail "quit21_cancel: $(line quit21_cancel stage), expected one move played of $moves"

run quit21_ok ok left
[ "$(line quit21_ok stage)" = "stage: none" ] || fail "quit21_ok: $(line quit21_ok stage)"

finish
