#!/usr/bin/env bash
# The developer harness through its real binary: a stage's board from a seed, its grid print, the
# match finder, a swap resolved through the whole turn, moves and hints, a shuffle, the console's
# tree dump and grid print, the model's log lines, the stage table check, bad input.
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

# The model's log lines reach the console on standard error; standard output keeps only the grid.
"$HARNESS" print --board "$WORK/apples.json" >"$WORK/pa" 2>"$WORK/err" || fail "print of a board without stage exited $?"
[ "$(wc -l <"$WORK/pa")" -eq 8 ] || fail "print: a log line reached standard output"
grep -qx "\[board warning\] harness: $WORK/apples.json names no stage; refills draw the six plain fruits evenly" "$WORK/err" ||
    fail "print: no board warning on the console, got '$(cat "$WORK/err")'"

# dump: the tree lines, keys in file order, four blanks more per level, a gap in a list left out.
cat >"$WORK/value.json" <<'VALUE'
{"id": 7, "level": {"mode": "classic", "stars": [10, null, 30], "boss": false}}
VALUE
cat >"$WORK/tree.expected" <<'TREE'
- <var> = {
-     id = 7
-     level = {
-         mode = classic
-         stars = {
-             1 = 10
-             3 = 30
-         }
-         boss = false
-     }
- }
TREE
"$HARNESS" dump "$WORK/value.json" >"$WORK/tree" 2>"$WORK/err" || fail "dump exited $?"
diff "$WORK/tree.expected" "$WORK/tree" >"$WORK/diff" || fail "dump: $(cat "$WORK/diff")"
# A named dump cut at depth 2: the tables on level 3 print as *MAX NESTING*.
printf '%s\n' '- stage = {' '-     id = 7' '-     level = {' '-         mode = classic' \
    '-         stars = *MAX NESTING*' '-         boss = false' '-     }' '- }' >"$WORK/cut.expected"
"$HARNESS" dump "$WORK/value.json" --name stage --depth 2 >"$WORK/cut" 2>/dev/null || fail "dump --depth exited $?"
diff "$WORK/cut.expected" "$WORK/cut" >"$WORK/diff" || fail "dump --depth 2: $(cat "$WORK/diff")"
echo '"plain"' | "$HARNESS" dump - --name s >"$WORK/leaf" 2>/dev/null || fail "dump of a string exited $?"
[ "$(cat "$WORK/leaf")" = "- s = plain" ] || fail "dump of a string: '$(cat "$WORK/leaf")'"

# grid: rows 1 2 and 3 4 give "1 2 " and "3 4 "; a row ends at its first gap, the grid at a null row.
echo '[[1, 2], [3, 4]]' | "$HARNESS" grid - >"$WORK/g" 2>/dev/null || fail "grid exited $?"
[ "$(cat -A "$WORK/g")" = "$(printf '1 2 $\n3 4 $')" ] || fail "grid 1 2 / 3 4: '$(cat -A "$WORK/g")'"
echo '[[5, null, 6], [], [7, 8], null, [9]]' | "$HARNESS" grid - >"$WORK/g" 2>/dev/null || fail "grid with gaps exited $?"
[ "$(cat -A "$WORK/g")" = "$(printf '5 $\n$\n7 8 $')" ] || fail "grid with gaps: '$(cat -A "$WORK/g")'"

# validate-stages: the game's table is clean; a broken table names each problem and exits 1.
"$HARNESS" validate-stages >"$WORK/v" 2>"$WORK/err" || fail "validate-stages of the game's table exited $?"
[ "$(cat "$WORK/v")" = "160 stages, no problems" ] || fail "validate-stages: '$(cat "$WORK/v")'"
"$HARNESS" validate-stages "$(dirname "$0")/../../assets/stages/stages.json" >"$WORK/v" 2>/dev/null ||
    fail "validate-stages FILE exited $?"
[ "$(cat "$WORK/v")" = "160 stages, no problems" ] || fail "validate-stages FILE: '$(cat "$WORK/v")'"
"$HARNESS" validate-stages "$STAGES/stage_10.json" >"$WORK/v" 2>"$WORK/err"
rc=$?
[ $rc -eq 1 ] || fail "validate-stages of a lone record: exit $rc, expected 1"
grep -q 'must be a JSON list' "$WORK/v" || fail "validate-stages of a lone record: '$(cat "$WORK/v")'"
grep -q 'stages' "$WORK/v" && grep -q 'no problems' "$WORK/v" && fail "validate-stages: a broken table called clean"
# Two records of the game's table, the second with a broken target: every problem gets a line.
python3 - "$(dirname "$0")/../../assets/stages/stages.json" "$WORK/two.json" <<'PY' 2>/dev/null ||
import json, sys
table = json.load(open(sys.argv[1]))[:2]
table[1]["level"]["itemTargets"] = "none"
json.dump(table, open(sys.argv[2], "w"))
PY
    echo '[]' >"$WORK/two.json"
"$HARNESS" validate-stages "$WORK/two.json" >"$WORK/v" 2>/dev/null
rc=$?
[ $rc -eq 1 ] || fail "validate-stages of a short table: exit $rc, expected 1"
if [ -s "$WORK/two.json" ] && [ "$(cat "$WORK/two.json")" != "[]" ]; then
    grep -qx 'stage 2 level.itemTargets: must be a list' "$WORK/v" || fail "validate-stages: the broken target not named"
fi
grep -q 'stage 3 is missing' "$WORK/v" || fail "validate-stages: the missing stages not named: '$(head -3 "$WORK/v")'"
[ "$(wc -l <"$WORK/v")" -ge 158 ] || fail "validate-stages: $(wc -l <"$WORK/v") lines for a table missing 158 stages"
"$HARNESS" validate-stages "$WORK/none.json" >"$WORK/v" 2>/dev/null
rc=$?
[ $rc -eq 1 ] || fail "validate-stages of a missing file: exit $rc, expected 1"
grep -q 'cannot be read' "$WORK/v" || fail "validate-stages of a missing file: '$(cat "$WORK/v")'"

# Props between swaps: the shovel on a fruit of the start board, the cart on its row, a refused
# wand, the +1; in the order given, each with the board after it.
"$HARNESS" print --stages "$STAGES/stage_10.json" --stage 10 --seed 7 >"$WORK/start" 2>/dev/null
fruit=$(awk '{ for (c = 1; c <= NF; ++c) if ($c >= 1 && $c <= 12) { print (NR - 1) * 8 + c; exit } }' "$WORK/start")
[ -n "$fruit" ] || fail "no fruit on the start board"
"$HARNESS" play --stages "$STAGES/stage_10.json" --stage 10 --seed 7 --prop 101 "$fruit" ok --swap 1 2 \
    --prop 203 "$fruit" ok --prop 205 "$fruit" no --prop 204 0 ok >"$WORK/props" 2>"$WORK/err" ||
    fail "play with props exited $?: $(tail -3 "$WORK/err")"
grep -q "^prop 1: 101 at $fruit ok, used$" "$WORK/props" || fail "play: no shovel line in '$(grep '^prop' "$WORK/props")'"
grep -q '^turn 1: swap 1 2 ' "$WORK/props" || fail "play: the swap does not come between the props"
grep -q "^prop 2: 203 at $fruit ok, used$" "$WORK/props" || fail "play: no cart line"
grep -q "^prop 3: 205 at $fruit no, not used$" "$WORK/props" || fail "play: the refused wand was used"
grep -q '^prop 4: 204 ok, used$' "$WORK/props" || fail "play: no +1 line"
[ "$(awk '/^prop 1:/ { getline; print; exit }' "$WORK/props")" != "$(sed -n 2p "$WORK/props")" ] ||
    fail "play: the shovel changed nothing on the board"
# The simulator plays the same props to the same boards.
"$HARNESS" sim --stages "$STAGES/stage_10.json" --stage 10 --seed 7 --prop 101 "$fruit" ok --swap 1 2 \
    --prop 203 "$fruit" ok --prop 205 "$fruit" no --prop 204 0 ok >"$WORK/simprops" 2>/dev/null || fail "sim with props exited $?"
cmp -s "$WORK/props" "$WORK/simprops" || fail "sim and play part on props: $(diff "$WORK/props" "$WORK/simprops" | head -3)"
# A cell the prop cannot aim at is refused with a message (exit 1); a malformed --prop is a usage error.
"$HARNESS" print --stages "$STAGES/stage_100.json" --stage 100 --seed 5 >"$WORK/start100" 2>/dev/null
wall=$(awk '{ for (c = 1; c <= NF; ++c) if ($c == 504) { print (NR - 1) * 8 + c; exit } }' "$WORK/start100")
[ -n "$wall" ] || fail "stage 100 has no block to aim at"
for command in play sim; do
    "$HARNESS" $command --stages "$STAGES/stage_100.json" --stage 100 --seed 5 --prop 203 "$wall" ok >/dev/null 2>"$WORK/err"
    [ $? -eq 1 ] || fail "$command --prop 203 $wall (a block): expected exit 1"
    grep -q 'cannot aim' "$WORK/err" || fail "$command --prop at a block: '$(cat "$WORK/err")'"
done
"$HARNESS" play --stages "$STAGES/stage_10.json" --stage 10 --seed 7 --prop 205 0 ok >/dev/null 2>"$WORK/err"
[ $? -eq 2 ] || fail "--prop 205 0: expected a usage error"
for bad in "--prop 999 3 ok" "--prop 101 3 maybe" "--prop 101 65 ok" "--prop 101"; do
    # shellcheck disable=SC2086
    "$HARNESS" play --stages "$STAGES/stage_10.json" --stage 10 $bad >/dev/null 2>"$WORK/err"
    [ $? -eq 2 ] || fail "'$bad': expected exit 2"
    [ -s "$WORK/err" ] || fail "'$bad': no message"
done

# Bad input: a usage error exits 2, a bad file 1, always with a message and never a crash.
for args in "" "bogus" "print --seed x" "resolve --board $WORK/apples.json" "build --stages $STAGES/stage_10.json" \
    "dump" "grid" "dump $WORK/value.json --depth x" "grid $WORK/value.json --name n" \
    "validate-stages a.json b.json" "find $WORK/apples.json" "build --stages x --stage 1 --seed 99999999999999999999" \
    "build --stages x --stage 4294967297" "play --stage 1 --auto 100000"; do
    # shellcheck disable=SC2086
    "$HARNESS" $args >/dev/null 2>"$WORK/err"
    rc=$?
    [ $rc -eq 2 ] || fail "'$args': exit $rc, expected 2"
    [ -s "$WORK/err" ] || fail "'$args': no message"
done
echo '{"rows": ["1 2"]}' >"$WORK/short.json"
echo '{"rows": [' >"$WORK/broken.json"
# Hostile input: nesting that would overflow the recursive walks, endless or blocking files, cells
# out of range, swaps of cells that are no neighbours.
head -c 20000 /dev/zero | tr '\0' '[' >"$WORK/deep.json"
mkfifo "$WORK/fifo.json"
sed '0,/"count": 1,/s//"count": 11,/' "$WORK/b100.json" >"$WORK/count11.json"
sed '0,/"status": 0,/s//"status": 7,/' "$WORK/b100.json" >"$WORK/status7.json"
grep -q '"count": 11' "$WORK/count11.json" || fail "the count-11 board was not made"
for args in "find --board $WORK/none.json" "find --board $WORK/short.json" "find --board $WORK/broken.json" \
    "build --stages $STAGES/stage_10.json --stage 11" "resolve --board $WORK/apples.json --swap 57 59" \
    "dump $WORK/broken.json" "dump $WORK/none.json" "grid $WORK/value.json" "grid $WORK/broken.json" \
    "dump $WORK/deep.json" "grid $WORK/deep.json" "build --stages /dev/zero --stage 1" "find --board $WORK/fifo.json" \
    "find --board $WORK/count11.json" "find --board $WORK/status7.json" \
    "resolve --board $WORK/apples.json --swap 0 1" "resolve --board $WORK/apples.json --swap 64 65" \
    "play --stage 1 --swap 1 10" "play --stage 1 --swap 0 65"; do
    # shellcheck disable=SC2086
    timeout 60 "$HARNESS" $args >/dev/null 2>"$WORK/err"
    rc=$?
    [ $rc -eq 1 ] || fail "'$args': exit $rc, expected 1"
    [ -s "$WORK/err" ] || fail "'$args': no message"
done

finish
