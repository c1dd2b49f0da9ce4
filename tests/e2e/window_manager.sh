#!/usr/bin/env bash
# Runs the real program under a window manager (openbox) with a tray panel, one row per run:
#
#   paused_wm     the window manager is stopped for 1.5 s right after the start, as on a busy
#                 login: the settings window still ends up withdrawn (unmapped, in no client
#                 list, no frame left around it); shown again by double-clicking the owl, it
#                 asks for a minimise button but no maximise one, and minimising it through
#                 the window manager puts it in the tray, not on the taskbar.
#   second_start  starting the program again while it runs brings up the running program's
#                 settings window, and the second start ends with status 0.
#
#   window_manager.sh PROGRAM ROW [WINDOW_MANAGER]
#
# WINDOW_MANAGER is openbox (the default) or xfwm4 (its compositor off, no settings daemon).
#
# Exit 77 (skipped) when Xvfb, the window manager, the panel or the X tools are missing.
set -u

program=$1
row=$2
manager=${3:-openbox}
test_name="$row, $manager"
width=1024
height=768

. "$(dirname "$0")/xserver.sh"

require Xvfb xdpyinfo xwininfo xprop xdotool "$manager" trayer dbus-run-session
begin_session
start_xvfb ${width}x${height}
export DISPLAY="$display" # for xdotool
case "$manager" in
    # xfwm4 reads its settings through a bus of its own; no accessibility bus for it.
    xfwm4) start_window_manager env NO_AT_BRIDGE=1 dbus-run-session -- xfwm4 --compositor=off ;;
    *) start_window_manager ;;
esac || fail "the window manager did not start"
helpers+=("$wm")
# The window manager's own process, which the paused row stops.
manager_process=$wm
[ "$manager" = xfwm4 ] && manager_process=$(pgrep -P "$wm" -x xfwm4)
[ -n "$manager_process" ] || fail "the window manager's process is not found"
start_panel
fresh_program_folder

# put_away: whether the window is withdrawn as a window in the tray is: unmapped, a child of
# the root window again (no frame of the window manager's left around it), and in no client
# list (no taskbar button).
put_away() {
    xwininfo -id "$window" 2>/dev/null | grep -q "IsUnMapped" || return 1
    xwininfo -id "$window" -children 2>/dev/null | grep -q "Parent window id: .*(the root window)" ||
        return 1
    ! xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -qi "$(printf '0x%x' "$window")"
}

# expect_put_away WHAT: within 10 s the window is put away, and stays so for a second.
expect_put_away() {
    local reached=no
    for _ in $(seq 100); do
        put_away && { reached=yes; break; }
        sleep 0.1
    done
    [ "$reached" = yes ] || fail "$1: the settings window is still up or framed"
    for _ in $(seq 10); do
        sleep 0.1
        put_away || fail "$1: the settings window came back"
    done
}

# expect_shown WHAT: within 10 s the window is on the screen.
expect_shown() {
    for _ in $(seq 100); do
        [ "$(wm_state "$window")" = Normal ] &&
            xwininfo -id "$window" 2>/dev/null | grep -q "IsViewable" && return 0
        sleep 0.1
    done
    fail "$1: the settings window did not show"
}

case "$row" in
paused_wm)
    start_program
    kill -STOP "$manager_process"
    sleep 1.5
    kill -CONT "$manager_process"
    window=$(settings_window_made)
    [ -n "$window" ] || fail "the settings window was never made"
    # Not before the program has put it away: until the window manager maps it, the window
    # shown at the start looks put away too.
    wait_trace '^[0-9]+ window away$' 20
    expect_put_away "after the start with the window manager paused"

    # Double-clicking the owl (first run: 200 pixels from the right and bottom) shows it.
    xdotool mousemove 888 632 click --repeat 2 --delay 80 1
    expect_shown "double-clicking the owl"
    # _MOTIF_WM_HINTS: flags, functions, ...; minimise is 8 and maximise 16 in the functions.
    functions=$(xprop -id "$window" _MOTIF_WM_HINTS | sed -n 's/.*= *[^,]*, *\([^,]*\),.*/\1/p')
    [ -n "$functions" ] || fail "the settings window asks nothing of its buttons"
    (( functions & 8 )) || fail "the settings window asks for no minimise button ($functions)"
    (( functions & 16 )) && fail "the fixed-size settings window asks for a maximise button"
    xdotool windowminimize "$window"
    expect_put_away "minimised through the window manager"
    ;;
second_start)
    start_program
    window=$(settings_window_made)
    [ -n "$window" ] || fail "the settings window was never made"
    wait_trace '^[0-9]+ window away$' 20
    expect_put_away "after the start"
    first=$velmora
    start_program
    wait_end 20
    velmora=$first
    [ $status -eq 0 ] || fail "the second start ended with status $status"
    expect_shown "the second start"
    kill -0 "$velmora" 2>/dev/null || fail "the running program ended"
    ;;
*)
    fail "no such row"
    ;;
esac

quit_program
echo "PASS: $row ($manager)"
exit 0
