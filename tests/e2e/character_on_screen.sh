#!/usr/bin/env bash
# Shows a real character through the engine (velmora-acs play) on a private X server, takes a
# screenshot and compares the character's opaque pixels with the frame the composer draws.
# Exit 77 (skipped) when Xvfb, ImageMagick or the shared characters are missing.
set -u

tool=$1
characters=$2
character="$characters/Genie.acs"
at_x=123
at_y=77

skip() {
    echo "SKIP: $*"
    exit 77
}

for program in Xvfb xdpyinfo import convert compare; do
    command -v "$program" >/dev/null 2>&1 || skip "$program is not installed"
done
[ -f "$character" ] || skip "real character file Genie.acs not found (set VELMORA_SHARED_CHARACTERS)"

work=$(mktemp -d)
server=""
player=""
cleanup() {
    [ -n "$player" ] && kill "$player" 2>/dev/null && wait "$player" 2>/dev/null
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

. "$(dirname "$0")/xserver.sh"
start_xvfb 800x600

"$tool" render "$character" RestPose 0 -o "$work/reference.png" || exit 1
prepare_reference "$work/reference.png"

DISPLAY="$display" QT_QPA_PLATFORM=xcb "$tool" play "$character" --at "$at_x,$at_y" --hold --no-idle \
    RestPose </dev/null >"$work/play.log" 2>&1 &
player=$!

# The showing animation takes about a second; then the rest pose stays.
for _ in $(seq 120); do
    sleep 0.25
    kill -0 "$player" 2>/dev/null || { cat "$work/play.log"; echo "FAIL: the player ended early"; exit 1; }
    differing=$(differing_pixels "$at_x" "$at_y")
    if [ "$differing" = "0" ]; then
        echo "PASS: the character shows pixel for pixel at $at_x,$at_y"
        exit 0
    fi
done
echo "FAIL: $differing pixels differ from the composed frame at $at_x,$at_y"
cp "$work/screen.png" "${TMPDIR:-/tmp}/velmora-e2e-screen.png" 2>/dev/null &&
    echo "screenshot kept in ${TMPDIR:-/tmp}/velmora-e2e-screen.png"
exit 1
