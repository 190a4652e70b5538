#!/usr/bin/env bash
# The map's dialogs on the real binary, from a script of touches on a set day: the login reward of
# day 3 claimed once, the exchange (pack 3 refused, pack 2 taken), daily task A claimed once, and an
# offer-wall reward of 5 diamonds while the map is shown, with its tip. The saved day (streak day 3
# untaken, task A done, 2000 beans, 30 diamonds) is written by an in-process run of tests_Map for
# the same local time; where to touch comes from the layouts (tasks_script.py). What happened is read
# from the exit lines, the native bridge's log, the log lines, the screenshots, and a later run on
# the saved folder; a run on the next day counts day 4 of the streak.
set -u
source "$(dirname "$0")/common.bash"

TESTS="$BUILD/tests/tests_Map"
ASSETS="$(cd "$(dirname "$0")/../../assets" && pwd)"
SCRIPT="$(dirname "$0")/tasks_script.py"
# The day of the run, in local time; pinned zone so the calendar is the same everywhere.
export TZ=UTC0
DAY=2025-03-05T10:00:00
NEXT_DAY=2025-03-06T09:00:00
command -v python3 >/dev/null || { echo "skipped: no python3 to write the touch script"; exit 0; }
[ -x "$TESTS" ] || { echo "FAIL: $TESTS is missing (build the tests)" >&2; exit 1; }

DATA="$WORK/day"
mkdir -p "$DATA"
if ! PLOVENDA_TASKS_E2E_FOLDER="$DATA" PLOVENDA_TASKS_E2E_CLOCK="$DAY" "$TESTS" \
        --gtest_filter='TaskLoginViewTest.ASavedDayWithADoneTaskAndThirtyDiamondsOpensAsSaved' >"$WORK/gen.out" 2>&1; then
    tail -20 "$WORK/gen.out" >&2
    fail "the saved day for the run could not be made"
    finish
fi

python3 "$SCRIPT" --assets "$ASSETS" --out "$WORK/run.json" >"$WORK/times" || { fail "no touch script"; finish; }
at() { awk -v k="$1" '$1 == k { print $2 }' "$WORK/times"; }
shots=()
for name in login-opened exchange confirmation login-claimed task-claimed tip tip-gone; do
    shots+=(--screenshot "$(at $name):$WORK/$name.png")
done

"$PLOVENDA" --headless --seed 3 --data-dir "$DATA" --test-clock "$DAY" --script "$WORK/run.json" \
    --reward-at "$(at reward):5" "${shots[@]}" --quit-after "$(at end)" >"$WORK/run.out" 2>"$WORK/run.err"
rc=$?
[ $rc -eq 0 ] || { fail "the run exited $rc"; tail -20 "$WORK/run.err" >&2; }
for name in login-opened exchange confirmation login-claimed task-claimed tip tip-gone; do
    check_png "$WORK/$name.png" "$WORK/run.out"
done

line() { grep "^$2: " "$1"; }
expect() {  # expect FILE KEY PATTERN
    line "$1" "$2" | grep -Eq "^$2: $3\$" || fail "$(basename "$1"): $(line "$1" "$2") (expected $2: $3)"
}
events() { grep -o "\"event\":\"$1\"" "$DATA/native_bridge.jsonl" 2>/dev/null | wc -l; }

# 2000 + 3000 (pack 2) + 800 (day 3) beans; 30 - 28 (pack 2) + 2 (task A) + 5 (the reward) diamonds.
expect "$WORK/run.out" balances "beans 5800 diamonds 9"
expect "$WORK/run.out" dialogs "map shows beans 5800 diamonds 9 open none"
# Task A paid once and counted once toward the weekly task of daily claims (task B counts apples
# too, 100 of its 150).
expect "$WORK/run.out" tasks "login day 3 claimed yes daily A 100/100 yes B 100/150 no C 0/5 no week 1/10 no"
expect "$WORK/run.out" map "shown yes open 1-1 badges none head 1 popup none"
[ "$(events get_login_reward)" -eq 1 ] || fail "$(events get_login_reward) login rewards reported, expected 1"
[ "$(events complete_mission)" -eq 1 ] || fail "$(events complete_mission) task claims reported, expected 1"
# What each tap did, as the game logged it: pack 3 refused and pack 2 taken with its confirmation,
# day 3 and task A each claimed once (the second tap on A did nothing), their buttons on the
# claimed plate.
once() {  # once TEXT WHAT: TEXT is logged exactly once
    local n
    n=$(grep -cF -- "$1" "$WORK/run.err")
    [ "$n" -eq 1 ] || fail "$2: \"$1\" logged $n times, expected once"
}
once 'exchange: pack 3 refused: 30 diamonds, 95 needed' "pack 3"
once 'exchange: pack 2 taken: 28 diamonds for 3000 beans; the confirmation shows x3000' "pack 2"
[ "$(grep -c 'exchange: pack .* taken' "$WORK/run.err")" -eq 1 ] || fail "more than one exchange was made"
once 'tasks: login day 3 claimed (800 beans); its button shows disabled, yilingqu.png' "login day 3"
once 'tasks: daily task A claimed (2 diamonds); its button shows disabled, yilingqu.png' "task A"
[ "$(grep -c 'tasks: .* claimed (' "$WORK/run.err")" -eq 2 ] || fail "a claim was made that the script did not ask for"
grep -q 'offer-wall reward of 5 diamonds credited' "$WORK/run.err" || fail "the reward was not credited"
# The tip showed for the reward and went by itself before the end of the run.
grep -q 'reward tip: 5 diamonds shown' "$WORK/run.err" || fail "no tip for the reward"
grep -q 'reward tip: gone' "$WORK/run.err" || fail "the tip did not go by itself"

# The saves, as a later run on the same day reads them: nothing is claimable again.
"$PLOVENDA" --headless --quit-after 0.1 --data-dir "$DATA" --test-clock "$DAY" >"$WORK/later.out" 2>"$WORK/later.err"
expect "$WORK/later.out" balances "beans 5800 diamonds 9"
expect "$WORK/later.out" tasks "login day 3 claimed yes daily A 100/100 yes B 100/150 no C 0/5 no week 1/10 no"

# The next day: day 4 of the streak, untaken, and new daily tasks with nothing done; the weekly
# task (its Saturday is the same) keeps its count.
"$PLOVENDA" --headless --quit-after 0.1 --data-dir "$DATA" --test-clock "$NEXT_DAY" >"$WORK/next.out" 2>"$WORK/next.err"
expect "$WORK/next.out" balances "beans 5800 diamonds 9"
expect "$WORK/next.out" tasks "login day 4 claimed no daily A 0/100 no B 0/150 no C 0/5 no week 1/10 no"

# A clock that is no date is refused before anything starts.
"$PLOVENDA" --headless --quit-after 0.1 --data-dir "$WORK/bad" --test-clock 2025-02-30 >/dev/null 2>"$WORK/bad.err"
[ $? -eq 2 ] || fail "--test-clock 2025-02-30 must be a command-line error"
grep -q -- '--test-clock needs' "$WORK/bad.err" || fail "no message for a bad --test-clock"

finish
