#!/usr/bin/env bash
# Every tutorial stage taught on the binary, on several seeds: the first run plays the whole tutorial
# (its touches made from the tutorial table by tests/Stage/TutorialScriptTest.cpp, which steps the
# very frames the binary steps) and stores it as finished; the next run on the same data folder
# plays the stage again and shows no tutorial. PLOVENDA_TUTORIAL_SEEDS=S plays the seed S alone (the
# sanitizer build does, where every run is ten times slower).
set -u
source "$(dirname "$0")/common.bash"

if [ -n "${PLOVENDA_TUTORIAL_SEEDS:-}" ]; then
    make_scripts "*TutorialScriptTest.*Seed${PLOVENDA_TUTORIAL_SEEDS}"
    wanted=14
else
    make_scripts '*TutorialScriptTest.*'
    wanted=42
fi

runs=0
for script in "$WORK"/scripts/teach_*_again.json; do
    [ -e "$script" ] || break
    first=$(basename "$script" _again.json)
    stage=$(echo "$first" | cut -d_ -f2)
    for name in "$first" "${first}_again"; do
        end=$(cat "$WORK/scripts/$name.end")
        # shellcheck disable=SC2046
        "$PLOVENDA" --headless $(cat "$WORK/scripts/$name.args") --data-dir "$WORK/$first" \
            --script "$WORK/scripts/$name.json" --screenshot "$end:$WORK/$name.png" \
            >"$WORK/$name.out" 2>"$WORK/$name.err" || { fail "$name run exited $?"; tail -20 "$WORK/$name.err" >&2; }
        check_png "$WORK/$name.png" "$WORK/$name.out"
        grep -q "^tutorials: finished.*[ ,]$stage\(,\|$\)" "$WORK/$name.out" ||
            fail "$name: stage $stage is not stored as finished ($(grep '^tutorials' "$WORK/$name.out"))"
    done
    grep -q "tutorial of stage $stage shows" "$WORK/$first.err" || fail "$first: the tutorial did not show"
    grep -q "tutorial of stage $stage finished" "$WORK/$first.err" || fail "$first: the tutorial did not finish"
    ! grep -q "tutorial of stage $stage shows" "$WORK/${first}_again.err" || fail "${first}_again: shown again"
    runs=$((runs + 1))
done
[ "$runs" -ge "$wanted" ] || fail "only $runs tutorial runs were made, $wanted wanted (14 stages on each seed)"

finish
