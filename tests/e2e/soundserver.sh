# Shared by the tests and benchmarks that listen to what the program plays (sourced): a private
# PulseAudio. The caller keeps its files in $work.

# use_private_sound_server: this shell's clients go to a server of our own, with its own
# runtime folder and home (no system daemon, no user's cookie).
use_private_sound_server() {
    mkdir -m 700 "$work/runtime" "$work/home"
    export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home"
    unset PULSE_SERVER PULSE_SINK
}

# start_server: starts that server with a null sink "heard" (its monitor "heard.monitor") and
# the native protocol only, never exiting while idle; its output goes to $work/server.log. Sets
# $pulse; status 1 when it does not answer within 5 s. The null sink does not rewind: a sink
# that does would overwrite, for a starting stream, moments its monitor has already recorded.
start_server() {
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --system=no \
        -L "module-null-sink sink_name=heard rate=44100 norewinds=1" -L "module-native-protocol-unix" \
        --log-target=stderr >>"$work/server.log" 2>&1 &
    pulse=$!
    for _ in $(seq 50); do
        pactl info >/dev/null 2>&1 && return 0
        kill -0 "$pulse" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
