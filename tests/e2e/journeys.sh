#!/usr/bin/env bash
# Journeys a user walks with the real program on a private X server, checked on the screen and
# in the program's trace (VELMORA_TRACE). Each journey starts from a fresh home, settings and
# program folder.
#
#   journeys.sh PROGRAM TOOL OUTPUT JOURNEY
#
# PROGRAM is the built program (its folder holds Owl.acs, Owl.txt and Help.htm), TOOL is
# velmora-acs, OUTPUT is where a failing journey leaves its last screenshot and its trace.
# Exit 77 (skipped) when the X tools are missing.
set -u

program=$1
tool=$2
output=$3
test_name=$4
width=1024
height=768

. "$(dirname "$0")/xserver.sh"
. "$(dirname "$0")/journey_steps.sh"

require Xvfb xdpyinfo xwininfo xprop xdotool import convert compare identify
[ -f "$(dirname "$program")/Owl.acs" ] || fail "the bundled character is not next to the program"

begin_session
start_xvfb ${width}x${height}
fresh_program_folder
start_panel
"journey_$test_name"
echo "PASS: $test_name"
exit 0
