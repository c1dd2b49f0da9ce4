# A run of the real program for the end-to-end tests (sourced by xserver.sh): its own program
# folder, home and trace (VELMORA_TRACE), starting and ending it, waiting for what its trace
# and the screen say, and the user's steps on its windows. Needs $program (the built
# program), $tool (velmora-acs, for the owl's picture) and a screen of $width x $height.

# --- the program folder and the run ------------------------------------------------------------

# fresh_program_folder [--untraced]: a program folder of our own with the built program's files
# ($app), an empty home and configuration ($config, $settings), and the trace ($trace). $session
# is the environment of every run; with --untraced it names no trace, as on a user's desktop.
fresh_program_folder() {
    app="$work/app"
    config="$work/config"
    mkdir -p "$work/home" "$config" "$work/data" "$work/runtime"
    chmod 700 "$work/runtime"
    copy_program_folder "$program" "$app"
    settings="$config/velmora/settings.reg"
    trace="$work/trace.txt"
    trace_from=1
    : >"$trace"
    session=(HOME="$work/home" XDG_CONFIG_HOME="$config" XDG_DATA_HOME="$work/data"
             XDG_RUNTIME_DIR="$work/runtime")
    [ "${1:-}" = --untraced ] || session+=(VELMORA_TRACE="$trace")
    # The owl's default place, 200 pixels from the right and bottom edges.
    owl_x=$((width - 200))
    owl_y=$((height - 200))
}

# second_character NAME: a character file NAME.acs in the program folder: the owl under another
# name (in every language) and another GUID.
second_character() {
    local folder="$work/$1.character"
    "$tool" extract "$app/Owl.acs" "$folder" >/dev/null || fail "cannot take the owl apart"
    sed -i "s/\"name\": \"Owl\"/\"name\": \"$1\"/; s/\"name\": \"Сова\"/\"name\": \"$1\"/
            s/\"guid\": \"{[0-9a-f]*/\"guid\": \"{$(printf '%s' "$1" | md5sum | cut -c1-8)/" \
        "$folder/character.json"
    "$tool" build "$folder" -o "$app/$1.acs" >/dev/null || fail "cannot build the character $1"
    rm -rf "$folder"
}

# A small panel with a tray, as on a desktop ($panel). Skips when there is none to start.
start_panel() {
    require trayer
    start_tray_panel "${desktop_panel[@]}" || fail "the panel did not start"
    helpers+=("$panel")
}

# Starts the program in the background ($velmora); the trace of this run starts after the
# lines of earlier runs ($trace_from).
start_program() {
    trace_from=$(($(wc -l <"$trace") + 1))
    launch_program "${session[@]}" "$app/velmora"
}

# session_of_owl X Y STEPS: a whole run (owl_session): start, STEPS, the owl's rest pose at X,Y,
# the session's end.
session_of_owl() {
    trace_from=$(($(wc -l <"$trace") + 1))
    owl_session "$tool" "$app/Owl.acs" "$1" "$2" "$3" "${session[@]}" "$app/velmora"
}

# Quits as the desktop session's end does, and waits for the program to end.
quit_program() {
    end_by_sigterm "$velmora"
    velmora=""
}

# wait_end [SECONDS]: waits for the program to end; fails when it does not; $status is its
# exit status.
wait_end() {
    for _ in $(seq $((${1:-10} * 10))); do
        kill -0 "$velmora" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$velmora" 2>/dev/null && fail "the program did not end"
    wait "$velmora"
    status=$?
    velmora=""
}

# --- the trace ---------------------------------------------------------------------------------

# This run's trace lines.
run_trace() { tail -n +"$trace_from" "$trace"; }

# The waits below allow this many times the seconds they name, for a loaded machine: each ends
# as soon as what it waits for happens, so only a failure takes longer.
patience=3

# wait_trace REGEX [SECONDS]: waits until a line of this run's trace matches; fails at once when
# the program has ended without writing one.
wait_trace() {
    local ended=no
    for _ in $(seq $((${2:-10} * 10 * patience))); do
        run_trace | grep -Eq -- "$1" && return 0
        [ $ended = yes ] && fail "the program ended; no trace line matches '$1'"
        [ -n "$velmora" ] && ! kill -0 "$velmora" 2>/dev/null && ended=yes
        sleep 0.1
    done
    fail "no trace line matches '$1'"
}

# Waits until start-up has ended.
wait_started() { wait_trace '^[0-9]+ state started$'; }

# wait_count REGEX N [SECONDS]: waits until N lines of this run's trace match.
wait_count() {
    for _ in $(seq $((${3:-10} * 10 * patience))); do
        [ "$(run_trace | grep -Ec -- "$1")" -ge "$2" ] && return 0
        sleep 0.1
    done
    fail "fewer than $2 trace lines match '$1'"
}

# trace_ms REGEX [N]: the time of the Nth (default first) line of this run's trace matching.
trace_ms() {
    run_trace | grep -E -- "$1" | sed -n "${2:-1}p" | cut -d' ' -f1
}

# trace_order REGEX...: the lines match in this order (each after the one before).
trace_order() {
    local from=1 at
    for pattern in "$@"; do
        at=$(run_trace | tail -n +"$from" | grep -En -- "$pattern" | head -n 1 | cut -d: -f1)
        [ -n "$at" ] || fail "no '$pattern' after line $from of the trace"
        from=$((from + at))
    done
}

# quoted TEXT: TEXT escaped as the trace writes it between its double quotes.
quoted() {
    local text=${1//\\/\\\\}
    text=${text//\"/\\\"}
    text=${text//$'\n'/\\n}
    text=${text//$'\r'/\\r}
    printf '%s' "${text//$'\t'/\\t}"
}

# pattern TEXT: TEXT as the trace writes it, as an extended regular expression that matches
# just that.
pattern() { quoted "$1" | sed 's/[][\.*^$+?(){}|]/\\&/g'; }

# The messages the program showed in this run, one a line, as the trace quotes them.
messages() { run_trace | sed -n 's/^[0-9]* message "\(.*\)"$/\1/p'; }

# --- the screen --------------------------------------------------------------------------------

mapped() { # is a window with this exact name shown?
    xwininfo -display "$display" -root -tree 2>/dev/null | grep -F "\"$1\"" | while read -r id _; do
        xwininfo -display "$display" -id "$id" 2>/dev/null | grep -q "Map State: IsViewable" && echo yes
    done | grep -q yes
}

# wait_mapped NAME yes|no [SECONDS]
wait_mapped() {
    for _ in $(seq $((${3:-5} * 10 * patience))); do
        if mapped "$1"; then [ "$2" = yes ] && return 0; else [ "$2" = no ] && return 0; fi
        sleep 0.1
    done
    fail "the window '$1' is not $([ "$2" = yes ] && echo shown || echo hidden)"
}

# owl_on_screen X Y: the owl's rest pose is shown pixel-exact with its top left at X,Y.
owl_on_screen() { wait_for_owl "$tool" "$app/Owl.acs" "$1" "$2"; }

# apart_from_last_click: waits until the last click through click_owl or click_tray is 0.6 s
# ago, longer than the double-click time (0.4 s), so that two clicks on one spot stay two
# clicks. The time is kept in a file: clicks are also made in subshells.
apart_from_last_click() {
    local last now rest
    last=$(cat "$work/last-click" 2>/dev/null || echo 0)
    now=$(date +%s%N)
    rest=$((600 - (now - last) / 1000000))
    [ $rest -gt 0 ] && sleep "$(printf '%d.%03d' $((rest / 1000)) $((rest % 1000)))"
    date +%s%N >"$work/last-click"
}

# click_owl BUTTON [X Y]: a click on the body of the owl whose top left is at X,Y (by default
# its default place).
click_owl() {
    apart_from_last_click
    # From elsewhere: xdotool waits long for a move to where the pointer already is.
    xdo mousemove --sync 1 1
    xdo mousemove --sync $((${2:-$owl_x} + 64)) $((${3:-$owl_y} + 80)) click "$1"
}

# opened_window COMMAND...: runs COMMAND (a click) and prints the program's window that it
# opened (a menu, a list), once that shows; returns 1 when none does.
opened_window() {
    local before after opened
    before=$(xdo search --onlyvisible --class velmora | sort)
    "$@"
    for _ in $(seq $((12 * patience * 10))); do
        after=$(xdo search --onlyvisible --class velmora | sort)
        opened=$(comm -13 <(echo "$before") <(echo "$after") | head -n 1)
        [ -n "$opened" ] && { echo "$opened"; return 0; }
        sleep 0.1
    done
    return 1
}

# open_owl_menu [X Y]: right-clicks the owl (at X,Y, by default at its default place) and sets
# $menu to the menu window, once it shows and the trace has its captions.
open_owl_menu() {
    local shown
    shown=$(run_trace | grep -c ' event MenuShown ')
    menu=$(opened_window click_owl 3 "$@") || fail "no menu opened on the owl"
    wait_count ' event MenuShown ' $((shown + 1))
}

# close_menu MENU: closes the open menu with Escape and waits until it has gone (a menu opened
# again at once may be the same window).
close_menu() {
    xdo key Escape
    for _ in $(seq $((5 * 10 * patience))); do
        xwininfo -display "$display" -id "$1" 2>/dev/null | grep -q IsViewable || return 0
        sleep 0.1
    done
    fail "the menu did not close"
}

# click_tray BUTTON: a click on the tray icon, the first in the panel at the top right.
click_tray() {
    apart_from_last_click
    xdo mousemove --sync 1 1
    xdo mousemove --sync $((width - 12)) 12 click "$1"
}

# open_tray_menu: right-clicks the tray icon and sets $tray_menu to the menu that opens.
open_tray_menu() {
    tray_menu=$(opened_window click_tray 3) || fail "no menu opened from the tray icon"
}

# Opens the tray icon's menu and chooses its last item, "Прогнать …", which ends the program.
quit_from_tray() {
    open_tray_menu
    xdo key --delay 100 Up Return
    wait_end 15
    [ "$status" -eq 0 ] || fail "the program ended with status $status"
}

# settings_window: the settings window's id; returns 1 when it is not shown.
settings_window() {
    xdo search --onlyvisible --name '^Velmora 2\.0$' | head -n 1 | grep .
}

# show_settings_window: shows the settings window from the tray icon unless the trace says it
# is shown; waits first for start-up to put it away. $window is its id.
show_settings_window() {
    wait_trace '^[0-9]+ window (away|shown)$'
    [ "$(run_trace | grep -E '^[0-9]+ window (away|shown)$' | tail -n 1 | cut -d' ' -f3)" = shown ] ||
        click_tray 1
    wait_mapped "Velmora 2.0" yes 5
    window=$(settings_window) || fail "the settings window is not shown"
}

# click_in_settings X Y: a click at X,Y of the settings window.
click_in_settings() {
    local window
    window=$(settings_window) || fail "the settings window is not shown"
    xdo mousemove --sync 1 1
    xdo mousemove --sync --window "$window" "$1" "$2" click 1
}

# choose_character KEY...: opens the chooser of the settings window (shown from the tray icon
# if it is not shown) and moves from the current entry with these keys (Home, End, Up, Down).
choose_character() {
    show_settings_window
    opened_window click_in_settings 181 39 >/dev/null || fail "the chooser did not open"
    xdo key --delay 100 "$@" Return
}

# The program's message box on screen, closed with its OK button.
close_message_box() {
    local box
    box=$(message_box)
    [ -n "$box" ] || fail "no message box on screen"
    close_message "$box"
}

# wait_opaque WINDOW: waits until the window's fade has ended at full opacity (the opacity it
# asks of a compositor, _NET_WM_WINDOW_OPACITY, is full or gone).
wait_opaque() {
    local opacity=""
    for _ in $(seq $((5 * 10 * patience))); do
        opacity=$(xprop -display "$display" -id "$1" _NET_WM_WINDOW_OPACITY 2>/dev/null |
                  sed -n 's/.* = //p')
        { [ -z "$opacity" ] || [ "$opacity" = 4294967295 ]; } && return 0
        sleep 0.1
    done
    fail "the window stays dimmed (opacity $opacity)"
}
