#!/usr/bin/env bash
# The reliability campaign on the real binary: damaged, forged and unreadable save files; SIGKILL at
# random moments of a scripted win, with the progress checked after every kill; two copies of the
# game on one data folder; a full disk; hostile command lines. Prints a table of tries and failures
# and exits 1 on any loss, crash or hang.
#
#   tests/reliability/run.sh [--short | --long | --light] [--kills N] [--seed S] [BUILD_DIR]
#
# --short (the default; ./run-tests runs it through CTest) makes 50 kills and tries every case once;
# --long makes 1000 kills and the concurrency and disk cases many times; --light (the sanitizer
# build's CTest run, where every start is slow) makes 20 kills and damages and forges only the
# stage progress and the player record. BUILD_DIR (default build)
# holds plovenda, tools/harness/plovenda-harness and tests/tests_Stage (which writes the touch
# script of the win). The full disk is a file-size limit (ulimit -f, with SIGXFSZ ignored): it needs
# no root and no tmpfs, and a write past it fails with EFBIG as on a full disk.
set -u

mode=short
kills=""
seed=""
build=build
while [ $# -gt 0 ]; do
    case $1 in
        --short) mode=short ;;
        --long) mode=long ;;
        --light) mode=light ;;
        --kills) kills=$2; shift ;;
        --seed) seed=$2; shift ;;
        -h | --help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        -*) echo "run.sh: unknown option $1" >&2; exit 2 ;;
        *) build=$1 ;;
    esac
    shift
done
saves="StageInfo pNormalLayer ItemsData TaskInfo TeachData"
if [ "$mode" = short ]; then
    : "${kills:=50}" "${seed:=19}"
    repeats=1
elif [ "$mode" = light ]; then
    : "${kills:=20}" "${seed:=19}"
    repeats=1
    saves="StageInfo pNormalLayer"
else
    : "${kills:=1000}" "${seed:=$$}"
    repeats=10
fi
RANDOM=$seed

PLOVENDA=$build/plovenda
HARNESS=$build/tools/harness/plovenda-harness
TESTS=$build/tests/tests_Stage
for bin in "$PLOVENDA" "$HARNESS" "$TESTS"; do
    [ -x "$bin" ] || { echo "run.sh: $bin is missing (build first)" >&2; exit 2; }
done
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
WORK=$(mktemp -d "${TMPDIR:-/tmp}/plovenda-reliability-XXXXXX")
trap 'chmod -R u+rwx "$WORK" 2>/dev/null; [ -n "${KEEP_WORK:-}" ] || rm -rf "$WORK"' EXIT
LIMIT=60  # seconds: a run that takes longer hangs

# --- bookkeeping ---------------------------------------------------------------------------------

declare -A tries=() failures=() notes=()
order=()
note() {  # note CASE ok|fail [WHY]: one try of a case
    local c=$1
    [ -n "${tries[$c]+x}" ] || { order+=("$c"); tries[$c]=0; failures[$c]=0; }
    tries[$c]=$((tries[$c] + 1))
    if [ "$2" != ok ]; then
        failures[$c]=$((failures[$c] + 1))
        echo "FAIL [$c] ${3:-}" >&2
    fi
}
crashes=0
hangs=0
# verdict RC ERRFILE: "hang", "crash" (a signal, a sanitizer report, the error banner) or "ok".
verdict() {
    local rc=$1 err=$2
    if [ "$rc" -eq 124 ]; then
        echo hang
    elif [ "$rc" -ge 128 ] || grep -qE 'AddressSanitizer|LeakSanitizer|runtime error:|PLOVENDA ERROR' "$err"; then
        echo crash
    else
        echo ok
    fi
}
# tally CASE RESULT: one try's result, "ok" or a reason ("crash ...", "hang ...", anything else).
tally() {
    case $2 in
        ok) note "$1" ok ;;
        crash*) crashes=$((crashes + 1)); note "$1" fail "$2" ;;
        hang*) hangs=$((hangs + 1)); note "$1" fail "$2" ;;
        *) note "$1" fail "$2" ;;
    esac
}
# in_parallel CASE FUNCTION ARGS...: queues a try; run_queue runs the queue four at a time and
# tallies each try under its case. A try prints its result as its last line.
queue=()
in_parallel() { queue+=("$(printf '%q ' "$@")"); }
run_queue() {
    local i=0 n=${#queue[@]} j entry
    while [ "$i" -lt "$n" ]; do
        for ((j = i; j < i + 4 && j < n; j++)); do
            eval "set -- ${queue[$j]}"
            shift
            "$@" >"$WORK/try.$j" 2>&1 &
        done
        wait
        for ((j = i; j < i + 4 && j < n; j++)); do
            eval "set -- ${queue[$j]}"
            tally "$1" "$(tail -n 1 "$WORK/try.$j")"
        done
        i=$((i + 4))
    done
    queue=()
}
# game OUT ERR ARGS...: one headless run; its exit code.
game() {
    local out=$1 err=$2
    shift 2
    timeout "$LIMIT" "$PLOVENDA" --headless "$@" >"$out" 2>"$err"
}
# The exit lines that say what a folder holds, less those that a kill may leave at any value: task
# progress (counted and saved at every removal during play, not with the win) and the finished
# tutorials (stage 1's is stored when its tutorial ends, before the win).
state_lines() { grep -vE '^(screenshot |stats |tasks: |tutorials: )' "$1"; }
# state DIR: what a fresh start reads from the folder: its exit code and verdict in STATE_RC and
# STATE_VERDICT, its stderr in DIR.err, the lines it prints at exit in DIR.lines (state_lines).
state() {
    local dir=$1
    game "$dir.out" "$dir.err" --quit-after 0.1 --data-dir "$dir"
    STATE_RC=$?
    STATE_VERDICT=$(verdict "$STATE_RC" "$dir.err")
    state_lines "$dir.out" >"$dir.lines"
}
now_us() { echo $(($(date +%s%N) / 1000)); }
timings=""
section_name=""
section_start=$SECONDS
section() {  # section NAME: the time of the section before it goes into the summary
    [ -n "$section_name" ] && timings+="${timings:+, }$section_name $((SECONDS - section_start)) s"
    section_name=$1
    section_start=$SECONDS
}

# --- the scripted win ------------------------------------------------------------------------------

mkdir -p "$WORK/scripts"
if ! PLOVENDA_STAGE_SCRIPT_DIR="$WORK/scripts" "$TESTS" --gtest_filter='StagePlayScriptTest.TheFirstStage*:StagePlayScriptTest.AClassic*' \
    >"$WORK/scripts.log" 2>&1; then
    tail -20 "$WORK/scripts.log" >&2
    echo "run.sh: the play-through that makes the touch script failed" >&2
    exit 1
fi
# From here on, under the sanitizer, the game's runs keep its checks (leaks too) but take the fast
# unwinder: the slow one ./run-tests asks for triples the cost of each of the hundreds of starts.
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:fast_unwind_on_malloc=1"; fi
read -ra WIN_ARGS <"$WORK/scripts/win1.args"
WIN_END=$(cat "$WORK/scripts/win1.end")
win() {  # win DIR [extra args]: the scripted win of stage 1 on the folder, to its win screen
    local dir=$1
    shift
    "$PLOVENDA" --headless "${WIN_ARGS[@]}" --script "$WORK/scripts/win1.json" --quit-after "$WIN_END" \
        --data-dir "$dir" "$@"
}
# The same in the background as the process itself, so its id is the game's.
win_process() {
    local dir=$1
    shift
    exec "$PLOVENDA" --headless "${WIN_ARGS[@]}" --script "$WORK/scripts/win1.json" --quit-after "$WIN_END" \
        --data-dir "$dir" "$@"
}

# The two states a kill may leave: before the win, and after it (from one whole run).
state "$WORK/fresh"
cp "$WORK/fresh.lines" "$WORK/before.lines"
start_us=$(now_us)
timeout "$LIMIT" bash -c "$(declare -f win_process); $(declare -p WIN_ARGS WIN_END WORK PLOVENDA); win_process '$WORK/won'" \
    >"$WORK/won.out" 2>"$WORK/won.err"
run_us=$(($(now_us) - start_us))
state "$WORK/won"
cp "$WORK/won.lines" "$WORK/after.lines"
if cmp -s "$WORK/before.lines" "$WORK/after.lines" || ! grep -q '^progress: frontier 2 stars 1:' "$WORK/after.lines"; then
    echo "run.sh: the scripted win did not win stage 1:" >&2
    cat "$WORK/after.lines" "$WORK/won.err" >&2
    exit 1
fi
echo "win of stage 1: $((run_us / 1000)) ms a run; before: $(grep '^progress' "$WORK/before.lines"), after: $(grep '^progress' "$WORK/after.lines")"

section "kills"
# --- kills -------------------------------------------------------------------------------------------

# A kill lands (a) anywhere in the run, (b) right after the stage progress is written at the
# settlement, before or while the player record is, or (c) while any save is half written.
kill_try() {  # kill_try N: one killed run and its check; prints "ok", "lost ..." or "nokill"
    local n=$1 dir="$WORK/kill/$1" how=$(($1 % 3)) delay=$2 spin=$3 pid rc
    mkdir -p "$dir"
    win_process "$dir" >/dev/null 2>"$dir.err" &
    pid=$!
    case $how in
        0) sleep "$delay" ;;
        1) until [ -e "$dir/StageInfo.sav" ] || ! kill -0 "$pid" 2>/dev/null; do :; done ;;
        2) until compgen -G "$dir/*.tmp.*" >/dev/null || ! kill -0 "$pid" 2>/dev/null; do :; done ;;
    esac
    for ((k = 0; k < spin; k++)); do :; done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    rc=$?
    if [ "$rc" -ne 137 ]; then
        echo nokill  # the run ended first
        return
    fi
    local out="$dir.check.out" err="$dir.check.err"
    timeout "$LIMIT" "$PLOVENDA" --headless --quit-after 0.1 --data-dir "$dir" >"$out" 2>"$err"
    rc=$?
    state_lines "$out" >"$dir.lines"
    if [ "$rc" -eq 124 ]; then
        echo "hang after the kill"
    elif [ "$rc" -ge 128 ] || grep -qE 'AddressSanitizer|runtime error:|PLOVENDA ERROR' "$err"; then
        echo "crash after the kill"
    elif [ "$rc" -ne 0 ]; then
        echo "lost: the start after the kill exited $rc"
    elif grep -q 'is unreadable' "$err"; then
        echo "lost: a save left undecodable: $(grep -m1 'is unreadable' "$err")"
    elif ! cmp -s "$dir.lines" "$WORK/before.lines" && ! cmp -s "$dir.lines" "$WORK/after.lines"; then
        echo "lost: a state that is neither before nor after the win: $(tr '\n' ' ' <"$dir.lines")"
    elif compgen -G "$dir/*.tmp.*" >/dev/null; then
        echo "lost: temporaries left after the next start"
    elif grep -q 'were not added' "$err"; then
        echo ok-repaired
    else
        echo ok
    fi
}
mkdir -p "$WORK/kill"
landed=0
attempt=0
repaired=0
declare -A kill_kinds=([0]="anywhere" [1]="at the settlement" [2]="mid-write")
while [ "$landed" -lt "$kills" ] && [ "$attempt" -lt $((kills * 4)) ]; do
    # Four at a time; each try's random moment is drawn here, so a seed repeats the campaign.
    batch=()
    for ((j = 0; j < 4 && landed + j < kills; j++)); do
        attempt=$((attempt + 1))
        us=$(((RANDOM * 32768 + RANDOM) % (run_us + 1)))
        printf -v delay '%d.%06d' $((us / 1000000)) $((us % 1000000))
        kill_try "$attempt" "$delay" $((RANDOM % 400)) >"$WORK/kill/$attempt.result" &
        batch+=("$attempt")
    done
    wait
    for a in "${batch[@]}"; do
        result=$(cat "$WORK/kill/$a.result")
        [ "$result" = nokill ] && continue
        landed=$((landed + 1))
        if [ "$result" = ok-repaired ]; then
            repaired=$((repaired + 1))
            result=ok
        fi
        tally "kill ${kill_kinds[$((a % 3))]}" "$result"
    done
done
[ "$landed" -ge "$kills" ] || note "kill anywhere" fail "only $landed of $kills kills landed"

section "damaged and forged saves"
# --- damaged, forged and unreadable save files ---------------------------------------------------------

# The baseline: the win twice (taught and won, then won again on the taught folder), so every save
# file a win writes has a backup that holds the same progress.
baseline="$WORK/baseline"
win "$baseline" >/dev/null 2>&1
read -ra AGAIN_ARGS <"$WORK/scripts/hero.args"
"$PLOVENDA" --headless "${AGAIN_ARGS[@]}" --script "$WORK/scripts/hero.json" --quit-after "$(cat "$WORK/scripts/hero.end")" \
    --data-dir "$baseline" >/dev/null 2>&1
state "$baseline"
cp "$baseline.lines" "$WORK/baseline.lines"
declare -A record_of=([StageInfo]=StageInfo [pNormalLayer]=playInfo [ItemsData]=itemsData [TaskInfo]=TaskInfo [TeachData]=TeachData)

# damage KIND FILE: puts the damage in place of FILE (given its good bytes in FILE.good).
damage() {
    local kind=$1 f=$2
    case $kind in
        noise) head -c 200 /dev/urandom >"$f" ;;
        empty) : >"$f" ;;
        truncated) head -c $(($(stat -c %s "$f.good") / 2)) "$f.good" >"$f" ;;
        flipped-bit)
            local size at byte
            size=$(stat -c %s "$f.good")
            at=$((RANDOM % size))
            byte=$(od -An -tu1 -j "$at" -N1 "$f.good" | tr -d ' ')
            cp "$f.good" "$f"
            printf "$(printf '\\%03o' $((byte ^ (1 << (RANDOM % 8)))))" | dd of="$f" bs=1 seek="$at" conv=notrunc status=none
            ;;
        over-the-cap) head -c $((4 * 1024 * 1024 + 1)) /dev/zero | tr '\0' 'x' >"$f" ;;
        fifo) rm -f "$f" && mkfifo "$f" ;;
        folder) rm -f "$f" && mkdir "$f" && echo x >"$f/inside" ;;
        symlink-loop) rm -f "$f" && ln -s "$f.loop" "$f" && ln -s "$f" "$f.loop" ;;
        dangling-symlink) rm -f "$f" && ln -s "$f.gone" "$f" ;;
        no-read-permission) chmod 000 "$f" ;;
    esac
}
# damage_try R KIND BASE: one damaged file on a copy of the baseline, started twice.
damage_try() {
    local r=$1 kind=$2 base=$3
    local dir="$WORK/damaged/$r-$kind-$base"
    cp -a "$baseline" "$dir"
    local f="$dir/$base.sav" regular=0
    cp "$f" "$f.good"
    damage "$kind" "$f"
    [ -f "$f" ] && [ ! -L "$f" ] && { regular=1; cp "$f" "$dir.bytes"; }
    state "$dir"
    local why=""
    if [ "$STATE_VERDICT" != ok ]; then
        why="$STATE_VERDICT: $base"
    elif [ "$STATE_RC" -ne 0 ]; then
        why="$base: exit $STATE_RC"
    elif ! grep -q "save file $f is unreadable (.*); kept as $f.bad" "$dir.err"; then
        why="$base: no warning naming the kept copy: $(head -3 "$dir.err")"
    elif [ ! -e "$f.bad" ] && [ ! -L "$f.bad" ]; then
        why="$base: the file was not kept as $f.bad"
    elif [ $regular -eq 1 ] && ! cmp -s "$f.bad" "$dir.bytes"; then
        why="$base: $f.bad is not the file as it was"
    elif ! cmp -s "$dir.lines" "$WORK/baseline.lines"; then
        why="$base: progress lost: $(tr '\n' ' ' <"$dir.lines")"
    else
        state "$dir"  # and the start after it is clean
        if [ "$STATE_VERDICT" != ok ]; then
            why="$STATE_VERDICT: $base, the second start"
        elif [ "$STATE_RC" -ne 0 ] || grep -q 'is unreadable' "$dir.err" || ! cmp -s "$dir.lines" "$WORK/baseline.lines"; then
            why="$base: the second start: $(head -3 "$dir.err")"
        fi
    fi
    chmod -R u+rwx "$dir" 2>/dev/null
    echo "${why:-ok}"
}
mkdir -p "$WORK/damaged" "$WORK/forged"
damage_kinds="noise empty truncated flipped-bit over-the-cap fifo folder symlink-loop dangling-symlink no-read-permission"
for ((r = 0; r < repeats; r++)); do
    for kind in $damage_kinds; do
        if [ "$kind" = no-read-permission ] && [ "$(id -u)" -eq 0 ]; then
            continue  # root reads every file: this one is tried by non-root runs only
        fi
        for base in $saves; do in_parallel "damaged save: $kind" damage_try "$r" "$kind" "$base"; done
    done
done
run_queue

# Forged files: readable records with hostile content. They load (repaired, clamped, or refused
# whole and kept aside), never crash, and the next start reads what this one wrote.
forge() {  # forge KIND BASE: the plain-form text of a forged record
    local kind=$1 name=${record_of[$2]}
    case $kind in
        hostile-numbers)
            echo "$name = { playerBeans = -5, playerGolds = 1e308, playerHeart = 1e300, timeStamp = -1,
                currentStageId = 99999999999999999999, passedStages = { 1e300, -1, 2.5, 161 },
                lastWin = { serial = 1e300, stageId = 1, stars = 3, score = 1, beans = 250, hearts = 1 } }" ;;
        wrong-kinds)
            echo "$name = { playerBeans = \"lots\", SettingInfo = 5, passedStages = \"1,2\", currentStageId = {} }" ;;
        forged-win)
            echo "$name = { currentStageId = 5, passedStages = { 1, 2, 3, 4 },
                lastWin = { serial = 9, stageId = 4, stars = 1, score = 10000, beans = 75, hearts = 0 } }" ;;
        too-deep)
            printf '%s = ' "$name"; printf '{%.0s' $(seq 40); printf '}%.0s' $(seq 40); echo ;;
        too-many-entries)
            printf '%s = {' "$name"; head -c 3000000 /dev/zero | tr '\0' '1' | sed 's/1/1,/g'; echo '}' ;;
    esac
}
# forge_try R KIND BASE: one forged file on a copy of the baseline, started twice.
forge_try() {
    local r=$1 kind=$2 base=$3
    local dir="$WORK/forged/$r-$kind-$base"
    cp -a "$baseline" "$dir"
    forge "$kind" "$base" >"$dir/$base.sav"
    state "$dir"
    local first_rc=$STATE_RC first_verdict=$STATE_VERDICT why=""
    cp "$dir.lines" "$dir.first"
    state "$dir"
    if [ "$first_verdict" != ok ] || [ "$STATE_VERDICT" != ok ]; then
        why="$first_verdict / $STATE_VERDICT: $base"
    elif [ "$first_rc" -ne 0 ] || [ "$STATE_RC" -ne 0 ]; then
        why="$base: exit $first_rc / $STATE_RC"
    elif ! cmp -s "$dir.lines" "$dir.first"; then
        why="$base: the next start read something else: $(tr '\n' ' ' <"$dir.lines")"
    elif grep -q 'is unreadable' "$dir.err"; then
        why="$base: the repaired file did not read back"
    fi
    echo "${why:-ok}"
}
for ((r = 0; r < repeats; r++)); do
    for kind in hostile-numbers wrong-kinds forged-win too-deep too-many-entries; do
        for base in $saves; do in_parallel "forged save: $kind" forge_try "$r" "$kind" "$base"; done
    done
done
run_queue

section "two copies"
# --- two copies on one data folder -------------------------------------------------------------------

sums() { (cd "$1" && find . -name '*.sav*' -type f -exec sha1sum {} + | sort); }
for ((r = 0; r < 3 * repeats; r++)); do
    dir="$WORK/two/$r"
    mkdir -p "$(dirname "$dir")"
    cp -a "$baseline" "$dir"
    # The first copy: a headless run that lasts (its game time runs at a hundredth of the frames).
    "$PLOVENDA" --headless --speed 0.01 --quit-after 3600 --data-dir "$dir" >/dev/null 2>"$dir.first.err" &
    first=$!
    for ((w = 0; w < 500; w++)); do grep -q '^start-up done' "$dir.first.err" 2>/dev/null && break; sleep 0.01; done
    before=$(sums "$dir")
    game "$WORK/two.out" "$WORK/two.err" --quit-after 0.1 --data-dir "$dir" --reward 100
    rc=$?
    v=$(verdict "$rc" "$WORK/two.err")
    after=$(sums "$dir")
    kill -TERM "$first" 2>/dev/null
    wait "$first" 2>/dev/null
    if [ "$v" != ok ]; then
        tally "two copies at once" "$v: the second copy"
    elif [ "$rc" -ne 1 ] || ! grep -q 'another copy of the game is running on the data folder' "$WORK/two.err"; then
        note "two copies at once" fail "the second copy exited $rc: $(head -2 "$WORK/two.err")"
    elif [ "$before" != "$after" ]; then
        note "two copies at once" fail "the second copy touched the saves"
    else
        state "$dir"
        if cmp -s "$dir.lines" "$WORK/baseline.lines"; then
            note "two copies at once" ok
        else
            note "two copies at once" fail "after both: $(tr '\n' ' ' <"$dir.lines")"
        fi
    fi
done

section "full disk"
# --- a full disk -------------------------------------------------------------------------------------

# limited BLOCKS OUT ARGS...: a run whose files may not grow past BLOCKS KiB (0: nothing can be
# written). Its output goes through a pipe, which the limit does not cover.
limited() {
    local blocks=$1 out=$2
    shift 2
    (
        trap '' XFSZ
        ulimit -f "$blocks"
        exec timeout "$LIMIT" "$PLOVENDA" --headless "$@"
    ) 2>&1 | cat >"$out"
    return "${PIPESTATUS[0]}"
}
for ((r = 0; r < repeats; r++)); do
    # A reward that cannot be saved: said so, exit 1, and the next start has the old balance.
    dir="$WORK/full/$r-reward"
    mkdir -p "$(dirname "$dir")"
    cp -a "$baseline" "$dir"
    limited 0 "$WORK/full.out" --quit-after 0.2 --data-dir "$dir" --reward 25
    rc=$?
    state "$dir"
    if [ "$(verdict "$rc" "$WORK/full.out")" != ok ]; then
        tally "full disk" "$(verdict "$rc" "$WORK/full.out"): reward"
    elif [ "$rc" -ne 1 ]; then
        note "full disk" fail "reward: exit $rc"
    elif ! grep -q 'NOT SAVED: pNormalLayer.sav' "$WORK/full.out" || ! grep -q 'diamonds 75 (not saved)' "$WORK/full.out"; then
        note "full disk" fail "reward: not said: $(grep -E 'NOT SAVED|balances' "$WORK/full.out" | tr '\n' ' ')"
    elif grep -q 'diamonds 25 credited$' "$WORK/full.out"; then
        note "full disk" fail "reward: reported as credited"
    elif [ "$STATE_RC" -ne 0 ] || grep -q 'is unreadable' "$dir.err" || ! cmp -s "$dir.lines" "$WORK/baseline.lines"; then
        note "full disk" fail "reward: the next start: $(tr '\n' ' ' <"$dir.lines")"
    else
        note "full disk" ok
    fi
    # A win on a disk with no room, then with room for the small files only (ItemsData is the
    # largest): every file that is written is whole; what was not is named.
    for blocks in 0 1; do
        dir="$WORK/full/$r-win-$blocks"
        rm -rf "$dir"
        limited "$blocks" "$WORK/full.out" "${WIN_ARGS[@]}" --script "$WORK/scripts/win1.json" --quit-after "$WIN_END" \
            --data-dir "$dir"
        rc=$?
        state "$dir"
        if [ "$(verdict "$rc" "$WORK/full.out")" != ok ]; then
            tally "full disk" "$(verdict "$rc" "$WORK/full.out"): win with $blocks KiB"
        elif [ "$rc" -ne 1 ]; then
            note "full disk" fail "win with $blocks KiB: exit $rc"
        elif ! grep -q 'NOT SAVED: ItemsData.sav' "$WORK/full.out"; then
            note "full disk" fail "win with $blocks KiB: the unsaved file is not named"
        elif [ "$STATE_RC" -ne 0 ] || grep -q 'is unreadable' "$dir.err"; then
            note "full disk" fail "win with $blocks KiB: the next start: $(head -2 "$dir.err")"
        elif [ "$blocks" -eq 1 ] && ! cmp -s "$dir.lines" "$WORK/after.lines"; then
            note "full disk" fail "win with 1 KiB: the win was not kept: $(tr '\n' ' ' <"$dir.lines")"
        elif [ "$blocks" -eq 0 ] && ! cmp -s "$dir.lines" "$WORK/before.lines"; then
            note "full disk" fail "win with no room: $(tr '\n' ' ' <"$dir.lines")"
        else
            note "full disk" ok
        fi
    done
done

section "command lines"
# --- hostile command lines ---------------------------------------------------------------------------

mkfifo "$WORK/fifo"
echo x >"$WORK/a-file"
head -c 20000 /dev/zero | tr '\0' '[' >"$WORK/deep.json"
sed 's/"numberOfTurns": *[0-9]*/"numberOfTurns": 1e300/' "$(dirname "$0")/../data/stages/stage_10.json" \
    >"$WORK/moves1e300.json"
grep -q '1e300' "$WORK/moves1e300.json" || { echo "run.sh: no stage file to forge" >&2; exit 2; }
# EXPECTED_RC|ARGS (the game's), then the harness's with a leading "harness".
hostile=(
    "2|--speed 1e-30"
    "2|--speed 0"
    "2|--speed inf"
    "2|--quit-after 1e30"
    "2|--quit-after nan"
    "2|--screenshot 1e30:$WORK/shot.png"
    "2|--screenshot -1:$WORK/shot.png"
    "2|--stage 99999999999999999999"
    "2|--stage 3 --stage 4"
    "2|--bonus 1"
    "2|--seed -1"
    "2|--seed 99999999999999999999"
    "2|--script /dev/zero"
    "2|--script $WORK/fifo"
    "2|--script $WORK/deep.json"
    "2|--lang ../../etc/passwd"
    "2|--data-dir="
    "1|--screenshot 0.1:$WORK/fifo --data-dir $WORK/hostile-data"
    "1|--data-dir $WORK/a-file"
    "1|--data-dir $WORK/fifo"
    "0|--reward %205 --reward 5%20 --data-dir $WORK/hostile-reward"
    "0|--reward 1e400 --reward -0 --reward 0x10 --data-dir $WORK/hostile-reward"
    "1|harness dump $WORK/deep.json"
    "1|harness grid $WORK/deep.json"
    "1|harness build --stages /dev/zero --stage 1"
    "1|harness find --board $WORK/fifo"
    "1|harness build --stages $WORK/moves1e300.json --stage 10"
    "1|harness play --stage 1 --swap 1 10"
    "1|harness play --stage 1 --swap 0 65"
    "2|harness build --stages x --stage 1 --seed 99999999999999999999"
)
for ((r = 0; r < repeats; r++)); do
    for entry in "${hostile[@]}"; do
        expected=${entry%%|*}
        line=${entry#*|}
        read -ra args <<<"$line"
        for i in "${!args[@]}"; do args[$i]=${args[$i]//%20/ }; done
        if [ "${args[0]}" = harness ]; then
            timeout "$LIMIT" "$HARNESS" "${args[@]:1}" >"$WORK/h.out" 2>"$WORK/h.err"
        else
            timeout "$LIMIT" "$PLOVENDA" --headless --quit-after 0.2 "${args[@]}" >"$WORK/h.out" 2>"$WORK/h.err"
        fi
        rc=$?
        v=$(verdict "$rc" "$WORK/h.err")
        if [ "$v" != ok ]; then
            tally "hostile command line" "$v: $line"
        elif [ "$rc" -ne "$expected" ]; then
            note "hostile command line" fail "$line: exit $rc, expected $expected"
        elif [ "$rc" -ne 0 ] && [ ! -s "$WORK/h.err" ]; then
            note "hostile command line" fail "$line: no message"
        elif [ "$expected" -eq 0 ] && ! grep -q '^balances: beans 2000 diamonds 50$' "$WORK/h.out"; then
            note "hostile command line" fail "$line: a bad reward was credited: $(grep balances "$WORK/h.out")"
        else
            note "hostile command line" ok
        fi
    done
done

section ""
# --- the table ---------------------------------------------------------------------------------------

total_tries=0
total_failures=0
printf '\n%-36s %7s %9s\n' "case" "tries" "failures"
for c in "${order[@]}"; do
    printf '%-36s %7d %9d\n' "$c" "${tries[$c]}" "${failures[$c]}"
    total_tries=$((total_tries + tries[$c]))
    total_failures=$((total_failures + failures[$c]))
done
printf '%-36s %7d %9d\n' "all" "$total_tries" "$total_failures"
echo "kills: $landed landed ($attempt started; $repaired paid at the next start what a kill had cut off);" \
    "crashes: $crashes; hangs: $hangs; seed $seed"
echo "time: $timings"
if [ "$total_failures" -ne 0 ]; then
    echo "reliability: FAIL"
    exit 1
fi
echo "reliability: PASS"
