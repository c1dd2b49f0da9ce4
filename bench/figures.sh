#!/usr/bin/env bash
# Velmora's figures against their references, each pair measured in the same run on this
# machine, printed as the table that bench/README.md keeps (Markdown), after the raw runs:
#
#   bench/figures.sh BUILD_DIR
#
# BUILD_DIR is a build configured with -DVELMORA_BENCH=ON (`make bench` uses build-bench).
# Whole programs run on a private Xvfb and are measured from outside by first-frame-probe, the
# program and the floor program (bench/startup/FloorWindow.cpp) alike. RUNS rounds (default 5,
# after one warm-up round) of start-ups, CPU_RUNS (default 3) of each processor-time figure;
# every figure is the median. VELMORA_SHARED_CHARACTERS names the folder holding Genie.acs
# (default: shared/characters beside the repository). STARTUP_ONLY=1 takes the start-up rows
# alone (a few minutes instead of fifteen). MEMORY_ONLY=1 takes only the start-ups of one
# character and the floor, and prints the resident memory rows. BASELINE names the folder of
# another build of the program (velmora and its modules, e.g. before a change): its start-ups
# are measured in the same rounds, each right after the same one of BUILD_DIR, and get rows of
# their own. Exit status 77 when something needed is missing.
set -u

root="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -ne 1 ]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
fi
build="$(cd "$1" && pwd)"
shared="${VELMORA_SHARED_CHARACTERS:-$root/../shared/characters}"
runs="${RUNS:-5}"
cpu_runs="${CPU_RUNS:-3}"
settle_ms="${SETTLE_MS:-5000}"
startup_only="${STARTUP_ONLY:-0}"
baseline="${BASELINE:-}"
probe="$build/bench/first-frame-probe"
floor="$build/bench/floor-window"
tool="$build/velmora-acs"
program="$build/velmora"
owl="$build/Owl.acs"
genie="$shared/Genie.acs"

skip() {
    echo "figures.sh: $*" >&2
    exit 77
}
needed=("$probe" "$floor" "$tool" "$program")
[ -n "$baseline" ] && needed+=("$baseline/velmora")
[ "$startup_only" = 1 ] || needed+=("$build/bench/frame-durations" "$build/bench/bench_acs" \
    "$build/bench/bench_agent" "$build/bench/bench_catalogue")
for file in "${needed[@]}"; do
    [ -x "$file" ] || skip "$file is missing: build BUILD_DIR with -DVELMORA_BENCH=ON"
done
for command in Xvfb xdpyinfo; do
    command -v "$command" >/dev/null 2>&1 || skip "$command is not installed"
done
[ -f "$genie" ] || skip "Genie.acs not found in $shared (set VELMORA_SHARED_CHARACTERS)"

. "$root/tests/e2e/xserver.sh"
begin_session
start_xvfb 1280x1024

load_before="$(cut -d' ' -f1-3 /proc/loadavg)"

# ---- Helpers ---------------------------------------------------------------------------------

# median: the median of the numbers on stdin ("-" when there are none).
median() {
    sort -g | awk '{ v[NR] = $1 } END {
        if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2];
        else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# figure NAME FIELD: the median of FIELD over the runs recorded as NAME.
figure() {
    grep -o "$2=[0-9.]*" "$work/runs/$1" 2>/dev/null | cut -d= -f2 | median
}

# ratio A B [DIGITS]: A / B.
ratio() {
    awk -v a="$1" -v b="$2" -v d="${3:-2}" 'BEGIN {
        if (a == "-" || b == "-" || b == 0) print "-"; else printf "%.*f\n", d, a / b }'
}

# at_most VALUE LIMIT: "yes" when VALUE <= LIMIT.
at_most() {
    awk -v v="$1" -v l="$2" 'BEGIN { if (v == "-") print "-"; else print (v <= l ? "yes" : "**no**") }'
}

# run NAME PROBE-OPTIONS... -- COMMAND...: one run of COMMAND under the probe, with a home and
# XDG folders of its own, in English so that the character windows carry the characters'
# English names. Its line of figures goes to $work/runs/NAME. Every start is a first start,
# unless $seed names the settings of an earlier start: the first run with that seed leaves its
# settings for the next ones.
seed=""
run() {
    local name=$1 home="$work/home" line
    shift
    rm -rf "$home"
    mkdir -p "$home/config" "$home/data" "$home/cache" "$home/runtime" "$work/runs" "$work/seeds"
    chmod 700 "$home/runtime"
    [ -n "$seed" ] && [ -d "$work/seeds/$seed" ] && cp -a "$work/seeds/$seed/." "$home/config/"
    if ! line=$(env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
        XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" DISPLAY="$display" \
        QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 LANGUAGE= "$probe" "$@" 2>>"$work/programs.log"); then
        echo "$name: no frame came (see the programs' output below)"
        tail -n 20 "$work/programs.log"
        return 1
    fi
    echo "$line" >>"$work/runs/$name"
    echo "$name: $line"
    [ -n "$seed" ] && [ ! -d "$work/seeds/$seed" ] && cp -a "$home/config" "$work/seeds/$seed"
    return 0
}

# program_folder DIR CHARACTERS [BUILD]: a program folder with a copy of the program and its
# sound and speech modules (of BUILD_DIR, or BUILD), the bundled owl and its description, and
# CHARACTERS - 1 links to (one copy of) Genie, each with a description whose name the chooser
# lists after the owl's, so that the owl is the one shown at every count.
program_folder() {
    local dir=$1 i from=${3:-$build}
    mkdir -p "$dir"
    cp "$from/velmora" "$dir/velmora"
    cp "$from"/velmora-*.so "$dir/"
    cp "$owl" "$build/Owl.txt" "$dir/"
    [ -f "$build/Help.htm" ] && cp "$build/Help.htm" "$dir/"
    for ((i = 1; i < $2; i++)); do
        ln "$work/Genie.acs" "$dir/zgenie-$i.acs" 2>/dev/null || cp "$work/Genie.acs" "$dir/zgenie-$i.acs"
        ln "$work/Genie.txt" "$dir/zgenie-$i.txt" 2>/dev/null || cp "$work/Genie.txt" "$dir/zgenie-$i.txt"
    done
}

# ---- Material --------------------------------------------------------------------------------

cp "$genie" "$work/Genie.acs"
printf 'Яшма|Яшму\r\n' >"$work/Genie.txt"
counts=(1 10 100 1000)
[ "${MEMORY_ONLY:-0}" = 1 ] && counts=(1)
for n in "${counts[@]}"; do
    program_folder "$work/program-$n" "$n"
    [ -n "$baseline" ] && program_folder "$work/baseline-$n" "$n" "$baseline"
done
# The owl without the sound and speech modules: what they cost.
program_folder "$work/program-silent" 1
rm "$work/program-silent/"velmora-*.so
mkdir -p "$work/program-genie"
cp "$program" "$build/velmora-audio.so" "$build/velmora-speech.so" "$work/Genie.acs" \
    "$work/program-genie/"
"$tool" render "$owl" RestPose 0 -o "$work/owl.png" || exit 1
"$tool" render "$genie" RestPose 0 -o "$work/genie.png" || exit 1

# ---- Start-up and memory ---------------------------------------------------------------------

# The program starts as it does every day, with the settings its earlier start left (the warm-up
# round's first starts leave them), and once more as a first start with 1,000 characters. Genie's
# pair is for the memory rows.
startup_round() {
    local prefix=$1 n
    run "${prefix}floor_owl" --title floor --settle "$settle_ms" -- "$floor" "$work/owl.png"
    local kinds=(program)
    [ -n "$baseline" ] && kinds+=(baseline)
    for n in "${counts[@]}"; do
        for kind in "${kinds[@]}"; do
            seed="$kind-$n"
            run "${prefix}${kind}_$n" --title Owl --settle "$settle_ms" -- "$work/$kind-$n/velmora"
            seed=""
        done
    done
    [ "${MEMORY_ONLY:-0}" = 1 ] || for kind in "${kinds[@]}"; do
        run "${prefix}${kind}_first_1000" --title Owl --settle "$settle_ms" -- \
            "$work/$kind-1000/velmora"
    done
    [ "$startup_only" = 1 ] && return
    run "${prefix}velmora_silent" --title Owl --settle "$settle_ms" -- \
        "$work/program-silent/velmora"
    run "${prefix}floor_genie" --title floor --settle "$settle_ms" -- "$floor" "$work/genie.png"
    run "${prefix}velmora_genie" --title Genie --settle "$settle_ms" -- \
        "$work/program-genie/velmora"
}
echo "== start-up: one warm-up round, then $runs"
startup_round warmup_
for ((round = 1; round <= runs; round++)); do
    startup_round ""
done

row() {
    echo "| $1 | $2 | $3 | $4 | $5 | $6 |"
}
# memory_rows: the resident memory of the program against the floor's.
memory_rows() {
    local who rss floor_rss r limit
    for who in owl genie; do
        case $who in
        owl) rss=$(figure program_1 rss_kb) limit=1.3 ;;
        genie) rss=$(figure velmora_genie rss_kb) limit=1.5 ;;
        esac
        floor_rss=$(figure "floor_$who" rss_kb)
        r=$(ratio "$rss" "$floor_rss")
        row "Resident memory after the first frame, settled ${settle_ms} ms, $who (kB)" "$rss" "$floor_rss (floor, same picture)" "$r" "≤ $limit×" "$(at_most "$r" "$limit")"
    done
    rss=$(figure velmora_silent rss_kb)
    floor_rss=$(figure floor_owl rss_kb)
    row "The same, owl, without the sound and speech modules (kB)" "$rss" "$floor_rss (floor)" "$(ratio "$rss" "$floor_rss")" "-" "-"
}
if [ "${MEMORY_ONLY:-0}" = 1 ]; then
    echo
    echo "Machine: $(nproc) cores; load average $load_before at the start, $(cut -d' ' -f1-3 /proc/loadavg) at the end; $runs start-up rounds, medians."
    echo
    row Figure Velmora "Floor / reference" Ratio Target Met?
    row --- --- --- --- --- ---
    memory_rows
    exit 0
fi

# ---- Processor time --------------------------------------------------------------------------

if [ "$startup_only" != 1 ]; then

# Genie's "Processing" loops over frames 10 to 32 (six pictures) and back through 7 to 9.
processing=()
for frame in 10 11 12 13 14 15; do
    "$tool" render "$genie" Processing "$frame" -o "$work/processing-$frame.png" || exit 1
    processing+=("$work/processing-$frame.png")
done
loop_ms=$("$build/bench/frame-durations" "$genie" Processing |
    awk '$1 >= 7 && $1 <= 32 { print $2 }' | sort -u)
[ "$(echo "$loop_ms" | wc -l)" -eq 1 ] || skip "Processing's loop has frames of several durations"
speech="Здравствуйте! Я сова, ваша помощница. Сейчас я расскажу вам, как устроена эта программа: \
она показывает на рабочем столе живого помощника, который говорит в облачке, отдыхает, когда \
ему нечего делать, и слушается команд из меню, которые вы пишете сами в простом текстовом файле."

echo "== processor time: $cpu_runs runs each"
for ((round = 1; round <= cpu_runs; round++)); do
    run idle_engine --title Owl --settle 3000 --cpu 30000 -- \
        "$tool" play "$owl" --hold --no-idle RestPose
    run idle_program --title Owl --settle 10000 --cpu 30000 -- "$work/program-1/velmora"
    run processing --title Genie --settle 4000 --cpu 20000 --frames 10000 -- \
        "$tool" play "$genie" --hold --no-idle Processing
    run floor_processing --title floor --settle 4000 --cpu 20000 --frames 10000 -- \
        "$floor" --every "$loop_ms" "${processing[@]}"
    run speaking --title Owl --settle 0 --cpu 20000 -- \
        "$tool" play "$owl" --hold --no-idle --speak "$speech"
done

# With a compositing manager the character's window is left whole (no shape per frame); the
# floor shapes its window as it does without one.
if command -v xcompmgr >/dev/null 2>&1; then
    echo "== processor time with a compositing manager (xcompmgr): $cpu_runs runs each"
    DISPLAY="$display" xcompmgr </dev/null >>"$work/programs.log" 2>&1 &
    compositor=$!
    for ((round = 1; round <= cpu_runs; round++)); do
        run processing_composited --title Genie --settle 4000 --cpu 20000 --frames 10000 -- \
            "$tool" play "$genie" --hold --no-idle Processing
        run floor_processing_composited --title floor --settle 4000 --cpu 20000 --frames 10000 -- \
            "$floor" --every "$loop_ms" "${processing[@]}"
    done
    stop_process "$compositor"
fi

# ---- Library benchmarks ----------------------------------------------------------------------

echo "== decompression and the catalogue (Google Benchmark, medians of 5 and 3)"
export VELMORA_SHARED_CHARACTERS="$shared"
QT_QPA_PLATFORM=offscreen "$build/bench/bench_acs" --benchmark_filter='^decompress' \
    --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_format=csv 2>/dev/null | tee "$work/acs.csv"
QT_QPA_PLATFORM=offscreen "$build/bench/bench_catalogue" --benchmark_filter='/(100|1000)$' \
    --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    --benchmark_format=csv 2>/dev/null | tee "$work/catalogue.csv"
QT_QPA_PLATFORM=offscreen "$build/bench/bench_agent" --benchmark_filter=LoadForName \
    --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    --benchmark_format=csv 2>/dev/null | tee "$work/agent.csv"

fi

# csv FILE NAME COLUMN: a column (3 real time, 4 processor time) of the median row NAME.
csv() {
    awk -F, -v name="\"$2_median\"" -v c="$3" '$1 == name { print $c }' "$1"
}

load_after="$(cut -d' ' -f1-3 /proc/loadavg)"

# ---- The table -------------------------------------------------------------------------------

echo
echo "Machine: $(nproc) cores, $(awk '/MemTotal/ { printf "%.0f GB", $2 / 1048576 }' /proc/meminfo); load average $load_before at the start, $load_after at the end; $runs start-up rounds, $cpu_runs processor-time runs, medians."
echo
row Figure Velmora "Floor / reference" Ratio Target Met?
row --- --- --- --- --- ---
floor_ms=$(figure floor_owl first_frame_ms)
for n in "${counts[@]}"; do
    ms=$(figure "program_$n" first_frame_ms)
    target="-"
    met="-"
    if [ "$n" = 100 ]; then
        target="≤ 1.3×"
        met=$(at_most "$(ratio "$ms" "$floor_ms" 3)" 1.3)
    elif [ "$n" = 1000 ]; then
        target="≤ 1.2×"
        met=$(at_most "$(ratio "$ms" "$floor_ms" 3)" 1.2)
    fi
    row "First frame from process start, $n character(s) (ms)" "$ms" "$floor_ms (floor, owl's size)" "$(ratio "$ms" "$floor_ms")" "$target" "$met"
done
ms=$(figure program_first_1000 first_frame_ms)
row "First frame from process start, 1000 characters, first start (ms)" "$ms" "$floor_ms (floor, owl's size)" "$(ratio "$ms" "$floor_ms")" "-" "-"
if [ -n "$baseline" ]; then
    for n in "${counts[@]}" first_1000; do
        ms=$(figure "baseline_$n" first_frame_ms)
        what="$n character(s)"
        [ "$n" = first_1000 ] && what="1000 characters, first start"
        row "Baseline build: first frame from process start, $what (ms)" "$ms" "$floor_ms (floor, owl's size)" "$(ratio "$ms" "$floor_ms")" "-" "-"
    done
fi
floor_cpu=$(figure floor_owl first_frame_cpu_ms)
for kind in program baseline; do
    [ "$kind" = baseline ] && [ -z "$baseline" ] && continue
    label=""
    [ "$kind" = baseline ] && label="Baseline build: "
    for n in 1 100 1000; do
        cpu=$(figure "${kind}_$n" first_frame_cpu_ms)
        row "${label}Processor time to the first frame, $n character(s) (ms)" "$cpu" "$floor_cpu (floor)" "$(ratio "$cpu" "$floor_cpu")" "-" "-"
    done
done
[ "$startup_only" = 1 ] && exit 0
per_load=$(csv "$work/agent.csv" BM_GenieLoadForName 4)
for n in 100 1000; do
    cpu=$(csv "$work/catalogue.csv" "BM_CatalogueScan/$n" 4)
    real=$(csv "$work/catalogue.csv" "BM_CatalogueScan/$n" 3)
    per_cpu=$(awk -v t="$cpu" -v n="$n" 'BEGIN { printf "%.1f", t * 1000 / n }')
    per_real=$(awk -v t="$real" -v n="$n" 'BEGIN { printf "%.1f", t * 1000 / n }')
    row "Catalogue, per character file of $n: processor (wall) µs" "$per_cpu ($per_real)" "$(printf '%.1f' "$per_load") (loading each through the engine)" "$(ratio "$per_cpu" "$per_load")" "< 50 µs" "$(at_most "$per_cpu" 50)"
done
memory_rows
idle=$(figure idle_engine cpu_percent)
row "Processor, idle: character shown, nothing to play, 30 s (% of one core)" "$idle" "-" "-" "0" "$(at_most "$idle" 0)"
row "Processor, the program idling on its own with the owl, 30 s (%)" "$(figure idle_program cpu_percent)" "-" "-" "-" "-"
busy=$(figure processing cpu_percent)
floor_busy=$(figure floor_processing cpu_percent)
row "Processor, Genie's Processing looping, 20 s, painting and shape included (%)" "$busy" "$floor_busy (floor showing the same 6 pictures, shaped, every $loop_ms ms)" "$(ratio "$busy" "$floor_busy")" "< 0.5 %" "$(at_most "$busy" 0.499)"
busy=$(figure processing_composited cpu_percent)
floor_busy=$(figure floor_processing_composited cpu_percent)
row "Processor, Genie's Processing looping under a compositing manager (xcompmgr), 20 s (%)" "$busy" "$floor_busy (floor, the same pictures, shaped)" "$(ratio "$busy" "$floor_busy")" "≤ floor" "$(at_most "$(ratio "$busy" "$floor_busy" 3)" 1)"
row "Processor, the owl showing and speaking 20 s, no audio device (%)" "$(figure speaking cpu_percent)" "-" "-" "-" "-"
for who in Genie Dot; do
    ours=$(csv "$work/acs.csv" "decompressOurs/$who" 4)
    zlib=$(csv "$work/acs.csv" "decompressZlib/$who" 4)
    row "Decompressing every image of $who (ms)" "$(printf '%.2f' "$ours")" "$(printf '%.2f' "$zlib") (zlib inflate, same bytes)" "$(ratio "$ours" "$zlib")" "-" "-"
done
for who in processing floor_processing; do
    grep -o 'frame_intervals_ms=[0-9,]*' "$work/runs/$who" | cut -d= -f2 | tr ',' '\n' |
        grep . >"$work/$who.intervals"
done
# timing FILE: "frames median max within" of the intervals' distance from the file's duration.
timing() {
    awk -v e="$loop_ms" '{ d = $1 - e; if (d < 0) d = -d; print d }' "$1" | sort -g |
        awk '{ v[NR] = $1; if ($1 <= 5) ok++ } END {
            if (NR == 0) { print "- - - -"; exit }
            printf "%d %s %s %.1f\n", NR, v[int((NR + 1) / 2)], v[NR], 100 * ok / NR }'
}
read -r frames median_dev max_dev within <<<"$(timing "$work/processing.intervals")"
read -r floor_frames floor_median floor_max floor_within <<<"$(timing "$work/floor_processing.intervals")"
row "Frame timing, Processing ($loop_ms ms a frame in the file): shown minus file over $frames frames, median / max (ms)" "$median_dev / $max_dev ($within % within 5 ms)" "$floor_median / $floor_max ($floor_within % within 5 ms; floor, $floor_frames frames)" "-" "within 5 ms" "$(at_most "$max_dev" 5)"
echo
echo "Raw frame intervals (ms), Velmora: $(sort -g "$work/processing.intervals" | uniq -c | awk '{ printf "%s×%s ", $2, $1 }')"
echo "Raw frame intervals (ms), floor:   $(sort -g "$work/floor_processing.intervals" | uniq -c | awk '{ printf "%s×%s ", $2, $1 }')"
