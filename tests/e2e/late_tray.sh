#!/usr/bin/env bash
# A real panel started after the program, on an openbox desktop: until then there is no tray
# and the settings window is minimised on the taskbar; the panel's tray gets the icon and takes
# the window out of the taskbar into the tray, as a panel there at the start would.
#
#   late_tray.sh PROGRAM PANEL
#
# PANEL is tint2 (a taskbar and a tray). Exit 77 (skipped) when Xvfb, openbox, the panel or
# the X tools are missing.
set -u

program=$1
panel_name=$2

skip() {
    echo "SKIP: $*"
    exit 77
}
fail() {
    echo "FAIL ($panel_name): $*"
    [ -n "$display" ] && { echo "windows:"; describe_windows; }
    [ -s "$work/panel.log" ] && { echo "panel:"; tail -n 20 "$work/panel.log"; }
    [ -f "$work/program.log" ] && cat "$work/program.log"
    exit 1
}

for p in Xvfb xdpyinfo xwininfo xprop openbox "$panel_name"; do
    command -v "$p" >/dev/null 2>&1 || skip "$p is not installed"
done

. "$(dirname "$0")/xserver.sh"
begin_session
start_xvfb 1024x768
start_window_manager || fail "the window manager did not start"
helpers+=("$wm")

mkdir -p "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
launch_program XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" "$program"

window=$(settings_window_made)
[ -n "$window" ] || fail "the settings window was never made"

# in_client_list: whether the window has a taskbar button.
in_client_list() {
    xprop -display "$display" -root _NET_CLIENT_LIST 2>/dev/null |
        grep -qi "$(printf '0x%x' "$window")"
}

# Without a tray the first tick minimises the window.
for _ in $(seq 200); do
    [ "$(wm_state "$window")" = Iconic ] && break
    sleep 0.1
done
[ "$(wm_state "$window")" = Iconic ] || fail "without a tray the window is '$(wm_state "$window")'"
in_client_list || fail "the minimised window has no taskbar button"

case "$panel_name" in
tint2)
    printf '%s\n' "panel_items = TS" "panel_size = 100% 30" \
        "panel_position = bottom center horizontal" "systray_icon_size = 22" >"$work/tint2rc"
    DISPLAY="$display" tint2 -c "$work/tint2rc" >"$work/panel.log" 2>&1 </dev/null &
    ;;
*) fail "no such panel" ;;
esac
helpers+=("$!")

wait_docked "the tray icon did not come into the panel started after the program"

# Into the tray: unmapped, withdrawn, no taskbar button; and it stays so.
put_away() {
    ! xwininfo -display "$display" -id "$window" 2>/dev/null | grep -q "IsViewable" &&
        [ "$(wm_state "$window")" != Iconic ] && ! in_client_list
}
reached=no
for _ in $(seq 100); do
    put_away && { reached=yes; break; }
    sleep 0.1
done
[ "$reached" = yes ] ||
    fail "the window stayed on the taskbar ($(wm_state "$window")) with the panel's tray there"
for _ in $(seq 10); do
    sleep 0.1
    put_away || fail "the window came back out of the tray"
done

end_by_sigterm "$velmora"
velmora=""
echo "PASS: a $panel_name started after the program took the window into its tray"
exit 0
