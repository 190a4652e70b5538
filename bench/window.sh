#!/usr/bin/env bash
# The game in a real window, measured from outside under an X server with no GPU (Xvfb, with Mesa's
# software OpenGL as it comes), and — when they are installed — two Debian match-3 games measured
# the same way in the same run (gweled, kdiamond), so figures can be read as ratios:
#
#   bench/window.sh [BUILD_DIR] [--runs N] [--display N]
#
# (default build/, 5 runs of each start-up, the first free X display). Pin it to a few quiet cores
# for figures worth comparing: `taskset -c 11-14 bench/window.sh` (everything it starts inherits them).
#
# Needs Xvfb (tools/ensure-deps.sh installs it) and a build with its tools and tests (window-probe,
# tests_Stage, whose play-throughs write the touch scripts). python3, tests_Map and the harness add
# the title → map run; strace adds the file-system calls per turn; xdotool adds a swap on each peer.
# Every program runs under tools/window-probe, which starts it and reads from the X server and
# /proc: exec → window shown, exec → first picture in the window, processor time in an interval,
# peak memory. Prints one table; the goals are those of the window path (see README).
set -uo pipefail
cd "$(dirname "$0")/.."

BUILD=build
RUNS=5
DISPLAYNUM=""
while [ $# -gt 0 ]; do
    case $1 in
        --runs) RUNS=$2; shift 2 ;;
        --display) DISPLAYNUM=$2; shift 2 ;;
        *) BUILD=$1; shift ;;
    esac
done
GAME="$BUILD/plovenda"
PROBE="$BUILD/tools/window-probe"
for f in "$GAME" "$PROBE" "$BUILD/tests/tests_Stage"; do
    [ -x "$f" ] || { echo "window.sh: $f is missing: build first (ninja -C $BUILD)" >&2; exit 1; }
done
command -v Xvfb >/dev/null || { echo "window.sh: no Xvfb (tools/ensure-deps.sh installs xvfb)" >&2; exit 1; }

WORK=$(mktemp -d /tmp/window-bench-XXXXXX)
: >"$WORK/display"
if [ -n "$DISPLAYNUM" ]; then
    Xvfb ":$DISPLAYNUM" -screen 0 1280x1024x24 -nolisten tcp 2>"$WORK/xvfb.err" &
    XVFB=$!
    for _ in $(seq 200); do [ -S "/tmp/.X11-unix/X$DISPLAYNUM" ] && break; sleep 0.05; done
    echo "$DISPLAYNUM" >"$WORK/display"
else
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.err" &
    XVFB=$!
fi
trap 'kill $XVFB 2>/dev/null; wait $XVFB 2>/dev/null; rm -rf "$WORK"' EXIT
for _ in $(seq 200); do [ -s "$WORK/display" ] && break; sleep 0.05; done
[ -s "$WORK/display" ] || { cat "$WORK/xvfb.err" >&2; exit 1; }
export DISPLAY=":$(head -1 "$WORK/display")"
unset SDL_VIDEODRIVER SDL_RENDER_DRIVER
# A desktop's session bus: the KDE peer will not start without one, and SDL talks to it too.
BUS=""
if command -v dbus-daemon >/dev/null; then
    if bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null); then
        DBUS_SESSION_BUS_ADDRESS=$(echo "$bus" | sed -n 1p)
        BUS=$(echo "$bus" | sed -n 2p)
        export DBUS_SESSION_BUS_ADDRESS
    fi
fi
trap 'kill $XVFB $BUS 2>/dev/null; wait $XVFB 2>/dev/null; rm -rf "$WORK"' EXIT
# There is no sound card. The peers abort without a sound device: they get ALSA's null one. The
# game runs silent, as it does on such a machine (on ALSA's null device, which takes samples as fast
# as they come, SDL's mixing thread would spin); one more run gives it SDL's own silent device,
# which keeps a sound card's pace, to show what mixing the music costs.
mkdir -p "$WORK/home" "$WORK/ourhome"
printf 'pcm.!default {\n  type null\n}\n' >"$WORK/home/.asoundrc"
PEERHOME="$WORK/home"
GWELED=$(command -v gweled || ls /usr/games/gweled 2>/dev/null || true)
KDIAMOND=$(command -v kdiamond || ls /usr/games/kdiamond 2>/dev/null || true)

# probe NAME ARGS... : runs the probe (its options, then -- and the command), output in NAME.out.
probe() {
    local name=$1
    shift
    HOME="$PEERHOME" "$PROBE" "$@" >"$WORK/$name.out" 2>"$WORK/$name.err"
}
value() { grep -m1 "^$2" "$WORK/$1.out" | awk '{print $NF}'; }  # value NAME PREFIX
cpu() { grep -m1 "^cpu $2-" "$WORK/$1.out" | awk '{print $NF}'; } # cpu NAME FROM
median() { sort -g | awk '{v[NR]=$1} END {if (NR) print (NR % 2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }
game() { echo "env -u SDL_AUDIODRIVER HOME=$WORK/ourhome $GAME --data-dir $WORK/data-$1"; }  # a data folder each run
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

echo "window benchmark on $DISPLAY ($(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg))" >&2

# --- touch scripts: the stage tests' play-throughs (a swap on stage 16, the boss-stage-10 win, a loss)
mkdir -p "$WORK/scripts"
PLOVENDA_STAGE_SCRIPT_DIR="$WORK/scripts" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    "$BUILD/tests/tests_Stage" --gtest_filter='StagePlayScriptTest.*:PauseScriptTest.*' >"$WORK/scripts.log" 2>&1 ||
    { tail -20 "$WORK/scripts.log" >&2; echo "window.sh: the play-throughs failed" >&2; exit 1; }
args() { cat "$WORK/scripts/$1.args"; }
endOf() { cat "$WORK/scripts/$1.end"; }
swapAt=$(grep -o '"t": [0-9.]*' "$WORK/scripts/cascade.json" | awk 'NR == 1 {print $2}')

# --- 1. exec → first drawn frame (ours: the title, as a player starts it, and stage 16 opened from
# the command line) against exec → window shown (gweled), in turns; ratios pair by pair
echo "start-up, $RUNS runs each" >&2
title=() stage=() peer=() titlePairs=() stagePairs=()
for i in $(seq "$RUNS"); do
    # shellcheck disable=SC2046
    probe start-title --quit-after 1.5 -- $(game start)
    title+=("$(value start-title 'drawn ms')")
    # shellcheck disable=SC2046
    probe start-ours --quit-after 1.5 -- $(game start) --stage 16
    stage+=("$(value start-ours 'drawn ms')")
    if [ -n "$GWELED" ]; then
        probe start-gweled --quit-after 1.5 -- "$GWELED"
        peer+=("$(value start-gweled 'mapped ms')")
        titlePairs+=("$(ratio "${title[-1]}" "${peer[-1]}")")
        stagePairs+=("$(ratio "${stage[-1]}" "${peer[-1]}")")
    fi
done
startTitle=$(printf '%s\n' "${title[@]}" | median)
startOurs=$(printf '%s\n' "${stage[@]}" | median)
startPeer=$( [ ${#peer[@]} -gt 0 ] && printf '%s\n' "${peer[@]}" | median || echo "-")
titleRatio=$( [ ${#titlePairs[@]} -gt 0 ] && printf '%s\n' "${titlePairs[@]}" | median || echo "-")
startRatio=$( [ ${#stagePairs[@]} -gt 0 ] && printf '%s\n' "${stagePairs[@]}" | median || echo "-")

# --- 2. a swap on stage 16 and its cascade: 3 s of processor time from the swap, peak memory ----
echo "stage-16 cascade" >&2
from=$(awk -v t="$swapAt" 'BEGIN { printf "%.2f", t + 0.1 }')
to=$(awk -v t="$swapAt" 'BEGIN { printf "%.2f", t + 3.1 }')
# shellcheck disable=SC2046
probe cascade --cpu "$from:$to" -- $(game cascade) $(args cascade) --script "$WORK/scripts/cascade.json" \
    --quit-after "$(endOf cascade)"
# shellcheck disable=SC2046
PLOVENDA_RENDERER=accelerated probe cascade-gl --cpu "$from:$to" -- $(game cascade-gl) $(args cascade) \
    --script "$WORK/scripts/cascade.json" --quit-after "$(endOf cascade)"
# The peers: a drag across the middle of their board (a swap, or one that swaps back), 3 s.
peerSwap() {  # peerSwap NAME BINARY
    local name=$1 bin=$2
    command -v xdotool >/dev/null || { echo "-"; return; }
    probe "$name-swap" --cpu 4:7 --quit-after 7.5 -- "$bin" &
    local p=$!
    sleep 3.9
    local w
    w=$(xdotool search --onlyvisible --name "${3:-.}" 2>/dev/null | head -1)
    if [ -n "$w" ]; then
        eval "$(xdotool getwindowgeometry --shell "$w")"
        local cx=$((X + WIDTH / 2)) cy=$((Y + HEIGHT / 2)) step=$((WIDTH / 8))
        xdotool mousemove "$cx" "$cy" mousedown 1 mousemove "$((cx + step))" "$cy" mouseup 1 2>/dev/null
    fi
    wait $p
    cpu "$name-swap" 4
}
gweledSwap=$( [ -n "$GWELED" ] && peerSwap gweled "$GWELED" Gweled || echo "-")
kdiamondSwap=$( [ -n "$KDIAMOND" ] && peerSwap kdiamond "$KDIAMOND" KDiamond || echo "-")

# --- 3. the boss-stage-10 win: frame times (the game's own --stats), idle on the win screen ------
echo "boss-stage-10 win" >&2
winEnd=$(endOf win)
# The win screen stands at the script's end and plays its entrance for about three seconds more.
winIdle=$(awk -v e="$winEnd" 'BEGIN { printf "%.2f:%.2f", e + 4, e + 9 }')
# shellcheck disable=SC2046
probe win --cpu "$winIdle" -- $(game win) $(args win) --script "$WORK/scripts/win.json" --stats \
    --quit-after "$(awk -v e="$winEnd" 'BEGIN { print e + 9.5 }')"
stats=$(grep -m1 '^stats: ' "$WORK/win.out")
field() { echo "$stats" | sed -n "s/.*$1 \([0-9.]*\).*/\1/p"; }
p50=$(field 'p50') p90=$(field 'p90') p99=$(field 'p99') pmax=$(field 'max')
slow=$(echo "$stats" | sed -n 's/.*over 16.7 ms \([0-9]*\) after the first (\([0-9.]*\) ms).*/\1/p')
firstFrame=$(echo "$stats" | sed -n 's/.*after the first (\([0-9.]*\) ms).*/\1/p')
drawnFrames=$(echo "$stats" | sed -n 's/.*drawn \([0-9]*\);.*/\1/p')
winProgress=$(grep -m1 '^progress: ' "$WORK/win.out")

# --- 4. each screen at rest: 5 s of processor time once it stands -------------------------------
echo "screens at rest" >&2
rest() {  # rest NAME FROM COMMAND...: processor time from FROM to FROM + 5 s
    local name=$1 from=$2
    shift 2
    probe "rest-$name" --cpu "$from:$(awk -v f="$from" 'BEGIN { print f + 5 }')" \
        --quit-after "$(awk -v f="$from" 'BEGIN { print f + 5.5 }')" -- "$@"
    cpu "rest-$name" "$from"
}
# shellcheck disable=SC2046
idleTitle=$(rest title 3 $(game title))
# shellcheck disable=SC2046
idleStage=$(rest stage16 5 $(game stage16) --stage 16)
# shellcheck disable=SC2046
idleStageSound=$(rest stage16-sound 5 $(game stage16-sound | sed 's/-u SDL_AUDIODRIVER/SDL_AUDIODRIVER=dummy/') --stage 16)
# shellcheck disable=SC2046
idleBoss=$(rest boss10 5 $(game boss10) --stage 10 --bonus 1)
idleWin=$(cpu win "${winIdle%%:*}")
loseEnd=$(endOf lose)
# shellcheck disable=SC2046
idleLose=$(rest lose "$(awk -v e="$loseEnd" 'BEGIN { print e + 4 }')" $(game lose) $(args lose) \
    --script "$WORK/scripts/lose.json")
# A dialog over a stage: the pause dialog, and the question its Quit asks on a stage with moves made.
restScript() {  # restScript NAME SCRIPT: 5 s from 2 s after the stage tests' run SCRIPT ends
    # shellcheck disable=SC2046
    rest "$1" "$(awk -v e="$(endOf "$2")" 'BEGIN { print e + 2 }')" $(game "$1") $(args "$2") \
        --script "$WORK/scripts/$2.json"
}
idlePause=$(restScript pause pause_effects)
idleQuestion=$(restScript question quit21_asked)
# The title's way onto the map (tests/e2e/map_script.py finds where to touch in the layouts): the
# map, the login reward a new player's first day opens over it, stage 1's stage-start popup.
idleMap="-" idleLogin="-" idlePopup="-"
restMap() {  # restMap SCENARIO: 5 s from 2 s after the scenario's last screen stands
    local end
    end=$(python3 tests/e2e/map_script.py "$1" --harness "$BUILD/tools/harness/plovenda-harness" \
        --assets assets --seed 3 --out "$WORK/map-$1.json" 2>"$WORK/map-$1.gen") || { echo "-"; return; }
    # shellcheck disable=SC2046
    rest "map-$1" "$(awk -v e="$end" 'BEGIN { print e + 2 }')" $(game "map-$1") --seed 3 --script "$WORK/map-$1.json"
}
if command -v python3 >/dev/null && [ -x "$BUILD/tools/harness/plovenda-harness" ]; then
    idleMap=$(restMap newplayer)
    idleLogin=$(restMap login)
    idlePopup=$(restMap popup)
fi
idleGweled=$( [ -n "$GWELED" ] && rest gweled 3 "$GWELED" || echo "-")
idleKdiamond=$( [ -n "$KDIAMOND" ] && rest kdiamond 5 "$KDIAMOND" || echo "-")

# --- 5. peak memory ------------------------------------------------------------------------------
peakStage=$(value cascade 'peak MiB')
peakTitle=$(value rest-title 'peak MiB')
peakGl=$(value cascade-gl 'peak MiB')
peakGweled=$( [ -n "$GWELED" ] && value start-gweled 'peak MiB' || echo "-")
peakKdiamond=$( [ -n "$KDIAMOND" ] && value rest-kdiamond 'peak MiB' || echo "-")

# --- 6. file-system calls per turn (headless: the same turns) ------------------------------------
perTurn="-"
if command -v strace >/dev/null; then
    calls() {  # calls SECONDS SCRIPT: "readlinks stats" of a headless boss-10 run that long
        local extra=()
        [ -n "${2:-}" ] && extra=(--script "$2")
        # shellcheck disable=SC2046
        SDL_VIDEODRIVER=dummy strace -f -c -e trace=readlink,newfstatat,stat,lstat,statx \
            -o "$WORK/strace.txt" $(game "strace$1") --headless $(args win) "${extra[@]}" --quit-after "$1" >/dev/null 2>&1
        awk '$NF == "readlink" {r += $4} $NF ~ /^(newfstatat|stat|lstat|statx)$/ {s += $4} END {print r + 0, s + 0}' \
            "$WORK/strace.txt"
    }
    # Between the fourth swap and the last one: the turns after the first layouts were loaded.
    downs=($(grep -B1 '"type": "down"' "$WORK/scripts/win.json" | grep -o '"t": [0-9.]*' | awk '{print $2}'))
    if [ ${#downs[@]} -ge 6 ]; then
        early=($(calls "${downs[3]}" "$WORK/scripts/win.json"))
        late=($(calls "${downs[-1]}" "$WORK/scripts/win.json"))
        perTurn=$(awk -v r1="${late[0]}" -v r0="${early[0]}" -v s1="${late[1]}" -v s0="${early[1]}" \
            -v t="$((${#downs[@]} - 4))" 'BEGIN { printf "%.1f readlink, %.1f stat", (r1 - r0) / t, (s1 - s0) / t }')
    fi
fi

# --- the table -----------------------------------------------------------------------------------
cat <<EOF

| Figure | Goal | Plovenda | gweled | kdiamond |
|---|---|---|---|---|
| exec → first drawn frame, the title (median of $RUNS), ms | ≤ 1.5 × gweled's exec → window shown | $startTitle (× $titleRatio) | $startPeer (window shown) | |
| exec → first drawn frame, --stage 16 (title and map built first), ms | ≤ 1.5 × gweled's | $startOurs (× $startRatio) | | |
| CPU over 3 s from a stage-16 swap, % of a core | ≤ 20 | $(cpu cascade "$from") (accelerated/llvmpipe: $(cpu cascade-gl "$from")) | $gweledSwap (a drag) | $kdiamondSwap (a drag) |
| boss-stage-10 win, frame ms p50 / p90 / p99 / max | p50 ≤ 3, none over 16.7 but the first (≤ 50) | $p50 / $p90 / $p99 / $pmax; over 16.7: $slow of $drawnFrames; first $firstFrame | | |
| idle, title at rest (decorations running), % | ≤ 3 | $idleTitle | $idleGweled (menu) | |
| idle, map at rest (its flash and head running), % | ≤ 3 | $idleMap | | |
| idle, the login reward over the map, % | ≤ 0.6 still, ≤ 3 decorated | $idleLogin | | |
| idle, stage 1's stage-start popup over the map, % | ≤ 0.6 still, ≤ 3 decorated | $idlePopup | | |
| idle, pause dialog over stage 7, % | ≤ 0.6 | $idlePause | | |
| idle, Quit's question over the pause dialog, stage 21, % | ≤ 0.6 | $idleQuestion | | |
| idle, stage 16 at rest, % | ≤ 0.6 | $idleStage (with a sound device, mixing its music: $idleStageSound) | | $idleKdiamond (board) |
| idle, boss stage 10 at rest (the boar breathing: a decoration), % | ≤ 0.6 still, ≤ 3 decorated | $idleBoss | | |
| idle, win screen (the boar breathing behind it), % | ≤ 0.6 still, ≤ 3 decorated | $idleWin | | |
| idle, out-of-moves screen, % | ≤ 0.6 | $idleLose | | |
| peak memory, stage 16 / title, MiB | ≤ 80 in a stage | $peakStage / $peakTitle (accelerated/llvmpipe: $peakGl) | $peakGweled | $peakKdiamond |
| file-system calls per turn (headless win, from its 4th swap to its last) | no lookups | $perTurn (the stat calls: the turn's save of the daily tasks, with its backup) | | |

win run: $winProgress
EOF
