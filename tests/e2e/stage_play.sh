#!/usr/bin/env bash
# `--stage N`: the game opens a stage right after start-up and plays it from a touch script. One run
# wins a boss stage, another runs a stage out of moves; the saved progress says so in a later run,
# and the screenshots show real frames. The touches come from the in-process play-through of the
# stage tests (tests/Stage/StagePlayScriptTest.cpp), which steps the very frames the binary steps,
# so the scripts follow the board's rules as they are today.
set -u
source "$(dirname "$0")/common.bash"

make_scripts 'StagePlayScriptTest.*'

# play NAME [DATA]: replays the run NAME on the binary on the data folder DATA (default: a fresh one
# named after the run); screenshots half-way and once its result screen stands.
play() {
    local name=$1 data=${2:-$1} end half
    end=$(cat "$WORK/scripts/$name.end")
    half=$(awk -v e="$end" 'BEGIN { printf "%.2f", e / 2 }')
    # shellcheck disable=SC2046
    "$PLOVENDA" --headless $(cat "$WORK/scripts/$name.args") --data-dir "$WORK/$data" \
        --script "$WORK/scripts/$name.json" --screenshot "$half:$WORK/$name-play.png" \
        --screenshot "$end:$WORK/$name-end.png" >"$WORK/$name.out" 2>"$WORK/$name.err"
    local rc=$?
    [ $rc -eq 0 ] || { fail "$name run exited $rc"; tail -20 "$WORK/$name.err" >&2; }
    grep -q "stage $(awk '{print $2}' "$WORK/scripts/$name.args") started" "$WORK/$name.err" "$WORK/$name.out" ||
        fail "$name run: the stage did not start"
    check_png "$WORK/$name-play.png" "$WORK/$name.out"
    check_png "$WORK/$name-end.png" "$WORK/$name.out"
}
# saved NAME: the progress line of a later run on the same data folder, read from its save file.
saved() {
    "$PLOVENDA" --headless --quit-after 0.1 --data-dir "$WORK/$1" 2>/dev/null | grep '^progress: '
}

play win
grep -q '^progress: frontier 1 stars 10:[123]$' "$WORK/win.out" ||
    fail "win run: $(grep '^progress' "$WORK/win.out")"
[ -s "$WORK/win/StageInfo.sav" ] || fail "win run: no stage progress saved"
grep -q '^progress: frontier 1 stars 10:[123]$' <(saved win) || fail "win run: saved $(saved win)"
grep -q '^balances: beans [1-9]' "$WORK/win.out" || fail "win run: no balances line"

# A classic frontier stage met with moves left: hero mode plays the rest, the win moves the frontier.
# Stage 1 teaches on its first play; hero mode comes on the next, once the tutorial is done.
play hero_teach hero
play hero hero
grep -q '^progress: frontier 2 stars 1:[123]$' "$WORK/hero.out" ||
    fail "hero run: $(grep '^progress' "$WORK/hero.out")"
grep -q '^progress: frontier 2 stars 1:[123]$' <(saved hero) || fail "hero run: saved $(saved hero)"

# Quitting in the middle of a cascade: every pending step of the board dies with it (the sanitizer
# build watches this run too).
"$PLOVENDA" --headless $(cat "$WORK/scripts/win.args") --data-dir "$WORK/quit" \
    --script "$WORK/scripts/win.json" --quit-after 0.9 >"$WORK/quit.out" 2>"$WORK/quit.err" ||
    { fail "quitting mid-cascade exited $?"; tail -20 "$WORK/quit.err" >&2; }

play lose
grep -q '^progress: frontier 1 stars none$' "$WORK/lose.out" ||
    fail "lose run: $(grep '^progress' "$WORK/lose.out")"
grep -q '^progress: frontier 1 stars none$' <(saved lose) || fail "lose run: saved $(saved lose)"

# Bad stage options: a message and exit 2, never a start.
for line in "--stage" "--stage 0" "--stage 161" "--stage two" "--stage 10 --bonus 3" "--bonus 1" "--stage=4 --bonus=-1" "--stage 3 --stage 4"; do
    # shellcheck disable=SC2086
    "$PLOVENDA" --headless $line >"$WORK/bad.out" 2>"$WORK/bad.err"
    rc=$?
    [ $rc -eq 2 ] || fail "$line: exit $rc, expected 2"
    grep -q -- '--stage\|--bonus' "$WORK/bad.err" || fail "$line: no message"
done
"$PLOVENDA" --help >"$WORK/help" 2>&1 || fail "--help failed"
grep -q -- '--stage N' "$WORK/help" || fail "--help lacks --stage"

finish
