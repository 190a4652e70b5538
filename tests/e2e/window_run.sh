#!/usr/bin/env bash
# The game in a real window: under an X server of its own (Xvfb, started here, so a machine with no
# display runs it too), driven by touch scripts. One run goes from the title through the world map,
# the stage-start popup and the boss bonus chooser into the boss stage; another opens the boss stage
# and makes its first swap. Each must draw its picture in the window (window-probe reads the
# window's pixels back from the X server), end as the same script ends headless, and save real
# screenshots. Where the way into the stage stands still between touches, the window's picture
# must be the headless picture pixel for pixel, and what X shows must be what the game saved.
set -u
source "$(dirname "$0")/common.bash"

PROBE="$BUILD/tools/window-probe"
DIFF="$BUILD/tools/image-diff"
STAGE_TESTS="$BUILD/tests/tests_Stage"
MAP_TESTS="$BUILD/tests/tests_Map"
HARNESS="$BUILD/tools/harness/plovenda-harness"
ASSETS="$(cd "$(dirname "$0")/../../assets" && pwd)"
MAP_SCRIPT="$(dirname "$0")/map_script.py"

command -v Xvfb >/dev/null || { echo "FAIL: no Xvfb (tools/ensure-deps.sh installs xvfb)" >&2; exit 1; }
[ -x "$PROBE" ] || { echo "FAIL: $PROBE is missing (build the tools)" >&2; exit 1; }
[ -x "$DIFF" ] || { echo "FAIL: $DIFF is missing (build the tools)" >&2; exit 1; }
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

# windowed NAME [--grab T:FILE]... -- ARGS...: the game in the window under the probe, screenshots
# saved by the game (and grabbed from X by the probe as it saves them).
windowed() {
    local name=$1 grabs=()
    shift
    while [ "$1" != "--" ]; do
        grabs+=("$1")
        shift
    done
    shift
    env -u SDL_VIDEODRIVER "$PROBE" --name "Plovenda" --quit-after 120 "${grabs[@]}" -- "$PLOVENDA" "$@" \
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
# same_picture WHAT A B: the pictures A and B hold the same pixels, not one differing.
same_picture() {
    local said
    said=$("$DIFF" "$2" "$3" 2>&1) || fail "$1: $said ($2, $3)"
}

# --- the boss stage's first swap (the touches of the stage tests' winning play-through) -------------
mkdir -p "$WORK/scripts"
if PLOVENDA_STAGE_SCRIPT_DIR="$WORK/scripts" "$STAGE_TESTS" --gtest_filter='StagePlayScriptTest.*' \
        >"$WORK/gen.out" 2>&1; then
    # shellcheck disable=SC2046
    args=($(cat "$WORK/scripts/win.args"))
    # The first swap's cascade, the boar's hits and the praise still run by then, and the boar's idle
    # loop never stops: the boss stage has no still moment whose picture could match headless (nor
    # does the map run's last picture, in the same stage).
    second=$(grep -o '"t": [0-9.]*' "$WORK/scripts/win.json" | awk '{print $2}' | sed -n 4p)
    quit=$(awk -v s="$second" 'BEGIN { printf "%.2f", s - 0.5 }')
    shot=$(awk -v q="$quit" 'BEGIN { printf "%.2f", q - 0.3 }')
    windowed swap -- "${args[@]}" --data-dir "$WORK/swap" --script "$WORK/scripts/win.json" \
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
        cp -r "$WORK/map" "$WORK/map-start"
        quit=$(awk -v e="$end" 'BEGIN { print e + 0.2 }')
        # The still moments: 0.2 s before each touch after the first, when what the touch before
        # set moving has stopped and the player touches what stands there (the login reward, the
        # map once it has closed, the stage-start popup, the bonus chooser). A windowed frame lands
        # at most 1/15 s late, so the picture is taken before the touch. Before the first touch
        # the title is still animating.
        mapfile -t times < <(grep -o '"t": [0-9.]*' "$WORK/map.json" | awk '{print $2}')
        mapfile -t notes < <(grep -o '"note": "[^"]*"' "$WORK/map.json" | cut -d'"' -f4)
        rests=() shots=() grabs=()
        for ((i = 1; i < ${#times[@]}; i++)); do
            t=$(awk -v t="${times[i]}" 'BEGIN { print t - 0.2 }')
            rests+=("$t")
            shots+=(--screenshot "$t:$WORK/map-still-$t.png")
            grabs+=(--grab "$t:$WORK/map-still-$t-x.ppm")
        done
        [ ${#rests[@]} -ge 3 ] || fail "map: only ${#rests[@]} still moments in the script"
        windowed map "${grabs[@]}" -- --seed 3 --data-dir "$WORK/map" --script "$WORK/map.json" \
            "${shots[@]}" --screenshot "$end:$WORK/map-end.png" --quit-after "$quit"
        "$PLOVENDA" --headless --seed 3 --data-dir "$WORK/map-headless" --script "$WORK/map.json" \
            --quit-after "$quit" >"$WORK/map-headless.out" 2>/dev/null
        check_png "$WORK/map-end.png" "$WORK/map.out"
        same map stage
        same map balances
        same map progress
        for ((i = 0; i < ${#rests[@]}; i++)); do
            t=${rests[i]}
            what="map at $t s (before '${notes[i + 1]}')"
            shot="$WORK/map-still-$t"
            check_png "$shot.png" "$WORK/map.out"
            # The headless picture is the first its run draws, so it is drawn whole: a frame the
            # window redrew only in part (a closed dialog left behind, a moved node not cleared)
            # cannot agree with it. Not one pixel may differ: both draw with the same software
            # path, and at a still moment the frame's time does not matter.
            rm -rf "$WORK/map-still"
            cp -r "$WORK/map-start" "$WORK/map-still"
            "$PLOVENDA" --headless --seed 3 --data-dir "$WORK/map-still" --script "$WORK/map.json" \
                --screenshot "$t:$shot-headless.png" --quit-after "$t" >/dev/null 2>&1
            same_picture "$what, window and headless" "$shot.png" "$shot-headless.png"
            same_picture "$what, X and the game's screenshot" "$shot-x.ppm" "$shot.png"
        done
        # The comparison can fail: two different still moments, from X and from the game, differ.
        if [ ${#rests[@]} -ge 2 ] &&
            "$DIFF" "$WORK/map-still-${rests[0]}-x.ppm" "$WORK/map-still-${rests[1]}.png" >/dev/null 2>&1; then
            fail "image-diff finds the map at ${rests[0]} s and at ${rests[1]} s the same"
        fi
    else
        tail -20 "$WORK/map.gen" >&2
        fail "map: the script of the way into the boss stage could not be made"
    fi
else
    echo "the way through the map skipped: it needs python3, tests_Map and the harness"
fi

finish
