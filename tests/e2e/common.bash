# Shared helpers for the end-to-end scripts (sourced, not a test itself).
PLOVENDA=$1
SAMPLE=$2
BUILD=$3
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
WORK=$(mktemp -d "${BUILD}/e2e-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
export XDG_DATA_HOME="$WORK/xdg"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "all checks passed"
}
# A real frame: a PNG of some size whose screenshot line reports many colours.
check_png() {  # check_png FILE OUTPUT_FILE
    local png=$1 out=$2
    if [ ! -s "$png" ]; then
        fail "$png was not written"
        return
    fi
    if [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" != "89504e470d0a1a0a" ]; then
        fail "$png is not a PNG"
    fi
    local size
    size=$(stat -c %s "$png")
    [ "$size" -gt 3000 ] || fail "$png is only $size bytes: a blank frame?"
    local colours
    colours=$(grep -F " $png colours " "$out" | awk '{print $NF}' | tail -1)
    [ -n "$colours" ] || { fail "no screenshot line for $png"; return; }
    [ "$colours" -ge 8 ] || fail "$png has only $colours colours: a blank frame?"
}
# make_scripts FILTER [PROGRAM]: runs the in-process stage runs FILTER of tests_Stage (or of the test
# program PROGRAM, e.g. tests_Map), which write their touch scripts, end times and options to
# $WORK/scripts; ends the test when they fail.
make_scripts() {
    local tests="$BUILD/tests/${2:-tests_Stage}"
    [ -x "$tests" ] || { echo "FAIL: $tests is missing (build the tests)" >&2; exit 1; }
    mkdir -p "$WORK/scripts"
    if ! PLOVENDA_STAGE_SCRIPT_DIR="$WORK/scripts" "$tests" --gtest_filter="$1" >"$WORK/gen.out" 2>&1; then
        tail -40 "$WORK/gen.out" >&2
        fail "the runs that make the touch scripts ($1) failed"
        finish
    fi
}
