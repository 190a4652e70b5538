#!/usr/bin/env bash
# Command lines people get wrong: a usage line and exit 2, never a crash; no display: advice, exit 1.
set -u
source "$(dirname "$0")/common.bash"

echo '{"events":[{"t":1,"type":"tap","x":1}]}' >"$WORK/missing-y.json"
echo '{"events":[' >"$WORK/broken.json"
echo '{"events":[{"t":2,"type":"tap","x":1,"y":1},{"t":1,"type":"tap","x":1,"y":1}]}' >"$WORK/unsorted.json"

bad_lines=(
    "--bogus"
    "--speed"
    "--speed 0"
    "--speed fast"
    "--quit-after -1"
    "--speed 1e-30"
    "--quit-after 1e30"
    "--screenshot 1e30:$WORK/shot.png"
    "--seed -3"
    "--seed 1.5"
    "--screenshot 1"
    "--screenshot x:shot.png"
    "--screenshot 1:"
    "--lang xx"
    "--headless=yes"
    "--script"
    "--script $WORK/none.json"
    "--script $WORK/missing-y.json"
    "--script $WORK/broken.json"
    "--script $WORK/unsorted.json"
    "stray"
)
for bin in "$PLOVENDA" "$SAMPLE"; do
    for line in "${bad_lines[@]}"; do
        # shellcheck disable=SC2086
        "$bin" --headless $line >"$WORK/out" 2>"$WORK/err"
        rc=$?
        [ $rc -eq 2 ] || fail "$(basename "$bin") $line: exit $rc, expected 2"
        [ -s "$WORK/err" ] || fail "$(basename "$bin") $line: no message"
    done
    "$bin" --help >"$WORK/help" 2>&1 || fail "$(basename "$bin") --help failed"
    grep -q -- '--screenshot T:FILE' "$WORK/help" || fail "$(basename "$bin") --help lacks the options"

    # No display and no --headless: advice, exit 1 (the dummy driver shows nothing).
    env -u DISPLAY -u WAYLAND_DISPLAY "$bin" >"$WORK/out" 2>"$WORK/err"
    rc=$?
    [ $rc -eq 1 ] || fail "$(basename "$bin") without a display: exit $rc, expected 1"
    grep -q -- 'No display found: run headless' "$WORK/err" || fail "$(basename "$bin") without a display: no advice"
done

# A script whose bad JSON is named in the message.
"$SAMPLE" --headless --script "$WORK/broken.json" 2>"$WORK/err"
grep -q 'broken.json' "$WORK/err" || fail "broken script message does not name the file"

finish
