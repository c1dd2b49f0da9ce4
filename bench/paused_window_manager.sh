#!/usr/bin/env bash
# Starts the program again and again as on a busy login: under xfwm4 (its compositor off) with
# a tray panel, the window manager stopped (SIGSTOP) right after each start and let go 1.5 s
# later. Counts the starts after which the settings window is not put away into the tray
# within 10 s: an empty frame left on the screen, or a taskbar button.
#
#   bench/paused_window_manager.sh PROGRAM [STARTS] [WINDOW_MANAGER]
#
# STARTS defaults to 10, WINDOW_MANAGER to xfwm4 (openbox also works). Each start has an X
# server, a window manager, a panel and settings of its own. Exit status 77 when something
# needed is missing; otherwise 0, whatever the count.
set -u

if [ $# -lt 1 ]; then
    echo "usage: $0 PROGRAM [STARTS] [WINDOW_MANAGER]" >&2
    exit 2
fi
program="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
starts=${2:-10}
manager=${3:-xfwm4}
pause=1.5

skip() {
    echo "paused_window_manager.sh: $*" >&2
    exit 77
}
for p in Xvfb xdpyinfo xwininfo xprop trayer dbus-run-session "$manager"; do
    command -v "$p" >/dev/null 2>&1 || skip "$p is not installed"
done
[ -x "$program" ] || skip "$program is not a program"

. "$(dirname "$0")/../tests/e2e/xserver.sh"

# one_start: prints "away" when the window was put away, "left" when it stayed up, "failed"
# with the reason when the start could not be measured.
one_start() {
    fail() {
        echo "failed: $*"
        exit 0
    }
    begin_session
    start_xvfb 1024x768
    case "$manager" in
        xfwm4) start_window_manager env NO_AT_BRIDGE=1 dbus-run-session -- xfwm4 --compositor=off ;;
        *) start_window_manager ;;
    esac || fail "the window manager did not start"
    helpers+=("$wm")
    local process=$wm window=""
    [ "$manager" = xfwm4 ] && process=$(pgrep -P "$wm" -x xfwm4)
    [ -n "$process" ] || fail "the window manager's process is not found"
    start_tray_panel "${desktop_panel[@]}" || fail "the panel did not start"
    helpers+=("$panel")
    mkdir -p "$work/config" "$work/runtime"
    chmod 700 "$work/runtime"

    launch_program XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" "$program"
    kill -STOP "$process"
    sleep "$pause"
    kill -CONT "$process"

    window=$(settings_window_made)
    [ -n "$window" ] || fail "the settings window was never made"
    # Put away: unmapped, no frame of the window manager's around it, no taskbar button.
    for _ in $(seq 100); do
        if xwininfo -display "$display" -id "$window" 2>/dev/null | grep -q "IsUnMapped" &&
            xwininfo -display "$display" -id "$window" -children 2>/dev/null |
            grep -q "Parent window id: .*(the root window)" &&
            ! xprop -display "$display" -root _NET_CLIENT_LIST 2>/dev/null |
            grep -qi "$(printf '0x%x' "$window")"; then
            echo "away"
            return
        fi
        sleep 0.1
    done
    echo "left"
}

away=0
left=0
failed=0
for i in $(seq "$starts"); do
    result=$(one_start)
    echo "start $i: $result"
    case "$result" in
        away) away=$((away + 1)) ;;
        left) left=$((left + 1)) ;;
        *) failed=$((failed + 1)) ;;
    esac
done
echo "$manager paused ${pause} s at each start: the settings window left up after $left of" \
    "$starts starts (put away: $away, not measured: $failed)"
