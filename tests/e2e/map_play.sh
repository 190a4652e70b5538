#!/usr/bin/env bash
# The way into a stage and back on the real binary, from scripts of touches: the title, the world
# map, the stage-start popup, the boss bonus chooser, a stage won, lost, given up and retried. Where
# to touch comes from the layouts and the winning (or losing) swaps from plovenda-harness, both read
# at test time by map_script.py; what happened is read from the saved progress, the exit lines, the
# native bridge's log and the screenshots.
#
# Stage 1 teaches its first two swaps on a new player's first play: its scripts make the taught
# swaps first.
set -u
source "$(dirname "$0")/common.bash"

HARNESS="$BUILD/tools/harness/plovenda-harness"
TESTS="$BUILD/tests/tests_Map"
ASSETS="$(cd "$(dirname "$0")/../../assets" && pwd)"
SCRIPT="$(dirname "$0")/map_script.py"
SEED=3
command -v python3 >/dev/null || { echo "skipped: no python3 to write the touch scripts"; exit 0; }
[ -x "$HARNESS" ] || { echo "FAIL: $HARNESS is missing (build the tools)" >&2; exit 1; }
[ -x "$TESTS" ] || { echo "FAIL: $TESTS is missing (build the tests)" >&2; exit 1; }

# run NAME [--frontier F]: writes NAME's script, plays it on a data folder of its own (made already
# when it holds saved progress), screenshots at the given times ("T:label" ...) and at its end.
run() {
    local name=$1
    shift
    local extra=()
    [ "${1:-}" = "--frontier" ] && { extra=(--frontier "$2"); shift 2; }
    local end
    if ! end=$(python3 "$SCRIPT" "$name" --harness "$HARNESS" --assets "$ASSETS" --seed $SEED \
            --cache "$WORK" "${extra[@]}" --out "$WORK/$name.json" 2>"$WORK/$name.gen"); then
        fail "$name: no script: $(tail -3 "$WORK/$name.gen")"
        return 1
    fi
    local shots=()
    for s in "$@"; do shots+=(--screenshot "${s%%:*}:$WORK/$name-${s##*:}.png"); done
    shots+=(--screenshot "$end:$WORK/$name-end.png")
    mkdir -p "$WORK/$name"
    "$PLOVENDA" --headless --seed $SEED --data-dir "$WORK/$name" --script "$WORK/$name.json" "${shots[@]}" \
        --quit-after "$(awk -v e="$end" 'BEGIN { print e + 0.2 }')" >"$WORK/$name.out" 2>"$WORK/$name.err"
    local rc=$?
    [ $rc -eq 0 ] || { fail "$name run exited $rc"; tail -20 "$WORK/$name.err" >&2; }
    for s in "$@" end; do check_png "$WORK/$name-${s##*:}.png" "$WORK/$name.out"; done
}
line() { grep "^$2: " "$WORK/$1.out"; }
events() { grep -o "\"event\":\"$2\"" "$WORK/$1/native_bridge.jsonl" 2>/dev/null | wc -l; }
expect() {  # expect NAME KEY PATTERN
    line "$1" "$2" | grep -Eq "^$2: $3\$" || fail "$1: $(line "$1" "$2") (expected $2: $3)"
}

# A new player: the title, then the map with stage 1 open under the head and 2 to 160 locked.
run newplayer 0.9:title
expect newplayer map "shown yes open 1-1 badges none head 1 popup none"
expect newplayer progress "frontier 1 stars none"
expect newplayer stage "none"

# Stage 1 won from the map: the win screen, then Next: stage 1 wears its stars, the head has glided
# to stage 2, which is open, and its popup is up. The stage's reward is paid once.
run win
expect win progress "frontier 2 stars 1:[123]"
expect win map "shown yes open 1-2 badges 1:[123] head 2 popup 2"
expect win stage "none"
expect win balances "beans (2075|2125|2250) diamonds 50"
[ "$(events win start_stage)" -eq 1 ] || fail "win: $(events win start_stage) stage starts"
[ "$(events win next_stage)" -eq 1 ] || fail "win: Next was not reported"
# The saved progress, as a later run reads it.
"$PLOVENDA" --headless --quit-after 0.1 --data-dir "$WORK/win" >"$WORK/win-later.out" 2>/dev/null
grep -Eq '^progress: frontier 2 stars 1:[123]$' "$WORK/win-later.out" || fail "win: saved $(grep '^progress' "$WORK/win-later.out")"

# Stage 1 lost, then Give up: the map alone, nothing won.
run lose
expect lose map "shown yes open 1-1 badges none head 1 popup none"
expect lose progress "frontier 1 stars none"
expect lose stage "none"
[ "$(events lose giveup_stage)" -eq 1 ] || fail "lose: the give-up was not reported"

# Stage 1 lost, then Retry: the popup over the emptied screen, whose Play starts stage 1 again,
# with all its moves (the table's, read here: the table is tuned by play and may change).
run retry
moves1=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))[0]["level"]["numberOfTurns"])' \
    "$ASSETS/stages/stages.json")
expect retry stage "1 moves left $moves1"
expect retry map "shown no open 1-1 badges none head 1 popup none"
[ "$(events retry retry_stage)" -eq 1 ] || fail "retry: the retry was not reported"
[ "$(events retry start_stage)" -eq 2 ] || fail "retry: $(events retry start_stage) stage starts, expected 2"
[ "$(grep -c 'stage 1 started' "$WORK/retry.err")" -eq 2 ] || fail "retry: stage 1 did not start twice"

# A boss stage below the frontier through the chooser's bonus level 1: 1000 beans taken once.
mkdir -p "$WORK/boss"
if PLOVENDA_MAP_E2E_FOLDER="$WORK/boss" "$TESTS" --gtest_filter='MapSavedFrontierTest.*' >"$WORK/boss.gen" 2>&1; then
    run boss --frontier 11 2.5:popup 3.5:chooser
    expect boss stage "10 moves left 18"
    expect boss balances "beans 1000 diamonds 50"
    expect boss progress "frontier 11 stars none"
    grep -q 'stage 10 started (bonus 1)' "$WORK/boss.err" || fail "boss: stage 10 did not start at bonus level 1"
else
    tail -20 "$WORK/boss.gen" >&2
    fail "boss: the saved frontier for the run could not be made"
fi

finish
