#!/usr/bin/env bash
# Shows a real character through the engine (velmora-acs play) on a private X server, takes a
# screenshot and compares the character's opaque pixels with the frame the composer draws.
# Exit 77 (skipped) when Xvfb, ImageMagick or the shared characters are missing.
set -u

tool=$1
character="$2/Genie.acs"
at_x=123
at_y=77

. "$(dirname "$0")/xserver.sh"

require Xvfb xdpyinfo import convert compare
[ -f "$character" ] || skip "real character file Genie.acs not found (set VELMORA_SHARED_CHARACTERS)"

begin_session
start_xvfb 800x600
DISPLAY="$display" QT_QPA_PLATFORM=xcb "$tool" play "$character" --at "$at_x,$at_y" --hold \
    --no-idle RestPose </dev/null >"$work/play.log" 2>&1 &
velmora=$!
# The showing animation takes about a second; then the rest pose stays.
wait_for_owl "$tool" "$character" "$at_x" "$at_y"
kill -0 "$velmora" 2>/dev/null || fail "the player ended early"
echo "PASS: the character shows pixel for pixel at $at_x,$at_y"
exit 0
