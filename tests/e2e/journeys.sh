#!/usr/bin/env bash
# Journeys a user walks with the real program on a private X server, checked on the screen and
# in the program's trace (VELMORA_TRACE). Each journey starts from a fresh home, settings and
# program folder.
#
#   journeys.sh PROGRAM TOOL OUTPUT JOURNEY
#
# PROGRAM is the built program (its folder holds Owl.acs, Owl.txt and Help.htm), TOOL is
# velmora-acs, OUTPUT is where a failing journey leaves its last screenshot and its trace.
# Exit 77 (skipped) when the X tools are missing or the journey needs what is not here.
set -u

program=$1
tool=$2
output=$3
journey=$4
folder=$(dirname "$program")
width=1024
height=768
display="" # set once the X server runs; fail() may come before
work=""

skip() {
    echo "SKIP: $*"
    exit 77
}
fail() {
    echo "FAIL ($journey): $*"
    mkdir -p "$output"
    import -display "$display" -window root "$output/$journey.png" 2>/dev/null ||
        { [ -f "$work/screen.png" ] && cp "$work/screen.png" "$output/$journey.png"; }
    [ -f "$work/trace.txt" ] && cp "$work/trace.txt" "$output/$journey.trace.txt"
    echo "screenshot and trace kept in $output"
    [ -f "$work/trace.txt" ] && { echo "--- trace"; cat "$work/trace.txt"; }
    [ -f "$work/program.log" ] && { echo "--- program output"; cat "$work/program.log"; }
    [ -f "$work/panel.log" ] && { echo "--- panel output"; cat "$work/panel.log"; }
    exit 1
}

for p in Xvfb xdpyinfo xwininfo xdotool import convert compare; do
    command -v "$p" >/dev/null 2>&1 || skip "$p is not installed"
done
[ -f "$folder/Owl.acs" ] || fail "the bundled character is not next to the program"

. "$(dirname "$0")/xserver.sh"
begin_session

. "$(dirname "$0")/journey_steps.sh"

start_xvfb ${width}x${height}
fresh_program_folder
start_panel
"journey_$journey"
echo "PASS: $journey"
exit 0
