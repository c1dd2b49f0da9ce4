#!/usr/bin/env bash
# Runs the real program on a desktop without a tray (a window manager, no panel), as on GNOME
# without its tray extension: the settings window is minimised, never withdrawn, at the first
# tick, by its close box and by minimising; double-clicking the owl brings it back; a panel
# started later gets the icon and takes the minimised window into the tray, and from then on
# the window hides to it until the panel ends;
# the end of the session ends the program with the window minimised. Started in a Wayland
# session without XWayland, the program says that it needs an X display and ends.
# Exit 77 (skipped) when Xvfb, the window manager, the panel or xdotool are missing.
set -u

program=$1
width=1024
height=768

. "$(dirname "$0")/xserver.sh"

require Xvfb xdpyinfo xwininfo xprop xdotool openbox trayer
begin_session

# A Wayland session without XWayland: a clear message and an end, no attempt at a display.
env -u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY=velmora-test-none \
    XDG_RUNTIME_DIR="$work" timeout 30 "$program" </dev/null >"$work/wayland.log" 2>&1
status=$?
[ $status -ne 124 ] || fail "without an X display the program did not end within 30 s"
[ $status -ne 0 ] || fail "without an X display the program ended with status 0"
grep -q "XWayland" "$work/wayland.log" || fail "no word of XWayland: $(cat "$work/wayland.log")"

start_xvfb ${width}x${height}
export DISPLAY="$display" # for xdotool
start_window_manager || fail "the window manager did not start"
helpers+=("$wm")

# A greeting, so that the owl speaks: without a sound server it does so silently.
fresh_program_folder --untraced
mkdir -p "$(dirname "$settings")"
printf '[Software\\Velmora v2]\n"Текст-приветствия"="Привет!"\n' >"$settings"
start_program

# The settings window shows and the window manager takes it (it may be minimised at once on
# a slow machine).
window=""
state=""
for _ in $(seq 200); do
    window=$(xwininfo -display "$display" -root -tree 2>/dev/null |
             grep -F '"Velmora 2.0": ("velmora"' | awk '{ print $1 }' | head -n 1)
    [ -n "$window" ] && state=$(wm_state "$window")
    case "$state" in Normal | Iconic) break ;; esac
    sleep 0.1
done
[ -n "$window" ] || fail "the settings window did not show"
[ -n "$state" ] || fail "the window manager did not take the settings window"

# expect_state STATE WHAT: within 10 s the window reaches STATE, and is never withdrawn on
# the way; it stays so for another half second.
expect_state() {
    local state reached=no
    for _ in $(seq 100); do
        state=$(wm_state "$window")
        case "$state" in
            # No answer: the window manager may be rewriting the property; a window that was
            # really hidden stays without one and never reaches the state expected.
            Normal | Iconic | "") ;;
            *) fail "$2: the window was withdrawn (WM_STATE '$state')" ;;
        esac
        [ "$state" = "$1" ] && { reached=yes; break; }
        sleep 0.1
    done
    [ "$reached" = yes ] || fail "$2: the window is $state, not $1"
    for _ in $(seq 5); do
        sleep 0.1
        state=$(wm_state "$window")
        [ "$state" = "$1" ] || fail "$2: the window went on to '$state'"
    done
}
restore() {
    xdotool windowactivate "$window" 2>/dev/null
    expect_state Normal "$1"
}

expect_state Iconic "the first tick"
restore "showing it from the taskbar"
xdotool windowactivate --sync "$window" key alt+F4 2>/dev/null
expect_state Iconic "the close box"
restore "showing it again"
xdotool windowminimize "$window"
expect_state Iconic "minimising"

# Double-clicking the owl (first run: 200 pixels from the right and bottom) shows the window.
xdotool mousemove 888 632 click --repeat 2 --delay 80 1
expect_state Normal "double-clicking the owl"

# A panel that starts now gets the icon, and takes the window minimised on the taskbar into
# the tray, as a panel there at the start would; from then on the window hides to it.
xdotool windowminimize "$window"
expect_state Iconic "minimising before the panel starts"
start_tray_panel || fail "the panel did not start"
helpers+=("$panel")
wait_docked "the tray icon did not come to a panel started after the program"
# expect_hidden WHAT: within 10 s the window is withdrawn into the tray.
expect_hidden() {
    for _ in $(seq 100); do
        xwininfo -display "$display" -id "$window" 2>/dev/null | grep -q "IsViewable" ||
            [ "$(wm_state "$window")" = Iconic ] || return 0
        sleep 0.1
    done
    fail "$1: the window is $(wm_state "$window")"
}
expect_hidden "a panel started after the program"
xdotool mousemove 888 632 click --repeat 2 --delay 80 1
expect_state Normal "double-clicking the owl with a tray"
xdotool windowactivate --sync "$window" key alt+F4 2>/dev/null
expect_hidden "with a tray the close box"

# The panel ends: the window comes back, minimised; the session's end still ends the program.
stop_process "$panel"
for _ in $(seq 100); do
    [ "$(wm_state "$window")" = Withdrawn ] || break
    sleep 0.1
done
expect_state Iconic "the panel's end"

quit_program
# No sound server here, and nothing to say about it.
[ -s "$work/program.log" ] && fail "the program wrote: $(head -n 3 "$work/program.log")"
echo "PASS: without a tray the window minimises; a later panel gets the icon; no X display said"
exit 0
