#!/usr/bin/env bash
# Sounds and speech through a real sound server: a private PulseAudio with a null sink whose
# monitor is recorded while velmora-acs plays the owl (its appearance, a greeting with a hoot,
# a sentence, its departure). Each frame sound and the sentence must be heard whole, within
# 10 ms of the decoded sound's length. The null sink does not rewind: a sink that does would
# overwrite, for a starting stream, moments its monitor has already recorded as silence. Then the server is killed in the middle of a long
# speech: the player must not crash, and its requests still complete.
# Exit 77 (skipped) when PulseAudio, Xvfb or the owl are missing, or the server cannot start.
set -u

tool=$1
owl=$2
here=$(dirname "$0")

. "$here/xserver.sh"

require pulseaudio pactl parecord paplay pacat Xvfb python3
[ -f "$owl" ] || skip "the owl $owl was not built"
begin_session

# A server of our own: its own runtime folder and home (no system daemon, no user's cookie),
# a null sink and the native protocol only, never exiting while idle.
mkdir -m 700 "$work/runtime" "$work/home"
export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home"
unset PULSE_SERVER PULSE_SINK
start_server() {
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --system=no \
        -L "module-null-sink sink_name=heard rate=44100 norewinds=1" -L "module-native-protocol-unix" \
        --log-target=stderr >>"$work/server.log" 2>&1 &
    pulse=$!
    helpers+=("$pulse")
    for _ in $(seq 50); do
        pactl info >/dev/null 2>&1 && return 0
        kill -0 "$pulse" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
start_server || skip "pulseaudio cannot start here"
start_xvfb 800x600

sentence="Привет, мир"
for i in 0 1 2; do
    "$tool" sound "$owl" "$i" -o "$work/sound$i.wav" >/dev/null || fail "cannot decode sound $i"
done
"$tool" speak "$owl" "$sentence" -o "$work/sentence.wav" >/dev/null || fail "cannot synthesize"

# A silent stream keeps the sink running, so the monitor is recorded without gaps; the recorder
# loses the first moments of what it hears, so a first sound through paplay takes them.
pacat --playback --raw --rate=44100 --channels=1 --format=s16le /dev/zero &
keeper=$!
helpers+=("$keeper")
parecord -d heard.monitor --rate=44100 --channels=1 --format=s16le --file-format=wav \
    --latency-msec=20 "$work/heard.wav" &
recorder=$!
helpers+=("$recorder")
sleep 0.3
paplay "$work/sound1.wav" || fail "paplay cannot play through the private server"
sleep 0.3

DISPLAY="$display" QT_QPA_PLATFORM=xcb timeout 60 "$tool" play "$owl" --no-idle --speak "$sentence" \
    Greet </dev/null >"$work/play.log" 2>&1 || fail "the player ended with status $?"
sleep 0.3
kill -INT "$recorder"
wait "$recorder" 2>/dev/null

# The pop of its appearance, the hoot of its greeting, the sentence, the whoosh of its leave.
python3 "$here/heard_sounds.py" "$work/heard.wav" 10 "$work/sound1.wav" "$work/sound0.wav" \
    "$work/sound2.wav" "$work/sentence.wav" "$work/sound1.wav" || {
    cp "$work/heard.wav" "${TMPDIR:-/tmp}/velmora-e2e-heard.wav" &&
        echo "recording kept in ${TMPDIR:-/tmp}/velmora-e2e-heard.wav"
    fail "a sound was not heard whole"
}

# The server killed in the middle of a long speech: no crash, and the player still ends.
long="Это длинная речь, которую никто не дослушает до конца, потому что звуковой сервер уходит."
DISPLAY="$display" QT_QPA_PLATFORM=xcb timeout 60 "$tool" play "$owl" --no-idle --speak "$long" \
    </dev/null >"$work/play.log" 2>&1 &
velmora=$!
sleep 2.5
kill "$keeper"
wait "$keeper" 2>/dev/null
kill -KILL "$pulse"
wait "$pulse" 2>/dev/null
wait "$velmora"
status=$?
velmora=""
[ "$status" -eq 0 ] || fail "the player ended with status $status after the server was killed"
grep -qi "assert\|abort" "$work/play.log" && fail "the player complained"
echo "PASS: every sound heard whole; the server killed mid-speech, the player ended cleanly"
exit 0
