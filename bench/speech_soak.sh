#!/usr/bin/env bash
# Speech through a real sound server, many times over: SENTENCES runs (default 100) of
# `velmora-acs play CHARACTER --speak SENTENCE`, Genie and the owl in turn, through a private
# PulseAudio with a null sink (no system daemon, no user's cookie), in two passes: with the
# server left alone, then with the server killed and started again every few seconds while the
# runs go on. Counts the runs that aborted, crashed, hung or complained of an assertion, and
# prints one line of figures per pass:
#
#   bench/speech_soak.sh BUILD_DIR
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
sentences="${SENTENCES:-100}"
tool="$build/velmora-acs"
owl="$build/Owl.acs"
genie="$shared/Genie.acs"

skip() {
    echo "speech_soak.sh: $*" >&2
    exit 77
}
for program in pulseaudio pactl Xvfb xdpyinfo; do
    command -v "$program" >/dev/null 2>&1 || skip "$program is not installed"
done
[ -x "$tool" ] || skip "$tool is missing"
[ -f "$genie" ] || skip "Genie.acs not found in $shared (set VELMORA_SHARED_CHARACTERS)"

. "$root/tests/e2e/xserver.sh"
begin_session
pulse=""
killer=""
# The server the killer started last is its child, not ours: it left its number.
trap 'stop_process "$killer"; stop_process "$pulse"; stop_process "$(cat "$work/pulse.pid" 2>/dev/null)"
      end_session' EXIT
start_xvfb 1280x1024

. "$root/tests/e2e/soundserver.sh"
use_private_sound_server
start_server || skip "pulseaudio cannot start here"

texts=(
    "Здравствуйте! Я расскажу вам, что умею."
    "Сегодня хорошая погода для прогулки."
    "Нажмите на меня правой кнопкой, чтобы открыть меню."
    "Я могу читать вслух всё, что вы напишете."
    "Hello, this is a short sentence in English."
)

# pass NAME: every run once; prints the pass's figures.
pass() {
    local name=$1 i character text status started ended failed=0 aborted=0 hung=0 total_ms=0
    for ((i = 0; i < sentences; i++)); do
        character=$owl
        ((i % 2)) && character=$genie
        text=${texts[i % ${#texts[@]}]}
        started=$(date +%s%N)
        DISPLAY="$display" QT_QPA_PLATFORM=xcb timeout 60 "$tool" play "$character" --no-idle \
            --speak "$text" </dev/null >"$work/run.log" 2>&1
        status=$?
        ended=$(date +%s%N)
        total_ms=$((total_ms + (ended - started) / 1000000))
        if [ "$status" -eq 124 ]; then
            hung=$((hung + 1))
        elif [ "$status" -ge 128 ] || grep -qi "assert" "$work/run.log"; then
            aborted=$((aborted + 1))
        elif [ "$status" -ne 0 ]; then
            failed=$((failed + 1))
        fi
        if [ "$status" -ne 0 ] || grep -qi "assert" "$work/run.log"; then
            echo "$name run $i ($(basename "$character")): status $status"
            tail -n 5 "$work/run.log"
        fi
    done
    echo "$name: $sentences sentences, aborts $aborted, hangs $hung, other failures $failed," \
        "mean run $((total_ms / sentences)) ms"
    [ $((aborted + hung + failed)) -eq 0 ]
}

pass "server left alone"
ok=$?

# From here on the killer owns the server: it starts one, kills it (SIGKILL) 1 to 5 s later,
# and starts the next 0 to 0.5 s after that, while the runs go on.
stop_process "$pulse"
pulse=""
(
    restarts=0
    while :; do
        start_server || true
        echo "$pulse" >"$work/pulse.pid"
        sleep "$((RANDOM % 4 + 1)).$((RANDOM % 10))"
        kill -KILL "$pulse" 2>/dev/null
        wait "$pulse" 2>/dev/null
        restarts=$((restarts + 1))
        echo "$restarts" >"$work/restarts"
        sleep "0.$((RANDOM % 6))"
    done
) &
killer=$!
pass "server killed and restarted"
ok2=$?
stop_process "$killer"
killer=""
echo "servers killed during the second pass: $(cat "$work/restarts" 2>/dev/null || echo 0)"
[ $ok -eq 0 ] && [ $ok2 -eq 0 ]
