#!/usr/bin/env bash
# The game binary, headless: runs, draws, takes screenshots, prints stats, exits 0.
set -u
source "$(dirname "$0")/common.bash"

cat > "$WORK/touch.json" <<'JSON'
{"events":[{"t":0.5,"type":"tap","x":320,"y":568}]}
JSON
"$PLOVENDA" --headless --seed 7 --lang fr --data-dir "$WORK/data" --script "$WORK/touch.json" \
    --screenshot "0.5:$WORK/a.png" --screenshot "1:$WORK/b.png" --stats >"$WORK/out" 2>"$WORK/err"
rc=$?
[ $rc -eq 0 ] || { fail "plovenda exited $rc"; cat "$WORK/err" >&2; }
check_png "$WORK/a.png" "$WORK/out"
check_png "$WORK/b.png" "$WORK/out"
grep -q '^stats: frames stepped ' "$WORK/out" || fail "no stats line"
grep -Eq 'startup ms [0-9]' "$WORK/out" || fail "no start-up time"

# Without screenshots a headless run still ends by itself (5 s default) and draws nothing.
"$PLOVENDA" --headless --stats >"$WORK/plain.out" 2>&1 || fail "plain headless run failed"
grep -q '^stats: frames stepped 300,' "$WORK/plain.out" || fail "default length: $(grep '^stats' "$WORK/plain.out")"

finish
