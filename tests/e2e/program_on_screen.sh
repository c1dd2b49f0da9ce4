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
cleanup() {
    [ -n "$velmora" ] && kill -9 "$velmora" 2>/dev/null && wait "$velmora" 2>/dev/null
    [ -n "$panel" ] && kill "$panel" 2>/dev/null && wait "$panel" 2>/dev/null
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

. "$(dirname "$0")/xserver.sh"
start_xvfb ${width}x${height}
start_tray_panel || fail "the panel did not start: $(cat "$work/panel.log")"

mkdir -p "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
run() { # exec: the process we signal is the program itself
    exec env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY="$display" XDG_CONFIG_HOME="$work/config" \
        XDG_RUNTIME_DIR="$work/runtime" LANG=C.UTF-8 "$program" </dev/null
}
mapped() { # is a window with this exact name shown?
    xwininfo -display "$display" -root -tree 2>/dev/null | grep -F "\"$1\"" | while read -r id _; do
        xwininfo -display "$display" -id "$id" 2>/dev/null | grep -q "Map State: IsViewable" && echo yes
    done | grep -q yes
}

(run) >"$work/program.log" 2>&1 &
velmora=$!

# The settings window shows first, then hides to the tray on the first tick.
shown=no
for _ in $(seq 50); do
    mapped "Velmora 2.0" && { shown=yes; break; }
    sleep 0.1
done
[ "$shown" = yes ] || fail "the settings window did not show"
hidden=no
for _ in $(seq 50); do
    mapped "Velmora 2.0" || { hidden=yes; break; }
    sleep 0.1
done
[ "$hidden" = yes ] || fail "the settings window did not hide to the tray"
docked() {
    for _ in $(seq 50); do
        tray_icon_docked "Velmora" && return 0
        sleep 0.1
    done
    return 1
}
docked || fail "the tray icon is not in the panel"

# The owl in its rest pose where a first run places it.
"$tool" render "$folder/Owl.acs" RestPose 0 -o "$work/reference.png" || fail "cannot render the owl"
prepare_reference "$work/reference.png"
x=$((width - 200))
y=$((height - 200))
seen=no
for _ in $(seq 60); do
    sleep 0.2
    differing=$(differing_pixels "$x" "$y")
    [ "$differing" = "0" ] && { seen=yes; break; }
done
[ "$seen" = yes ] || fail "the owl's rest pose did not show at $x,$y ($differing pixels differ)"

# A second start ends at once and changes nothing.
settings="$work/config/velmora/settings.reg"
[ -f "$settings" ] || fail "no settings file after start-up"
before=$(md5sum "$settings")
(run) >"$work/second.log" 2>&1 &
second=$!
for _ in $(seq 100); do
    kill -0 "$second" 2>/dev/null || break
    sleep 0.1
done
kill -9 "$second" 2>/dev/null
wait "$second"
status=$?
[ $status -eq 0 ] || fail "the second start did not end at once (status $status)"
[ "$(md5sum "$settings")" = "$before" ] || fail "the second start changed the settings"
kill -0 "$velmora" 2>/dev/null || fail "the first instance ended"

# The panel restarts: the icon comes back by itself.
kill "$panel" && wait "$panel" 2>/dev/null
panel=""
for _ in $(seq 50); do
    tray_icon_docked "Velmora" || break
    sleep 0.1
done
tray_icon_docked "Velmora" && fail "the tray icon stayed docked in a panel that ended"
start_tray_panel || fail "the panel did not start again: $(cat "$work/panel.log")"
docked || fail "the tray icon did not come back to the restarted panel"
kill -0 "$velmora" 2>/dev/null || fail "the program ended with the panel"

# The session ends: the owl leaves and the program ends by itself.
end_by_sigterm "$velmora"
velmora=""
mapped "Owl" && fail "the owl's window is still shown"
grep -q '"Текущий-персонаж"="Owl"' "$settings" || fail "the current character was not saved"
grep -q '"Имя-в-винительном"="Сову"' "$settings" || fail "the names were not saved"
grep -q "PulseAudio" "$work/program.log" && fail "a warning about the missing sound server"
echo "PASS: start-up, tray, placement, single instance, panel restart and session end"
exit 0
