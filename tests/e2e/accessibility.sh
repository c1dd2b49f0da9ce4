#!/usr/bin/env bash
# What a screen reader finds in the real program: under a private X server with a tray panel,
# on a session bus of this test's own where the accessibility bus (AT-SPI) starts on demand.
# The settings window, brought up by a second start, must be a dialog whose every control has
# a name and whose fields are labelled by their labels; so must the rename dialog, opened
# through AT-SPI with the settings window's button.
#
#   accessibility.sh PROGRAM
#
# Exit 77 (skipped) when Xvfb, the X tools, the panel, the session bus or AT-SPI (at-spi2-core,
# python3-pyatspi) are missing.
set -u

program=$1

skip() {
    echo "SKIP: $*"
    exit 77
}
fail() {
    echo "FAIL: $*"
    [ -s "$work/names.log" ] && cat "$work/names.log"
    [ -f "$work/program.log" ] && cat "$work/program.log"
    exit 1
}

for p in Xvfb xdpyinfo xwininfo xprop xev trayer dbus-run-session python3; do
    command -v "$p" >/dev/null 2>&1 || skip "$p is not installed"
done
# Debian's python has the package; another python first on PATH may not.
python=""
for candidate in /usr/bin/python3 python3; do
    "$candidate" -c 'import pyatspi' 2>/dev/null && { python=$candidate; break; }
done
[ -n "$python" ] || skip "python3-pyatspi is not installed"
[ -e /usr/share/dbus-1/services/org.a11y.Bus.service ] || skip "at-spi2-core is not installed"

# The whole test runs on a session bus of its own, ended with it.
if [ "${VELMORA_ACCESSIBILITY_BUS:-}" != own ]; then
    VELMORA_ACCESSIBILITY_BUS=own exec dbus-run-session -- bash "$0" "$@"
fi

. "$(dirname "$0")/xserver.sh"
begin_session
start_xvfb 1024x768
export DISPLAY="$display"
start_tray_panel "${desktop_panel[@]}" || fail "the panel did not start: $(cat "$work/panel.log")"
helpers+=("$panel")

mkdir -p "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
# Qt's accessibility on whether or not a screen reader has asked for it.
run_program=(QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 XDG_CONFIG_HOME="$work/config"
             XDG_RUNTIME_DIR="$work/runtime" "$program")

watch_mapping
launch_program "${run_program[@]}"
expect_shown_then_hidden "Velmora 2.0" # put in the tray at start-up
(cd / && exec env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY="$display" LANG=C.UTF-8 \
    timeout 20 env "${run_program[@]}" </dev/null) >>"$work/second.log" 2>&1 ||
    fail "the second start failed: $(cat "$work/second.log")"

timeout 60 "$python" "$(dirname "$0")/accessible_names.py" >"$work/names.log" 2>&1
status=$?
[ $status -eq 0 ] || fail "what a screen reader finds (status $status):"
cat "$work/names.log"

end_by_sigterm "$velmora"
velmora=""
echo "PASS: accessibility"
exit 0
