#!/usr/bin/env bash
# Start-up of the game binary, headless: an empty data folder and one of damaged save files both
# come up with the defaults, each damaged file reported once in the owners' order; offer-wall
# rewards from the command line are credited once, kept, and bad ones refused.
set -u
source "$(dirname "$0")/common.bash"

run() {  # run NAME ARGS... : a short headless run; stdout in NAME.out, stderr in NAME.err
    local name=$1
    shift
    "$PLOVENDA" --headless --seed 7 --quit-after 0.2 "$@" >"$WORK/$name.out" 2>"$WORK/$name.err"
    local rc=$?
    [ $rc -eq 0 ] || { fail "$name: exit $rc"; cat "$WORK/$name.err" >&2; }
}
balances() { grep '^balances: ' "$WORK/$1.out"; }
saves="StageInfo pNormalLayer ItemsData TaskInfo TeachData"

# An empty folder: the defaults, written by the owners that write them at once; no complaint.
run empty --data-dir "$WORK/empty"
grep -q '^start-up done: seed 7, language 0, folder '"$WORK/empty/"'$' "$WORK/empty.err" ||
    fail "empty: no start-up line: $(cat "$WORK/empty.err")"
[ "$(balances empty)" = "balances: beans 2000 diamonds 50" ] || fail "empty: $(balances empty)"
for f in pNormalLayer ItemsData TaskInfo TeachData; do
    [ -s "$WORK/empty/$f.sav" ] || fail "empty: $f.sav not written"
done
[ ! -e "$WORK/empty/StageInfo.sav" ] || fail "empty: StageInfo.sav written before any win"
! grep -Eq '^(warning|error): ' "$WORK/empty.err" || fail "empty: complaints: $(cat "$WORK/empty.err")"
! grep -q 'PLOVENDA ERROR' "$WORK/empty.err" || fail "empty: an error banner"

# Damaged files: one warning each, in the order the owners are made, then the game comes up.
mkdir -p "$WORK/damaged"
for f in $saves; do head -c 200 /dev/urandom >"$WORK/noise-$f"; cp "$WORK/noise-$f" "$WORK/damaged/$f.sav"; done
run damaged --data-dir "$WORK/damaged"
order=$(grep '^warning: save file ' "$WORK/damaged.err" | sed -E 's|.*/([A-Za-z]+)\.sav .*|\1|' | tr '\n' ' ')
[ "$order" = "$saves " ] || fail "damaged: warnings '$order', expected '$saves '"
last_warning=$(grep -n '^warning: save file ' "$WORK/damaged.err" | tail -1 | cut -d: -f1)
started=$(grep -n '^start-up done' "$WORK/damaged.err" | cut -d: -f1)
[ -n "$started" ] && [ "$started" -gt "${last_warning:-0}" ] || fail "damaged: start-up did not finish after the warnings"
[ "$(balances damaged)" = "balances: beans 2000 diamonds 50" ] || fail "damaged: $(balances damaged)"
# Each damaged file was kept aside, byte for byte, and never written over.
for f in $saves; do
    cmp -s "$WORK/noise-$f" "$WORK/damaged/$f.sav.bad" || fail "damaged: $f.sav not kept as $f.sav.bad"
done
grep -q "is unreadable (.*); kept as $WORK/damaged/pNormalLayer.sav.bad; starting from the defaults" "$WORK/damaged.err" ||
    fail "damaged: the warning does not name the kept copy"
# The second run finds what the first wrote (the stage progress waits for a win): no complaint.
run damaged-again --data-dir "$WORK/damaged"
! grep -q '^warning: save file ' "$WORK/damaged-again.err" || fail "damaged, second run: $(grep '^warning' "$WORK/damaged-again.err")"

# Rewards: credited once each, on the loop, and kept for the next run.
run reward --data-dir "$WORK/reward" --reward 25
[ "$(balances reward)" = "balances: beans 2000 diamonds 75" ] || fail "reward: $(balances reward)"
[ "$(grep -c 'offer-wall reward of 25 diamonds credited' "$WORK/reward.err")" -eq 1 ] || fail "reward: not credited once"
run reward2 --data-dir "$WORK/reward" --reward 25
[ "$(balances reward2)" = "balances: beans 2000 diamonds 100" ] || fail "reward kept: $(balances reward2)"
grep -c '"credited":true' "$WORK/reward/native_bridge.jsonl" | grep -qx 2 || fail "reward: bridge log"

# Bad rewards: each refused with a line, nothing credited, the game runs on.
run bad --data-dir "$WORK/reward" --reward 0 --reward abc --reward -3 --reward 2.5 --reward 99999 --reward ' 5'
[ "$(balances bad)" = "balances: beans 2000 diamonds 100" ] || fail "bad rewards: $(balances bad)"
[ "$(grep -c 'offer-wall reward .* refused' "$WORK/bad.err")" -eq 6 ] || fail "bad rewards: $(cat "$WORK/bad.err")"
"$PLOVENDA" --headless --reward >/dev/null 2>"$WORK/noval.err"
[ $? -eq 2 ] || fail "--reward without a value must be a command-line error"

finish
