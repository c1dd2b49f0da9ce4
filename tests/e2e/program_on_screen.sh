#!/usr/bin/env bash
# Runs the real program on a private X server with a panel, as a user would meet it on first
# start: the settings window shows and then hides to the tray, whose icon is docked in the
# panel, the bundled owl appears 200 pixels from the screen's right and bottom edges, a second
# start ends at once, the icon comes back to a panel that restarts, and the end of the session
# sends the owl away, ends the program and leaves the settings written.
# Exit 77 (skipped) when Xvfb, the panel or ImageMagick are missing.
set -u

program=$1
tool=$2
folder=$(dirname "$program")
width=1024
height=768

skip() {
    echo "SKIP: $*"
    exit 77
}
fail() {
    echo "FAIL: $*"
    [ -f "$work/screen.png" ] && cp "$work/screen.png" "${TMPDIR:-/tmp}/velmora-e2e-program.png" &&
        echo "screenshot kept in ${TMPDIR:-/tmp}/velmora-e2e-program.png"
    [ -f "$work/program.log" ] && cat "$work/program.log"
    exit 1
}

for p in Xvfb xdpyinfo xwininfo import convert compare trayer; do
    command -v "$p" >/dev/null 2>&1 || skip "$p is not installed"
done
[ -f "$folder/Owl.acs" ] || fail "the bundled character is not next to the program"

work=$(mktemp -d)
server=""
velmora=""
panel=""
helpers=()
cleanup() {
    [ -n "$velmora" ] && kill -9 "$velmora" 2>/dev/null && wait "$velmora" 2>/dev/null
    [ -n "$panel" ] && kill "$panel" 2>/dev/null && wait "$panel" 2>/dev/null
    for pid in "${helpers[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

. "$(dirname "$0")/xserver.sh"
start_xvfb ${width}x${height}
start_tray_panel || fail "the panel did not start: $(cat "$work/panel.log")"
watch_mapping

mkdir -p "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
copy_program_folder "$program" "$work/app"
environment=(XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime")
settings="$work/config/velmora/settings.reg"
mapped() { # is a window with this exact name shown?
    xwininfo -display "$display" -root -tree 2>/dev/null | grep -F "\"$1\"" | while read -r id _; do
        xwininfo -display "$display" -id "$id" 2>/dev/null | grep -q "Map State: IsViewable" && echo yes
    done | grep -q yes
}
docked() {
    for _ in $(seq 200); do
        tray_icon_docked "Velmora" && return 0
        sleep 0.1
    done
    return 1
}

# What happens while the program runs, before its owl is looked at and the session ends.
while_running() {
    # The settings window shows first, then hides to the tray on the first tick.
    expect_shown_then_hidden "Velmora 2.0"
    docked || fail "the tray icon is not in the panel"

    # A second start ends at once and changes nothing.
    [ -f "$settings" ] || fail "no settings file after start-up"
    local before first=$velmora
    before=$(md5sum "$settings")
    launch_program "${environment[@]}" "$work/app/velmora"
    local second=$velmora
    velmora=$first
    for _ in $(seq 100); do
        kill -0 "$second" 2>/dev/null || break
        sleep 0.1
    done
    kill -9 "$second" 2>/dev/null
    wait "$second"
    local status=$?
    [ $status -eq 0 ] || fail "the second start did not end at once (status $status)"
    [ "$(md5sum "$settings")" = "$before" ] || fail "the second start changed the settings"
    kill -0 "$velmora" 2>/dev/null || fail "the first instance ended"

    # The panel restarts: the icon comes back by itself.
    kill "$panel" && wait "$panel" 2>/dev/null
    panel=""
    for _ in $(seq 200); do
        tray_icon_docked "Velmora" || break
        sleep 0.1
    done
    tray_icon_docked "Velmora" && fail "the tray icon stayed docked in a panel that ended"
    start_tray_panel || fail "the panel did not start again: $(cat "$work/panel.log")"
    docked || fail "the tray icon did not come back to the restarted panel"
    kill -0 "$velmora" 2>/dev/null || fail "the program ended with the panel"
}

# The owl in its rest pose where a first run places it; then the session ends: the owl leaves
# and the program ends by itself.
owl_session "$tool" "$work/app/Owl.acs" $((width - 200)) $((height - 200)) while_running \
    "${environment[@]}" "$work/app/velmora"
mapped "Owl" && fail "the owl's window is still shown"
grep -q '"Текущий-персонаж"="Owl"' "$settings" || fail "the current character was not saved"
grep -q '"Имя-в-винительном"="Сову"' "$settings" || fail "the names were not saved"
grep -q "PulseAudio" "$work/program.log" && fail "a warning about the missing sound server"
echo "PASS: start-up, tray, placement, single instance, panel restart and session end"
exit 0
