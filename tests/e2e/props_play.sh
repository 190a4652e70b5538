#!/usr/bin/env bash
# Props played by touches on the real binary: the shovel on a fruit (its last charge: the slot then
# recovers), the cart on a row, the wand on a dirty fruit, No on the bar (nothing spent), then a
# press on the used-up cart, its purchase for 12 diamonds, and the slot showing the bought charge.
# The touches, the stage and the saves the run starts from come from the in-process play-through
# of the map tests (tests/Map/PropPlayScriptTest.cpp), which steps the very frames the binary steps,
# so the script follows the stage table as it is today. The saves are checked afterwards.
set -u
source "$(dirname "$0")/common.bash"

make_scripts 'PropPlayScriptTest.*' tests_Map
[ -d "$WORK/scripts/props.data" ] || { fail "no saved data to start from"; finish; }

cp -r "$WORK/scripts/props.data" "$WORK/props"
end=$(cat "$WORK/scripts/props.end")
# shellcheck disable=SC2046
"$PLOVENDA" --headless $(cat "$WORK/scripts/props.args") --data-dir "$WORK/props" \
    --script "$WORK/scripts/props.json" --screenshot "3:$WORK/props-play.png" \
    --screenshot "$end:$WORK/props-end.png" >"$WORK/props.out" 2>"$WORK/props.err"
rc=$?
[ $rc -eq 0 ] || { fail "props run exited $rc"; tail -20 "$WORK/props.err" >&2; }
check_png "$WORK/props-play.png" "$WORK/props.out"
check_png "$WORK/props-end.png" "$WORK/props.out"

# charges TYPE FILE: the charges of a prop kind on the props line of a run's output.
charges() { grep '^props:' "$2" | tr ' ' '\n' | awk -F: -v t="$1" '$1 == t { print $2 }'; }
# left TYPE FILE: the seconds until its next charge.
left() { grep '^props:' "$2" | tr ' ' '\n' | awk -F: -v t="$1" '$1 == t { print $3 }'; }

check_props() {  # check_props FILE WHAT
    [ "$(charges 101 "$1")" = 0 ] || fail "$2: the shovel holds $(charges 101 "$1"), expected 0"
    [ "$(charges 203 "$1")" = 1 ] || fail "$2: the cart holds $(charges 203 "$1"), expected the 1 bought"
    [ "$(charges 205 "$1")" = 0 ] || fail "$2: the wand holds $(charges 205 "$1"), expected 0"
    [ "$(charges 204 "$1")" = 1 ] || fail "$2: the +1 holds $(charges 204 "$1"), expected 1 (No spends nothing)"
    # The recovery clocks run from the uses: nearly all of 6 and 12 hours are left.
    local s
    s=$(left 101 "$1")
    { [ -n "$s" ] && [ "$s" -gt 21000 ] && [ "$s" -le 21600 ]; } || fail "$2: the shovel recovers in '$s' s"
    [ "$(left 203 "$1")" = 0 ] || fail "$2: the bought cart still recovers"
    s=$(left 205 "$1")
    { [ -n "$s" ] && [ "$s" -gt 42600 ] && [ "$s" -le 43200 ]; } || fail "$2: the wand recovers in '$s' s"
    [ "$(left 204 "$1")" = 0 ] || fail "$2: the +1 recovers though it was not used"
}
check_props "$WORK/props.out" "props run"
grep -Eq '^balances: beans [0-9]+ diamonds 38( |$)' "$WORK/props.out" || fail "the cart cost 12 of 50 diamonds: $(grep '^balances' "$WORK/props.out")"
# A later run reads the same from the saved inventory.
"$PLOVENDA" --headless --quit-after 0.1 --data-dir "$WORK/props" >"$WORK/saved.out" 2>/dev/null ||
    fail "the run on the saved data failed"
check_props "$WORK/saved.out" "saved"
grep -Eq '^balances: beans [0-9]+ diamonds 38( |$)' "$WORK/saved.out" || fail "saved: $(grep '^balances' "$WORK/saved.out")"

# The native side heard each use once, and no use of the refused +1.
log="$WORK/props/native_bridge.jsonl"
for event in use_eradicate use_cart use_magic; do
    [ "$(grep -c "\"$event\"" "$log" 2>/dev/null)" = 1 ] || fail "$event sent $(grep -c "\"$event\"" "$log" 2>/dev/null) times"
done
grep -q '"use_fruitaddition"' "$log" 2>/dev/null && fail "No on the bar reported a use"

finish
