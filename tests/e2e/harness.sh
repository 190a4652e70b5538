#!/usr/bin/env bash
# The developer harness through its real binary: a stage's board from a seed, its grid print, the
# match finder, a swap resolved through the whole turn, moves and hints, a shuffle, bad input.
set -u
source "$(dirname "$0")/common.bash"

HARNESS="$BUILD/tools/harness/plovenda-harness"
STAGES="$(cd "$(dirname "$0")/../data/stages" && pwd)"
if [ ! -x "$HARNESS" ]; then
    fail "no harness at $HARNESS"
    finish
fi
flat() { tr -d ' \n' <"$1"; }  # the JSON on one line, for plain substring checks

# print: 8 rows of 8 values, each followed by one blank; a seed gives the same board every time.
"$HARNESS" print --stages "$STAGES/stage_10.json" --stage 10 --seed 7 >"$WORK/p7" 2>"$WORK/err" || fail "print exited $?"
[ "$(wc -l <"$WORK/p7")" -eq 8 ] || fail "print wrote $(wc -l <"$WORK/p7") lines, not 8"
grep -qvE '^([0-9]+ ){8}$' "$WORK/p7" && fail "print: a line is not 8 values each followed by one blank"
sed -n 3p "$WORK/p7" | awk '{ exit !($4 == 6 && $5 == 6 && $6 == 1) }' || fail "print: stage 10's fixed 6 6 1 not in row 3"
"$HARNESS" print --stages "$STAGES/stage_10.json" --stage 10 --seed 7 >"$WORK/p7b" 2>/dev/null
cmp -s "$WORK/p7" "$WORK/p7b" || fail "print: the same seed printed two boards"
"$HARNESS" print --stages "$STAGES/stage_10.json" --stage 10 --seed 8 >"$WORK/p8" 2>/dev/null
cmp -s "$WORK/p7" "$WORK/p8" && fail "print: seeds 7 and 8 printed the same board"

# build: the board as JSON, read back by the other commands.
"$HARNESS" build --stages "$STAGES/stage_100.json" --stage 100 --seed 5 >"$WORK/b100.json" 2>"$WORK/err" ||
    fail "build exited $?"
flat "$WORK/b100.json" | grep -q '"stage":{"id":100' || fail "build: no stage 100 record in the board"
"$HARNESS" print --board "$WORK/b100.json" >"$WORK/p100" 2>/dev/null || fail "print --board exited $?"
[ "$(wc -l <"$WORK/p100")" -eq 8 ] || fail "print --board wrote $(wc -l <"$WORK/p100") lines"
"$HARNESS" find --board "$WORK/b100.json" >"$WORK/f100" 2>/dev/null || fail "find exited $?"
flat "$WORK/f100" | grep -q '"found":false' || fail "find: a start board holds a line"

# A hand-written board: apples in 57, 58 and 60; the swap of 59 and 60 lines them up.
cat >"$WORK/apples.json" <<'BOARD'
{
  "rows": [
    "2e 3e 4e 5e 6e 2e 3e 4e",
    "3 4 5 6 2 3 4 5",
    "4 5 6 2 3 4 5 6",
    "5 6 2 3 4 5 6 2",
    "6 2 3 4 5 6 2 3",
    "2 3 4 5 6 2 3 4",
    "3 4 5 6 2 3 4 5",
    "1 1 2 1 3 4 5 6"
  ]
}
BOARD
"$HARNESS" moves --board "$WORK/apples.json" >"$WORK/moves" 2>/dev/null || fail "moves exited $?"
flat "$WORK/moves" | grep -q '"hasMove":true,"swaps":\[\[59,60\]\],"hints":\[{"cells":\[57,58,60\],"bomb":false}\]' ||
    fail "moves: expected the one swap 59-60 and its hint, got $(flat "$WORK/moves")"

"$HARNESS" resolve --board "$WORK/apples.json" --swap 59 60 --seed 3 >"$WORK/r" 2>/dev/null || fail "resolve exited $?"
r=$(flat "$WORK/r")
echo "$r" | grep -q '"charged":true' || fail "resolve: the swap was not charged"
echo "$r" | grep -q '"groups":\[{"ftype":5,"array":\[57,58,59\]' || fail "resolve: no three of apples"
echo "$r" | grep -q '"removed":\[59,58,57\]' || fail "resolve: removal not 59, 58, 57"
echo "$r" | grep -q '"collected":{"1":3' || fail "resolve: three apples not collected"
echo "$r" | grep -q '"movesLeft":19' || fail "resolve: one move not spent"
echo "$r" | grep -q '"leftEmpty":\[\]' || fail "resolve: cells left empty"
"$HARNESS" resolve --board "$WORK/apples.json" --swap 1 2 --seed 3 >"$WORK/r2" 2>/dev/null || fail "resolve 1 2 exited $?"
flat "$WORK/r2" | grep -q '"swappedBack":true' || fail "resolve: a swap without a line did not go back"
flat "$WORK/r2" | grep -q '"charged":false' || fail "resolve: a swap without a line was charged"
"$HARNESS" print --board "$WORK/r" >/dev/null 2>&1 || fail "the board of resolve does not read back"

# shuffle: a plan, a board without a line and with a move.
"$HARNESS" shuffle --board "$WORK/apples.json" --seed 4 >"$WORK/s" 2>/dev/null || fail "shuffle exited $?"
s=$(flat "$WORK/s")
echo "$s" | grep -q '"planned":true' || fail "shuffle: no plan"
echo "$s" | grep -q '"hasMove":true' || fail "shuffle: the board has no move after it"
"$HARNESS" find --board "$WORK/s" >"$WORK/fs" 2>/dev/null
flat "$WORK/fs" | grep -q '"found":false' || fail "shuffle: the shuffled board holds a line"

# Bad input: a usage error exits 2, a bad file 1, always with a message and never a crash.
for args in "" "bogus" "print --seed x" "resolve --board $WORK/apples.json" "build --stages $STAGES/stage_10.json"; do
    # shellcheck disable=SC2086
    "$HARNESS" $args >/dev/null 2>"$WORK/err"
    rc=$?
    [ $rc -eq 2 ] || fail "'$args': exit $rc, expected 2"
    [ -s "$WORK/err" ] || fail "'$args': no message"
done
echo '{"rows": ["1 2"]}' >"$WORK/short.json"
echo '{"rows": [' >"$WORK/broken.json"
for args in "find --board $WORK/none.json" "find --board $WORK/short.json" "find --board $WORK/broken.json" \
    "build --stages $STAGES/stage_10.json --stage 11" "resolve --board $WORK/apples.json --swap 57 59"; do
    # shellcheck disable=SC2086
    "$HARNESS" $args >/dev/null 2>"$WORK/err"
    rc=$?
    [ $rc -eq 1 ] || fail "'$args': exit $rc, expected 1"
    [ -s "$WORK/err" ] || fail "'$args': no message"
done

finish
