#!/usr/bin/env bash
# engine-sample, headless: scripted touches move the marker, screenshots show a drawn scene.
set -u
source "$(dirname "$0")/common.bash"

cat > "$WORK/tap.json" <<'JSON'
{"events":[{"t":0.2,"type":"tap","x":120,"y":260}]}
JSON
cat > "$WORK/drag.json" <<'JSON'
{"events":[{"t":0.2,"type":"down","x":500,"y":900},
           {"t":0.3,"type":"move","x":450,"y":800},
           {"t":0.4,"type":"move","x":400,"y":700},
           {"t":0.5,"type":"up","x":400,"y":700}]}
JSON

"$SAMPLE" --headless --script "$WORK/tap.json" --screenshot "0.1:$WORK/early.png" --screenshot "1.5:$WORK/tap.png" \
    --stats >"$WORK/tap.out" 2>"$WORK/tap.err"
rc=$?
[ $rc -eq 0 ] || { fail "tap run exited $rc"; cat "$WORK/tap.err" >&2; }
check_png "$WORK/early.png" "$WORK/tap.out"
check_png "$WORK/tap.png" "$WORK/tap.out"
grep -q '^stats: frames stepped ' "$WORK/tap.out" || fail "no stats line"
grep -q '^marker 120 260$' "$WORK/tap.out" || fail "tap did not move the marker: $(grep '^marker' "$WORK/tap.out")"
# Default end: last screenshot + 0.1 s at 60 frames a second.
grep -q '^stats: frames stepped 96,' "$WORK/tap.out" || fail "expected 96 frames: $(grep '^stats' "$WORK/tap.out")"

"$SAMPLE" --headless --script "$WORK/drag.json" --quit-after 1.5 --stats >"$WORK/drag.out" 2>&1 ||
    fail "drag run failed"
grep -q '^marker 400 700$' "$WORK/drag.out" || fail "drag did not move the marker: $(grep '^marker' "$WORK/drag.out")"

# The same moment without touches: the marker stays home and the picture differs.
"$SAMPLE" --headless --screenshot "1.5:$WORK/still.png" --stats >"$WORK/still.out" 2>&1 || fail "still run failed"
check_png "$WORK/still.png" "$WORK/still.out"
home=$(grep '^marker' "$WORK/still.out")
[ -n "$home" ] && [ "$home" != "marker 120 260" ] || fail "marker without touches: '$home'"
if cmp -s "$WORK/still.png" "$WORK/tap.png"; then fail "the tap left no trace on screen"; fi

# Deterministic: the same run twice gives the same picture.
"$SAMPLE" --headless --screenshot "1.5:$WORK/still2.png" >/dev/null 2>&1 || fail "second still run failed"
cmp -s "$WORK/still.png" "$WORK/still2.png" || fail "two identical runs drew different pictures"

# --speed 2 reaches the same game moments in half the frames.
"$SAMPLE" --headless --speed 2 --quit-after 1 --stats >"$WORK/fast.out" 2>&1 || fail "fast run failed"
grep -q '^stats: frames stepped 30,' "$WORK/fast.out" || fail "--speed 2: $(grep '^stats' "$WORK/fast.out")"

finish
