#!/usr/bin/env bash
# The session's end by a signal, at one moment of the program's life, with the real program on
# a private X server: the program ends within three seconds with status 0, the settings file
# holds exactly what it held, the single-instance lock is gone, and the next start comes up.
#
#   signals.sh PROGRAM TOOL OUTPUT SIGNAL MOMENT
#
# SIGNAL is TERM, INT or HUP. MOMENT is one of
#   startup        the character is being brought, before start-up ends
#   command        a command from the character's menu plays
#   rename         the rename dialog is open
#   error_box      a message about a broken character file is open, the owl beside it
#   no_characters  the message that there are no characters is open, nothing else
# PROGRAM is the built program (its folder holds Owl.acs, Owl.txt and Help.htm), TOOL is
# velmora-acs, OUTPUT is where a failing run leaves its last screenshot and trace.
# Exit 77 (skipped) when the X tools are missing.
set -u

program=$1
tool=$2
output=$3
signal=$4
moment=$5
test_name="SIG${signal}_$moment"
width=1024
height=768

case "$signal" in TERM | INT | HUP) ;; *) echo "unknown signal $signal"; exit 2 ;; esac
case "$moment" in startup | command | rename | error_box | no_characters) ;;
*) echo "unknown moment $moment"; exit 2 ;;
esac

. "$(dirname "$0")/xserver.sh"

require Xvfb xdpyinfo xwininfo xdotool import convert compare
[ -f "$(dirname "$program")/Owl.acs" ] || fail "the bundled character is not next to the program"

begin_session
start_xvfb ${width}x${height}
fresh_program_folder
start_panel
lock="$work/runtime/Tavrix.lock"

# A settings file to keep: what a first run writes, with a greeting and an idle period of the
# user's. The idle period is long, so that no rest animation comes into the moments below.
start_program
wait_trace '^[0-9]+ state started$'
quit_program
[ -f "$settings" ] || fail "the first run wrote no settings"
sed -i 's/^"Без-простоя"=.*/"Без-простоя"=dword:0000003c/' "$settings"
grep -q '^"Без-простоя"=dword:0000003c$' "$settings" || fail "no idle period in the settings"
cp "$settings" "$work/settings.before"

# The settings file parses: every line is a comment, a key, a string or a dword value.
settings_parse() {
    local string='"([^"\\]|\\["\\nr])*"'
    ! grep -Evq "^(;.*|\[[^]]+\]|$string=$string|$string=dword:[0-9a-f]{8}|)$" "$settings"
}

# Brings the program to the moment.
case "$moment" in
startup)
    start_program
    # As soon as the character is asked for anything: start-up ends 500 ms later.
    for _ in $(seq 1000); do
        [ -n "$(run_trace)" ] && break
        kill -0 "$velmora" 2>/dev/null || fail "the program ended by itself"
        sleep 0.01
    done
    ;;
command)
    start_program
    wait_trace '^[0-9]+ state started$'
    owl_on_screen "$owl_x" "$owl_y"
    wait_trace '^[0-9]+ end #[0-9]+ done$'
    open_owl_menu
    xdo key --delay 100 Down Down Return # "Подумать и объяснить": Think, two seconds, Explain
    wait_trace '^[0-9]+ call Play "Think" -> #'
    ;;
rename)
    start_program
    show_settings_window
    click_in_settings 135 117
    wait_mapped "Переименование" yes 5
    ;;
error_box)
    head -c 4096 /dev/urandom >"$app/Broken.acs"
    start_program
    [ -n "$(message_box)" ] || fail "no message shows"
    ;;
no_characters)
    mv "$app/Owl.acs" "$app/Owl.txt" "$work/"
    start_program
    [ -n "$(message_box)" ] || fail "no message shows"
    ;;
esac
kill -0 "$velmora" 2>/dev/null || fail "the program ended before the signal"

# The signal, and the time until the program is gone.
sent=$(date +%s%N)
kill -"$signal" "$velmora"
for _ in $(seq 500); do
    kill -0 "$velmora" 2>/dev/null || break
    sleep 0.01
done
ended_ms=$((($(date +%s%N) - sent) / 1000000))
kill -0 "$velmora" 2>/dev/null && fail "the program did not end within 5 s"
wait "$velmora"
status=$?
velmora=""
[ "$status" -eq 0 ] || fail "the program ended with status $status"
[ "$ended_ms" -le 3000 ] || fail "the program took $ended_ms ms to end, more than 3 s"

case "$moment" in
startup)
    # Really during start-up: it closed without having ended it.
    run_trace | grep -q 'state started$' && fail "start-up had ended before the signal came"
    trace_order 'state closing$' 'state finished$'
    ;;
command)
    trace_order 'call Play "Think"' 'state closing$' 'state finished$'
    run_trace | grep -q 'call Play "Explain"' && fail "the command went on after the signal"
    ;;
rename | error_box) trace_order 'state closing$' 'state finished$' ;;
no_characters) run_trace | grep -q 'call Load ' && fail "a program without characters loaded one" ;;
esac
settings_parse || fail "the settings file does not parse: $(cat "$settings")"
cmp -s "$settings" "$work/settings.before" ||
    fail "the settings changed: $(diff "$work/settings.before" "$settings")"
[ -e "$lock" ] && fail "the single-instance lock stays: $(cat "$lock")"

# The next start comes up.
start_program
if [ "$moment" = no_characters ]; then
    [ -n "$(message_box)" ] || fail "the next start shows nothing"
else
    wait_trace '^[0-9]+ state started$'
fi
kill -0 "$velmora" 2>/dev/null || fail "the next start ended by itself"
echo "PASS: $test_name: ended in $ended_ms ms"
exit 0
