#!/usr/bin/env bash
# A long run of the real program on a private X server, as a restless user would use it: menu
# commands chosen at random from the character's menu, a switch to another character every
# 30 s, a rename between switches. The program's resident memory (VmRSS) is sampled every 30 s;
# the run fails when the program ends, when a command stops being answered, or when the memory
# grows by more than 2 MB over the last third of the run. Not part of `make test`.
#
#   scripts/soak.sh [--program PATH] [--tool PATH] [--output DIR] [CHARACTERS]
#
# CHARACTERS is a folder of .acs files to switch between (default: $VELMORA_SHARED_CHARACTERS);
# each is copied with a description file of a few of its animations into a program folder of
# the run's own, beside the bundled owl. PATH defaults to build/velmora and build/velmora-acs.
# DIR (default: a new temporary folder) receives the memory samples (rss.txt), what the run did
# (actions.txt), the trace and the program's output. SOAK_SECONDS (default 600) is the length
# of the run, SOAK_GROWTH_KB (default 2048) the growth allowed over its last third.
#
# A program built with -DVELMORA_SANITIZE=ON runs under LeakSanitizer, for instance
#   CXX=clang++-14 cmake -S . -B build-soak-asan -G Ninja -DVELMORA_SANITIZE=ON \
#       -DCMAKE_BUILD_TYPE=RelWithDebInfo && cmake --build build-soak-asan --target velmora
#   scripts/soak.sh --program build-soak-asan/velmora --tool build/velmora-acs
# Leaks found when it ends fail the run (tools/sanitizers/lsan.supp leaves out the system
# libraries' own), and so does any AddressSanitizer or UndefinedBehaviorSanitizer report. Its
# resident memory then also holds AddressSanitizer's quarantine of freed blocks and its shadow
# memory, which grow for reasons of their own: the growth is measured and reported but does not
# fail such a run; LeakSanitizer judges the program's memory instead.
set -u

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
program="$repo/build/velmora"
tool="$repo/build/velmora-acs"
output=""
characters="${VELMORA_SHARED_CHARACTERS:-}"
while [ $# -gt 0 ]; do
    case "$1" in
    --program) program=$2; shift 2 ;;
    --tool) tool=$2; shift 2 ;;
    --output) output=$2; shift 2 ;;
    -h | --help) sed -n '2,/^set -u/p' "$0" | grep -v '^set -u' | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) characters=$1; shift ;;
    esac
done
soak_seconds=${SOAK_SECONDS:-600}
growth_limit_kb=${SOAK_GROWTH_KB:-2048}
folder=$(dirname "$program")
width=1024
height=768

[ -n "$output" ] || output=$(mktemp -d "${TMPDIR:-/tmp}/velmora-soak.XXXXXX")
mkdir -p "$output"
output=$(cd "$output" && pwd)

# The end-to-end tests' helper library; this run reports its end in its own way.
. "$repo/tests/e2e/xserver.sh"
fail() {
    echo "FAIL: $*"
    import -display "$display" -window root "$output/screen.png" 2>/dev/null
    keep_files
    echo "memory samples, trace and program output kept in $output"
    exit 1
}
keep_files() {
    [ -f "$work/trace.txt" ] && cp "$work/trace.txt" "$output/trace.txt"
    [ -f "$work/program.log" ] && cp "$work/program.log" "$output/program.log"
}

[ -x "$program" ] || { echo "no program at $program (build it, or give --program)"; exit 2; }
[ -x "$tool" ] || { echo "no velmora-acs at $tool (build it, or give --tool)"; exit 2; }
[ -d "$characters" ] || { echo "no characters folder (give it, or set VELMORA_SHARED_CHARACTERS)"; exit 2; }
require Xvfb xdpyinfo xwininfo xdotool import trayer

begin_session

sanitized=no
if grep -aq __asan_init "$program"; then
    sanitized=yes
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}"
    export LSAN_OPTIONS="suppressions=$repo/tools/sanitizers/lsan.supp:print_suppressions=1:${LSAN_OPTIONS:-}"
    export UBSAN_OPTIONS="print_stacktrace=1:${UBSAN_OPTIONS:-}"
fi

start_xvfb ${width}x${height}
fresh_program_folder
start_panel

# Each character with a menu of up to eight of its animations, one or two to a command.
for acs in "$characters"/*.acs; do
    [ -f "$acs" ] || continue
    base=$(basename "$acs" .acs)
    cp "$acs" "$app/"
    mapfile -t animations < <("$tool" info "$acs" | sed -n '/^Animation list:/,/^Frames:/ {
        s/^  \(.*\): [0-9]* frames.*/\1/p }' | grep -Evx 'Show|Hide|Showing|Hiding')
    {
        echo "$base|$base"
        echo "||"
        count=0
        for ((i = 0; i < ${#animations[@]} && count < 8; i += 2)); do
            next=${animations[$((i + 1))]:-}
            if [ -n "$next" ] && [ $((count % 2)) -eq 1 ]; then
                echo "${animations[$i]}+\$1000+$next|${animations[$i]} и $next"
            else
                echo "${animations[$i]}|${animations[$i]}"
            fi
            count=$((count + 1))
        done
    } >"$app/$base.txt"
done

# The file name of the character loaded last.
current_file() {
    run_trace | sed -n 's/.* call Load ".*\/\(.*\)" -> #.*/\1/p' | tail -n 1
}

# The number of commands in the current character's menu, from its description file.
menu_commands() {
    local file
    file="$app/$(current_file)"
    file="${file%.*}.txt"
    [ -f "$file" ] || file="$app/Owl.txt"
    tail -n +3 "$file" | grep -c '|'
}

# The character's window: the program's shown window that is neither a dialog nor the
# settings window nor a menu.
character_window() {
    local id name
    for id in $(xdo search --onlyvisible --class velmora 2>/dev/null); do
        name=$(xdo getwindowname "$id" 2>/dev/null)
        case "$name" in "" | "Velmora 2.0" | "Переименование" | velmora) continue ;; esac
        echo "$id"
        return 0
    done
}

commands=0
misses=0
unanswered=0
# Right-clicks the character and chooses a command, or now and then one of the two sound
# switches, never "Скрыть"; checks that the menu opened and that a chosen command is answered.
# A click that finds no menu (it hit a transparent part of the window) is only counted.
random_command() {
    local window geometry n choice menus before until
    window=$(character_window)
    [ -n "$window" ] || return 0 # between characters
    geometry=$(xdo getwindowgeometry --shell "$window") || return 0
    local X=0 Y=0 WIDTH=0 HEIGHT=0
    eval "$(echo "$geometry" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
    n=$(menu_commands)
    choice=$((RANDOM % (n + 2) + 1)) # the commands, then the two switches after the separator
    menus=$(run_trace | grep -c 'event MenuShown ')
    before=$(run_trace | grep -c 'event Command ')
    # From elsewhere: xdotool waits long for a move to where the pointer already is.
    xdo mousemove --sync 1 1
    xdo mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3
    sleep 0.4
    if [ "$(run_trace | grep -c 'event MenuShown ')" -le "$menus" ]; then
        misses=$((misses + 1))
        act "no menu at the window's middle"
        xdo key Escape
        return 0
    fi
    xdo key --delay 60 $(printf 'Down %.0s' $(seq "$choice")) Return
    commands=$((commands + 1))
    act "menu entry $choice of $n commands"
    [ "$choice" -le "$n" ] || return 0
    until=$((SECONDS + 5))
    while [ "$SECONDS" -lt "$until" ]; do
        [ "$(run_trace | grep -c 'event Command ')" -gt "$before" ] && return 0
        sleep 0.2
    done
    unanswered=$((unanswered + 1))
    act "  unanswered"
}

switches=0
failed_switches=0
# Shows the settings window from the tray, chooses another character in its list (ordered by
# file name, ignoring case) and waits for it.
switch_character() {
    local before files count current target keys=()
    mapped "Velmora 2.0" || { click_tray 1; wait_mapped "Velmora 2.0" yes 5; sleep 0.5; }
    before=$(run_trace | grep -c 'state running$')
    files=$(find "$app" -maxdepth 1 -iname '*.acs' -printf '%f\n' | LC_ALL=C sort -f)
    count=$(echo "$files" | wc -l)
    current=$(echo "$files" | grep -nxF "$(current_file)" | cut -d: -f1)
    [ -n "$current" ] || fail "the current character is not known"
    target=$((RANDOM % (count - 1) + 1))
    [ "$target" -ge "$current" ] && target=$((target + 1))
    if [ "$target" -gt "$current" ]; then
        for ((k = current; k < target; ++k)); do keys+=(Down); done
    else
        for ((k = target; k < current; ++k)); do keys+=(Up); done
    fi
    choose_character "${keys[@]}"
    local until=$((SECONDS + 20))
    while [ "$SECONDS" -lt "$until" ]; do
        [ "$(run_trace | grep -c 'state running$')" -gt "$before" ] && break
        sleep 0.2
    done
    if [ "$(run_trace | grep -c 'state running$')" -gt "$before" ]; then
        switches=$((switches + 1))
        act "switched from $current to $target: $(current_file)"
    else
        failed_switches=$((failed_switches + 1))
        act "no switch from $current to $target"
    fi
    sleep 0.5
    mapped "Velmora 2.0" && click_tray 1
    return 0
}

renames=0
# Renames the current character through the dialog.
rename_character() {
    local dialog number=$((RANDOM % 1000))
    mapped "Velmora 2.0" || { click_tray 1; wait_mapped "Velmora 2.0" yes 5; sleep 0.5; }
    click_in_settings 135 117
    wait_mapped "Переименование" yes 5
    dialog=$(xdo search --onlyvisible --name '^Переименование$' | head -n 1)
    xdo windowfocus --sync "$dialog"
    xdo key ctrl+a
    xdo type --delay 60 "Soak$number"
    xdo key Tab ctrl+a
    xdo type --delay 60 "Soaka$number"
    xdo key Return
    wait_mapped "Переименование" no 5
    renames=$((renames + 1))
    act "renamed to Soak$number"
    sleep 0.5
    mapped "Velmora 2.0" && click_tray 1
    return 0
}

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$velmora/status" 2>/dev/null; }

# What the run did, second by second, into DIR/actions.txt.
act() { echo "$((SECONDS - began)) $*" >>"$output/actions.txt"; }

start_program
wait_trace '^[0-9]+ state started$' 30
: >"$output/rss.txt"
: >"$output/actions.txt"
began=$SECONDS
next_sample=$SECONDS
next_switch=$((SECONDS + 30))
next_rename=$((SECONDS + 15))
while [ $((SECONDS - began)) -lt "$soak_seconds" ]; do
    kill -0 "$velmora" 2>/dev/null || { wait "$velmora"; fail "the program ended (status $?)"; }
    if [ "$SECONDS" -ge "$next_sample" ]; then
        echo "$((SECONDS - began)) $(rss_kb)" >>"$output/rss.txt"
        next_sample=$((next_sample + 30))
    elif [ "$SECONDS" -ge "$next_switch" ]; then
        switch_character
        next_switch=$((next_switch + 30))
    elif [ "$SECONDS" -ge "$next_rename" ]; then
        rename_character
        next_rename=$((next_rename + 30))
    else
        random_command
        sleep "$((RANDOM % 3 + 1))"
    fi
done
echo "$((SECONDS - began)) $(rss_kb)" >>"$output/rss.txt"

kill -TERM "$velmora"
wait_end 60
keep_files

echo "commands $commands (unanswered $unanswered; clicks without a menu $misses)," \
    "switches $switches (not done $failed_switches), renames $renames"
echo "resident memory (s kB):"
sed 's/^/  /' "$output/rss.txt"
problems=0
# Under the sanitizers a program with leaks ends with a status of its own; the report follows.
[ "$status" -eq 0 ] || { echo "the program ended with status $status"; problems=1; }
[ "$unanswered" -eq 0 ] || { echo "commands went unanswered"; problems=1; }
[ "$commands" -gt 0 ] || { echo "no command was chosen"; problems=1; }
[ "$switches" -gt 0 ] || { echo "no switch happened"; problems=1; }

# The growth over the last third: its last sample against its first.
third_from=$((soak_seconds * 2 / 3))
growth=$(awk -v from="$third_from" '$1 >= from { if (first == "") first = $2; last = $2 }
    END { print (first == "" ? 0 : last - first) }' "$output/rss.txt")
echo "growth over the last third: $growth kB (limit $growth_limit_kb kB)"
if [ "$growth" -gt "$growth_limit_kb" ]; then
    if [ "$sanitized" = yes ]; then
        echo "(not judged under AddressSanitizer: its quarantine holds freed memory back)"
    else
        echo "the memory grows"
        problems=1
    fi
fi

if [ "$sanitized" = yes ]; then
    if grep -q 'ERROR: LeakSanitizer' "$output/program.log"; then
        echo "LeakSanitizer found leaks:"
        grep -E '^(Direct|Indirect) leak|^SUMMARY' "$output/program.log" | sed 's/^/  /'
        problems=1
    else
        echo "LeakSanitizer: no leaks"
    fi
    if grep -Eq 'ERROR: AddressSanitizer|runtime error:' "$output/program.log"; then
        echo "sanitizer reports:"
        grep -E 'ERROR: AddressSanitizer|runtime error:' "$output/program.log" | sed 's/^/  /'
        problems=1
    fi
fi
echo "kept in $output"
[ "$problems" -eq 0 ] || exit 1
echo "PASS"
