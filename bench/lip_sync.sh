#!/usr/bin/env bash
# Lips against the voice: how far the mouths a speaking character shows are from the voice that
# is heard. Through a private PulseAudio with a null sink (no system daemon, no user's cookie)
# whose monitor is recorded, `velmora-acs play CHARACTER --speak SENTENCE` runs under Xvfb
# inside lip-sync-probe, which notes every picture of the character's window with the X
# server's time stamp and every piece of the recording with the time it arrived. lip_sync.py
# then gives how late each mouth change came against the same sentence's mouth plan placed
# where the voice was heard, and the lag that best lines up the mouth's opening with the
# voice's loudness, less what the plan itself gives (positive: the mouth comes after the
# voice). RUNS runs (default 5) per character, idle and with two busy loops on the processor;
# prints one line per run and the median and range per case:
#
#   bench/lip_sync.sh BUILD_DIR           # a build with -DVELMORA_BENCH=ON
#   KEEP=DIR bench/lip_sync.sh BUILD_DIR  # keeps each run's recordings and pictures in DIR
#
# VELMORA_SHARED_CHARACTERS names the folder holding Genie.acs (default: shared/characters
# beside the repository). Exit status 77 when something needed is missing, 1 when a run failed.
set -u

root="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -ne 1 ]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
fi
build="$(cd "$1" && pwd)"
shared="${VELMORA_SHARED_CHARACTERS:-$root/../shared/characters}"
runs="${RUNS:-5}"
tool="$build/velmora-acs"
probe="$build/bench/lip-sync-probe"
sentence="${SENTENCE:-Здравствуйте! Я расскажу вам, что умею. Нажмите на меня правой кнопкой, чтобы открыть меню.}"

skip() {
    echo "lip_sync.sh: $*" >&2
    exit 77
}
for program in pulseaudio pactl parec pacat Xvfb xdpyinfo python3; do
    command -v "$program" >/dev/null 2>&1 || skip "$program is not installed"
done
[ -x "$tool" ] || skip "$tool is missing"
[ -x "$probe" ] || skip "$probe is missing (configure with -DVELMORA_BENCH=ON)"
[ -f "$shared/Genie.acs" ] || skip "Genie.acs not found in $shared (set VELMORA_SHARED_CHARACTERS)"

. "$root/tests/e2e/xserver.sh"
begin_session
busy=()
# The busy loops of the loaded case, stopped at its end or when the script ends.
stop_busy_loops() {
    for pid in "${busy[@]}"; do stop_process "$pid"; done
    busy=()
}
trap 'stop_busy_loops; end_session' EXIT
start_xvfb 1280x1024

. "$root/tests/e2e/soundserver.sh"
use_private_sound_server
start_server || skip "pulseaudio cannot start here"
helpers+=("$pulse")
# A silent stream keeps the sink running, so that the monitor is recorded without gaps.
# It asks for a latency of 5 ms, so that the sink plays in pieces of about a millisecond: the
# monitor then receives each piece within that of when it is heard.
pacat --playback --raw --rate=44100 --channels=1 --format=s16le --latency-msec=5 /dev/zero &
helpers+=("$!")

# run CHARACTER NAME DIR: one speech recorded and analysed; prints the analyser's line.
run() {
    local character=$1 name=$2 dir=$3
    mkdir -p "$dir"
    # The sink's latency while the recorder asks for 5 ms: how far "heard" may be from the
    # moment the monitor receives the sound.
    (sleep 2 && pactl list sinks | grep -m1 "Latency:" >"$dir/sink-latency.txt") &
    # shellcheck disable=SC2154 # set by start_xvfb
    parec -d heard.monitor --raw --rate=44100 --channels=1 --format=s16le --latency-msec=5 \
        2>/dev/null |
        DISPLAY="$display" QT_QPA_PLATFORM=xcb timeout 60 "$probe" --title "$name" --out "$dir" \
            -- "$tool" play "$character" --no-idle --speak "$sentence" 2>"$dir/probe.log"
    wait
    python3 "$root/bench/lip_sync.py" "$dir" 44100 "$work/$name.wav" "$work/$name.txt"
}

# summary NAME FIGURE VALUES...: the median and range of a case's figures.
summary() {
    local name=$1 figure=$2
    shift 2
    printf '%s\n' "$@" | sort -g | awk -v name="$name" -v figure="$figure" '
        { v[NR] = $1 }
        END { if (NR) printf "%s: %s median %g ms, range %g to %g ms (%d runs)\n", name, figure,
              NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2, v[1], v[NR], NR }'
}

characters=(Owl "$build/Owl.acs" Genie "$shared/Genie.acs")
for ((c = 0; c < ${#characters[@]}; c += 2)); do
    "$tool" speak "${characters[c + 1]}" "$sentence" -o "$work/${characters[c]}.wav" \
        >"$work/${characters[c]}.txt" || exit 1
done

ok=0
for load in idle busy; do
    if [ "$load" = busy ]; then
        for _ in 1 2; do
            (while :; do :; done) &
            busy+=("$!")
        done
    fi
    declare -A shown=() lags=()
    for i in $(seq "$runs"); do
        for ((c = 0; c < ${#characters[@]}; c += 2)); do
            name=${characters[c]}
            dir="$work/$load-$name-$i"
            if line=$(run "${characters[c + 1]}" "$name" "$dir"); then
                echo "$load, $name, run $i: $line $(sed 's/^[[:space:]]*//' "$dir/sink-latency.txt")"
                # shown=MEDIAN ... lag=L plan_lag=P ...: the change's lag, and the loudness
                # lag less what the plan itself gives.
                # shellcheck disable=SC2086 # its fields
                set -- $line
                shown[$name]+="${1#shown=} "
                lag=${5#lag=}
                plan=${6#plan_lag=}
                lags[$name]+="$((lag - plan)) "
            else
                echo "$load, $name, run $i: failed: $(tail -n 2 "$dir/probe.log" | tr '\n' ' ')"
                ok=1
            fi
            if [ -n "${KEEP:-}" ]; then
                mkdir -p "$KEEP" && cp -r "$dir" "$KEEP/"
            fi
        done
    done
    for ((c = 0; c < ${#characters[@]}; c += 2)); do
        name=${characters[c]}
        # shellcheck disable=SC2086
        summary "$load, $name" "mouth changes on screen after the voice heard" ${shown[$name]:-}
        # shellcheck disable=SC2086
        summary "$load, $name" "loudness lag less the plan's own" ${lags[$name]:-}
    done
    stop_busy_loops
done
exit $ok
