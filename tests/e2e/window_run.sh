#!/usr/bin/env bash
# The game in a real window: under an X server of its own (Xvfb, started here, so a machine with no
# display runs it too), driven by touch scripts. One run goes from the title through the world map,
# the stage-start popup and the boss bonus chooser into the boss stage; another opens the boss stage
# and makes its first swap. Each must draw its picture in the window (window-probe reads the
# window's pixels back from the X server), end as the same script ends headless, and save real
# screenshots.
set -u
source "$(dirname "$0")/common.bash"

PROBE="$BUILD/tools/window-probe"
STAGE_TESTS="$BUILD/tests/tests_Stage"
MAP_TESTS="$BUILD/tests/tests_Map"
HARNESS="$BUILD/tools/harness/plovenda-harness"
ASSETS="$(cd "$(dirname "$0")/../../assets" && pwd)"
MAP_SCRIPT="$(dirname "$0")/map_script.py"

command -v Xvfb >/dev/null || { echo "FAIL: no Xvfb (tools/ensure-deps.sh installs xvfb)" >&2; exit 1; }
[ -x "$PROBE" ] || { echo "FAIL: $PROBE is missing (build the tools)" >&2; exit 1; }
[ -x "$STAGE_TESTS" ] || { echo "FAIL: $STAGE_TESTS is missing (build the tests)" >&2; exit 1; }

# An X server on a display nobody else uses: it writes the number it took once it is ready. The
# screen is tall enough for the whole 640 × 1136 window, so screenshots match the headless size.
: >"$WORK/display"
Xvfb -displayfd 3 -screen 0 1280x1200x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.err" &
XVFB=$!
trap 'kill $XVFB 2>/dev/null; wait $XVFB 2>/dev/null; rm -rf "$WORK"' EXIT
for _ in $(seq 200); do
    [ -s "$WORK/display" ] && break
    sleep 0.05
done
[ -s "$WORK/display" ] || { cat "$WORK/xvfb.err" >&2; echo "FAIL: Xvfb did not start" >&2; exit 1; }
DISPLAY=":$(head -1 "$WORK/display")"
export DISPLAY

# windowed NAME ARGS...: the game in the window under the probe, screenshots saved by the game.
windowed() {
    local name=$1
    shift
    env -u SDL_VIDEODRIVER "$PROBE" --name "Plovenda" --quit-after 120 -- "$PLOVENDA" "$@" \
        >"$WORK/$name.out" 2>"$WORK/$name.err"
    local rc=$?
    [ $rc -eq 0 ] || { fail "$name: the window was not shown with a picture (probe exit $rc)"; tail -20 "$WORK/$name.err" >&2; }
    grep -q '^exit 0$' "$WORK/$name.out" || fail "$name: the game ended with $(grep -E '^(exit|signal) ' "$WORK/$name.out")"
    grep -q '^drawing: software' "$WORK/$name.err" ||
        fail "$name: the window did not draw in software: $(grep '^drawing:' "$WORK/$name.err")"
}
# same NAME KEY: the line KEY of the windowed run is the headless run's.
same() {
    local w h
    w=$(grep "^$2: " "$WORK/$1.out")
    h=$(grep "^$2: " "$WORK/$1-headless.out")
    [ -n "$h" ] || { fail "$1: the headless run printed no $2 line"; return; }
    [ "$w" = "$h" ] || fail "$1: windowed '$w', headless '$h'"
}

# --- the boss stage's first swap (the touches of the stage tests' winning play-through) -------------
mkdir -p "$WORK/scripts"
if PLOVENDA_STAGE_SCRIPT_DIR="$WORK/scripts" "$STAGE_TESTS" --gtest_filter='StagePlayScriptTest.*' \
        >"$WORK/gen.out" 2>&1; then
    # shellcheck disable=SC2046
    args=($(cat "$WORK/scripts/win.args"))
    # The first swap and its cascade are over well before the second swap.
    second=$(grep -o '"t": [0-9.]*' "$WORK/scripts/win.json" | awk '{print $2}' | sed -n 4p)
    quit=$(awk -v s="$second" 'BEGIN { printf "%.2f", s - 0.5 }')
    shot=$(awk -v q="$quit" 'BEGIN { printf "%.2f", q - 0.3 }')
    windowed swap "${args[@]}" --data-dir "$WORK/swap" --script "$WORK/scripts/win.json" \
        --screenshot "1:$WORK/swap-cascade.png" --screenshot "$shot:$WORK/swap-rest.png" --quit-after "$quit"
    "$PLOVENDA" --headless "${args[@]}" --data-dir "$WORK/swap-headless" --script "$WORK/scripts/win.json" \
        --quit-after "$quit" >"$WORK/swap-headless.out" 2>/dev/null
    grep -q '^drawn ms ' "$WORK/swap.out" || fail "swap: the window never showed a picture"
    check_png "$WORK/swap-cascade.png" "$WORK/swap.out"
    check_png "$WORK/swap-rest.png" "$WORK/swap.out"
    same swap stage
    grep -Eq '^stage: [0-9]+ moves left [0-9]+$' "$WORK/swap.out" || fail "swap: no stage line"
    start=$("$PLOVENDA" --headless "${args[@]}" --data-dir "$WORK/fresh" --quit-after 0.2 2>/dev/null | grep '^stage: ')
    [ "$(grep '^stage: ' "$WORK/swap.out")" != "$start" ] || fail "swap: the swap was not made ($start)"
else
    tail -20 "$WORK/gen.out" >&2
    fail "the play-through that makes the touch script failed"
fi

# --- title, map, popup, chooser, boss stage (where to touch found at test time, as map_play.sh does)
if command -v python3 >/dev/null && [ -x "$MAP_TESTS" ] && [ -x "$HARNESS" ]; then
    mkdir -p "$WORK/map"
    if PLOVENDA_MAP_E2E_FOLDER="$WORK/map" "$MAP_TESTS" --gtest_filter='MapSavedFrontierTest.*' \
            >"$WORK/map.gen" 2>&1 &&
        end=$(python3 "$MAP_SCRIPT" boss --harness "$HARNESS" --assets "$ASSETS" --seed 3 \
            --frontier 11 --out "$WORK/map.json" 2>>"$WORK/map.gen"); then
        cp -r "$WORK/map" "$WORK/map-headless"
        quit=$(awk -v e="$end" 'BEGIN { print e + 0.2 }')
        windowed map --seed 3 --data-dir "$WORK/map" --script "$WORK/map.json" \
            --screenshot "2.5:$WORK/map-popup.png" --screenshot "$end:$WORK/map-end.png" --quit-after "$quit"
        "$PLOVENDA" --headless --seed 3 --data-dir "$WORK/map-headless" --script "$WORK/map.json" \
            --quit-after "$quit" >"$WORK/map-headless.out" 2>/dev/null
        check_png "$WORK/map-popup.png" "$WORK/map.out"
        check_png "$WORK/map-end.png" "$WORK/map.out"
        same map stage
        same map balances
        same map progress
    else
        tail -20 "$WORK/map.gen" >&2
        fail "map: the script of the way into the boss stage could not be made"
    fi
else
    echo "the way through the map skipped: it needs python3, tests_Map and the harness"
fi

finish
