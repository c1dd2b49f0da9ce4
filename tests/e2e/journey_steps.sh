# The steps and journeys of journeys.sh (sourced). Each journey_NAME function fails through
# fail() and returns when the journey passed.

# --- steps ---------------------------------------------------------------------------------

# A program folder of our own with the built program's files, and an empty home.
fresh_program_folder() {
    app="$work/app"
    mkdir -p "$app" "$work/home" "$work/config" "$work/data" "$work/runtime"
    chmod 700 "$work/runtime"
    cp "$program" "$folder/Owl.acs" "$folder/Owl.txt" "$folder/Help.htm" "$app/"
    settings="$work/config/velmora/settings.reg"
    trace="$work/trace.txt"
    : >"$trace"
}

# A small panel with a tray, as on a desktop ($panel). Skips when there is none to start.
start_panel() {
    command -v trayer >/dev/null 2>&1 || skip "trayer is not installed"
    local attempt
    for attempt in 1 2 3; do
        DISPLAY="$display" trayer --edge top --align right --widthtype request --height 24 \
            --SetDockType true --transparent false >>"$work/panel.log" 2>&1 &
        panel=$!
        helpers+=("$panel")
        for _ in $(seq 100); do
            xwininfo -display "$display" -root -tree 2>/dev/null | grep -q '"panel"' && return 0
            kill -0 "$panel" 2>/dev/null || break # it gave up: start it again
            sleep 0.1
        done
    done
    fail "the panel did not start"
}

# Starts the program in the background ($velmora); the trace of this run starts after the
# lines of earlier runs ($trace_from).
start_program() {
    trace_from=$(($(wc -l <"$trace") + 1))
    (exec env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY="$display" HOME="$work/home" \
        XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
        XDG_RUNTIME_DIR="$work/runtime" LANG=C.UTF-8 VELMORA_TRACE="$trace" \
        "$app/velmora" </dev/null) >>"$work/program.log" 2>&1 &
    velmora=$!
}

# This run's trace lines.
run_trace() { tail -n +"$trace_from" "$trace"; }

# wait_trace REGEX [SECONDS]: waits until a line of this run's trace matches.
wait_trace() {
    for _ in $(seq $((${2:-10} * 10))); do
        run_trace | grep -Eq -- "$1" && return 0
        sleep 0.1
    done
    fail "no trace line matches '$1'"
}

# wait_count REGEX N [SECONDS]: waits until N lines of this run's trace match.
wait_count() {
    for _ in $(seq $((${3:-10} * 10))); do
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

# Quits as the desktop session's end does, and waits for the program to end.
quit_program() {
    kill -TERM "$velmora"
    wait_end 15
    [ "$status" -eq 0 ] || fail "the program ended with status $status"
}

mapped() { # is a window with this exact name shown?
    xwininfo -display "$display" -root -tree 2>/dev/null | grep -F "\"$1\"" | while read -r id _; do
        xwininfo -display "$display" -id "$id" 2>/dev/null | grep -q "Map State: IsViewable" && echo yes
    done | grep -q yes
}

# wait_mapped NAME yes|no [SECONDS]
wait_mapped() {
    for _ in $(seq $((${3:-5} * 10))); do
        if mapped "$1"; then [ "$2" = yes ] && return 0; else [ "$2" = no ] && return 0; fi
        sleep 0.1
    done
    fail "the window '$1' is not $([ "$2" = yes ] && echo shown || echo hidden)"
}

# owl_on_screen X Y: the owl's rest pose is shown pixel-exact with its top left at X,Y.
owl_on_screen() {
    [ -f "$work/expected.png" ] || {
        "$tool" render "$app/Owl.acs" RestPose 0 -o "$work/reference.png" ||
            fail "cannot render the owl"
        prepare_reference "$work/reference.png"
    }
    local differing=""
    for _ in $(seq 50); do
        differing=$(differing_pixels "$1" "$2")
        [ "$differing" = "0" ] && return 0
        sleep 0.2
    done
    fail "the owl's rest pose is not at $1,$2 ($differing pixels differ)"
}

xdo() { DISPLAY="$display" xdotool "$@"; }

# The program's message box, once it shows; empty when none shows within five seconds. It has
# the settings window's title, but not its height.
message_box() {
    local height
    for _ in $(seq 50); do
        for id in $(xdo search --onlyvisible --name '^Velmora 2\.0$' 2>/dev/null); do
            height=$(xdo getwindowgeometry "$id" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p')
            [ -n "$height" ] && [ "$height" -lt 250 ] && { echo "$id"; return 0; }
        done
        sleep 0.1
    done
}

# close_message BOX: closes the message box with its OK button, and fails when it stays.
close_message() {
    local size w h
    size=$(xdo getwindowgeometry "$1" | sed -n 's/.*Geometry: \([0-9]*x[0-9]*\).*/\1/p')
    w=${size%x*}
    h=${size#*x}
    xdo mousemove --sync 1 1
    xdo mousemove --sync --window "$1" $((w - 50)) $((h - 22)) click 1
    for _ in $(seq 30); do
        xwininfo -display "$display" -id "$1" 2>/dev/null | grep -q "IsViewable" || return 0
        sleep 0.1
    done
    fail "the message box did not close"
}

# The owl's default place, and a point on its body to click.
owl_x=$((width - 200))
owl_y=$((height - 200))
click_owl() { # BUTTON
    xdo mousemove --sync $((owl_x + 64)) $((owl_y + 80)) click "$1"
}

# --- journeys --------------------------------------------------------------------------------

# First start: the settings window shows and goes to the tray within a second, and the owl
# stands 200 pixels from the right and bottom edges in its composed rest pose. A second start
# ends at once and changes nothing.
journey_first_start() {
    start_program
    wait_mapped "Velmora 2.0" yes 5
    local shown_at
    shown_at=$(date +%s%N)
    wait_mapped "Velmora 2.0" no 5
    [ $((($(date +%s%N) - shown_at) / 1000000)) -le 1500 ] ||
        fail "the settings window stayed longer than a second"
    wait_trace '^[0-9]+ state started$'
    owl_on_screen "$owl_x" "$owl_y"
    [ "$(panel_width)" -ge 16 ] || fail "no tray icon in the panel"

    local before first
    before=$(md5sum "$settings" "$trace")
    first=$velmora
    start_program
    wait_end 5
    [ "$status" -eq 0 ] || fail "the second start ended with status $status"
    velmora=$first
    [ "$(md5sum "$settings" "$trace")" = "$before" ] || fail "the second start changed something"
    kill -0 "$velmora" 2>/dev/null || fail "the first instance ended"
}

# The character's menu: "Подумать и объяснить" (the second command) plays Think and, two
# seconds later, Explain.
journey_menu_command() {
    start_program
    wait_trace '^[0-9]+ state started$'
    owl_on_screen "$owl_x" "$owl_y"
    wait_trace '^[0-9]+ end #[0-9]+ done$'
    click_owl 3
    sleep 0.5
    xdo key --delay 100 Down Down Return
    wait_trace '^[0-9]+ event Command "Think\+\$2000\+Explain"$'
    wait_trace '^[0-9]+ call Play "Explain" -> #[0-9]+$' 5
    trace_order 'event Command' 'call Play "Think"' 'call Play "Explain"'
    local think explain
    think=$(trace_ms 'call Play "Think"')
    explain=$(trace_ms 'call Play "Explain"')
    local gap=$((explain - think))
    [ $gap -ge 1850 ] && [ $gap -le 2150 ] ||
        fail "Explain came $gap ms after Think, not 2000 (±150)"
}

# "Скрыть", the menu's last item, sends the owl away with its departure animation and ends the
# program.
journey_hide_from_menu() {
    start_program
    wait_trace '^[0-9]+ state started$'
    owl_on_screen "$owl_x" "$owl_y"
    click_owl 3
    sleep 0.5
    xdo key --delay 100 Up Return
    wait_end 15
    [ "$status" -eq 0 ] || fail "the program ended with status $status"
    trace_order 'event Hide user$' 'state closing$' 'state departing$' 'call Play "Hide" -> #' \
        'call Unload "Owl"$' 'state finished$'
    local number
    number=$(run_trace | grep -E 'call Play "Hide" -> #' | sed 's/.*#//')
    trace_order "call Play \"Hide\" -> #$number\$" "end #$number done\$" 'state finished$'
    mapped "Owl" && fail "the owl's window is still shown"
    return 0
}

# The idle watchdog with a period of 2: the rest animation every 3 seconds (±0.3) while
# nothing else happens.
journey_idle_watchdog() {
    start_program
    wait_trace '^[0-9]+ state started$'
    quit_program
    grep -q '^"Без-простоя"=' "$settings" || fail "no idle period in the settings"
    sed -i 's/^"Без-простоя"=.*/"Без-простоя"=dword:00000002/' "$settings"
    start_program
    wait_trace '^[0-9]+ state started$'
    wait_count 'call Play "RestPose"' 3 15
    local a b c
    a=$(trace_ms 'call Play "RestPose"' 1)
    b=$(trace_ms 'call Play "RestPose"' 2)
    c=$(trace_ms 'call Play "RestPose"' 3)
    for gap in $((b - a)) $((c - b)); do
        [ "$gap" -ge 2700 ] && [ "$gap" -le 3300 ] ||
            fail "the rest animation came $gap ms after the last, not 3000 (±300)"
    done
}

# An empty program folder: the program says so and ends when the message is closed.
journey_empty_folder() {
    rm "$app/Owl.acs" "$app/Owl.txt"
    start_program
    local box
    box=$(message_box)
    [ -n "$box" ] || fail "no message shows"
    sleep 0.3
    kill -0 "$velmora" 2>/dev/null || fail "the program ended before the message was closed"
    close_message "$box"
    wait_end 5
    [ "$status" -eq 0 ] || fail "the program ended with status $status"
    grep -q 'message "' "$trace" || fail "the message is not in the trace"
    grep -vq '^[0-9]* message "' "$trace" &&
        fail "a program without characters asked something of one"
    return 0
}

# A corrupt character beside the owl: a message, and the owl comes and answers its menu.
journey_corrupt_character() {
    head -c 4096 /dev/urandom >"$app/Broken.acs"
    start_program
    local box
    box=$(message_box)
    [ -n "$box" ] || fail "no message shows"
    close_message "$box"
    wait_trace '^[0-9]+ state started$'
    owl_on_screen "$owl_x" "$owl_y"
    click_owl 3
    sleep 0.5
    xdo key --delay 100 Down Return
    wait_trace '^[0-9]+ event Command "Greet\+Wave"$'
    wait_trace '^[0-9]+ call Play "Greet" -> #'
}

# set_position X Y: the stored position, as a dword (negative values in two's complement).
set_position() {
    local x y
    x=$(printf '%08x' $(($1 & 0xffffffff)))
    y=$(printf '%08x' $(($2 & 0xffffffff)))
    sed -i "s/^\"X\"=.*/\"X\"=dword:$x/; s/^\"Y\"=.*/\"Y\"=dword:$y/" "$settings"
    grep -q "^\"X\"=dword:$x" "$settings" && grep -q "^\"Y\"=dword:$y" "$settings" ||
        fail "no position in the settings"
}

# The owl dragged elsewhere comes back there after a restart; a stored position beyond the
# right and bottom edges goes back to the default, one left of or above the screen is pulled
# onto its edge.
journey_position() {
    start_program
    wait_trace '^[0-9]+ state started$'
    owl_on_screen "$owl_x" "$owl_y"
    xdo mousemove --sync $((owl_x + 64)) $((owl_y + 80)) mousedown 1
    for step in 1 2 3 4 5 6; do
        xdo mousemove --sync $((owl_x + 64 - step * 50)) $((owl_y + 80 - step * 30))
    done
    xdo mouseup 1
    wait_trace '^[0-9]+ event DragComplete [0-9]+ [0-9]+$'
    local at left top
    at=$(run_trace | grep -E 'event DragComplete' | tail -n 1)
    left=$(echo "$at" | cut -d' ' -f4)
    top=$(echo "$at" | cut -d' ' -f5)
    [ "$left" -lt $((owl_x - 200)) ] && [ "$top" -lt $((owl_y - 100)) ] ||
        fail "the owl was not dragged ($left,$top)"
    quit_program
    start_program
    wait_trace '^[0-9]+ state started$'
    owl_on_screen "$left" "$top"
    quit_program

    set_position 5000 5000
    start_program
    wait_trace '^[0-9]+ state started$'
    owl_on_screen "$owl_x" "$owl_y"
    quit_program

    set_position -300 -50
    start_program
    wait_trace '^[0-9]+ state started$'
    owl_on_screen 0 0
    quit_program
}

# choose_character KEY...: opens the chooser of the settings window (shown by a double click on
# the owl) and moves from the current entry with these keys (Up, Down).
choose_character() {
    local window
    window=$(xdo search --onlyvisible --name '^Velmora 2\.0$' | head -n 1)
    [ -n "$window" ] || fail "the settings window is not shown"
    # From elsewhere: xdotool waits long for a move to where the pointer already is.
    xdo mousemove --sync 1 1
    xdo mousemove --sync --window "$window" 181 39 click 1
    sleep 0.5
    xdo key --delay 100 "$@" Return
}

# Switching to a second character and back: each switch sends the current one away, unloads
# it, loads the other and brings it.
journey_switch() {
    local second="${VELMORA_SHARED_CHARACTERS:-}/Hoss.acs"
    [ -f "$second" ] || skip "the shared character Hoss.acs is not here"
    start_program
    wait_trace '^[0-9]+ state started$'
    quit_program
    cp "$second" "$app/"
    start_program # the owl stays the current character
    wait_trace '^[0-9]+ state started$'
    owl_on_screen "$owl_x" "$owl_y"
    xdo mousemove --sync $((owl_x + 64)) $((owl_y + 80)) click --repeat 2 --delay 80 1
    wait_mapped "Velmora 2.0" yes 5
    choose_character Up
    wait_trace '^[0-9]+ state running$' 15
    trace_order 'state switching$' 'state departing$' 'call Play "Hide" -> #' \
        'call Unload "Owl"$' 'call Load ".*/Hoss\.acs" -> #' 'call Show "fast" -> #' \
        'call (Show ""|Play ".*") -> #' 'state running$'
    sleep 0.5 # the window takes input again as its fade ends
    choose_character Down
    wait_count '^[0-9]+ state running$' 2 15
    trace_order 'state running$' 'state switching$' 'state departing$' 'call Unload "[Hh]oss"$' \
        'call Load ".*/Owl\.acs" -> #' 'call Show "fast" -> #' 'call Play "Show" -> #' \
        'state running$'
    owl_on_screen "$owl_x" "$owl_y"
}

# Points of the settings window (relative to it) and of the panel's tray icon.
settings_window() {
    local window
    window=$(xdo search --onlyvisible --name '^Velmora 2\.0$' | head -n 1)
    [ -n "$window" ] || fail "the settings window is not shown"
    echo "$window"
}
click_in_settings() { # X Y
    local window
    window=$(settings_window)
    xdo mousemove --sync 1 1
    xdo mousemove --sync --window "$window" "$1" "$2" click 1
}
click_tray() { # BUTTON
    xdo mousemove --sync 1 1
    xdo mousemove --sync $((width - 12)) 12 click "$1"
}
# Opens the tray icon's menu and chooses its last item, "Прогнать …".
quit_from_tray() {
    click_tray 3
    sleep 0.5
    xdo key --delay 100 Up Return
    wait_end 15
    [ "$status" -eq 0 ] || fail "the program ended with status $status"
}

# The tray icon: a left click shows the settings window, another hides it; a right click opens
# its menu of three items.
journey_tray() {
    start_program
    wait_trace '^[0-9]+ state started$'
    wait_mapped "Velmora 2.0" no 5
    click_tray 1
    wait_mapped "Velmora 2.0" yes 5
    sleep 0.5
    click_tray 1
    wait_mapped "Velmora 2.0" no 5
    local before after menu height
    before=$(xdo search --onlyvisible --class velmora | sort)
    click_tray 3
    sleep 0.5
    after=$(xdo search --onlyvisible --class velmora | sort)
    menu=$(comm -13 <(echo "$before") <(echo "$after") | head -n 1)
    [ -n "$menu" ] || fail "no menu opened from the tray icon"
    height=$(xdo getwindowgeometry "$menu" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p')
    # Three items of one line each, not two and not four.
    [ "$height" -ge 54 ] && [ "$height" -le 96 ] || fail "the tray menu is $height pixels high"
    xdo key Escape
    quit_from_tray
}

# Settings persist: a greeting with the name, an idle period and start at login, entered in the
# settings window, are there after quitting from the tray and starting again; switched off,
# the autostart entry goes.
journey_settings_persist() {
    start_program
    wait_trace '^[0-9]+ state started$'
    click_tray 1
    wait_mapped "Velmora 2.0" yes 5
    sleep 0.5
    click_in_settings 203 77
    xdo key ctrl+a type 7
    click_in_settings 120 240
    # Latin letters, and the placeholder from the editor's own menu: xdotool types letters
    # outside the keyboard map by remapping a key for each, which drops letters when busy.
    xdo type --delay 120 'Hello, '
    xdo click 3
    sleep 0.5
    xdo key Down Down Down Down Return
    xdo type --delay 120 '!'
    click_in_settings 23 176
    local autostart="$work/config/autostart/velmora.desktop"
    for _ in $(seq 30); do [ -f "$autostart" ] && break; sleep 0.1; done
    [ -f "$autostart" ] || fail "no autostart entry after start at login was switched on"
    quit_from_tray

    start_program
    wait_trace '^[0-9]+ call Speak "Hello, Сова!" -> #[0-9]+$' 5
    grep -q '^"Без-простоя"=dword:00000007$' "$settings" || fail "the idle period was not kept"
    [ -f "$autostart" ] || fail "the autostart entry is gone"
    wait_trace '^[0-9]+ state started$'
    wait_mapped "Velmora 2.0" no 5
    click_tray 1
    wait_mapped "Velmora 2.0" yes 5
    sleep 0.5
    click_in_settings 23 176
    for _ in $(seq 30); do [ -f "$autostart" ] || break; sleep 0.1; done
    [ -f "$autostart" ] && fail "the autostart entry stays after start at login was switched off"
    quit_from_tray
}

# Renaming: the dialog takes both names, the character answers with one of its two remarks,
# and the names are kept.
journey_rename() {
    start_program
    wait_trace '^[0-9]+ state started$'
    click_tray 1
    wait_mapped "Velmora 2.0" yes 5
    sleep 0.5
    click_in_settings 135 117
    wait_mapped "Переименование" yes 5
    local dialog
    dialog=$(xdo search --onlyvisible --name '^Переименование$' | head -n 1)
    xdo windowfocus --sync "$dialog"
    # Latin letters: xdotool types letters outside the keyboard map by remapping a key for each,
    # which drops letters on a busy machine.
    xdo key ctrl+a
    xdo type --delay 120 'Filin'
    xdo key Tab ctrl+a
    xdo type --delay 120 'Filina'
    xdo key Return
    wait_mapped "Переименование" no 5
    wait_trace '^[0-9]+ call Speak "(Я тоже хочу тебя переименовать!|А почему Filin\?)" -> #' 5
    grep -q '^"Имя-в-именительном"="Filin"$' "$settings" || fail "the new name was not kept"
    grep -q '^"Имя-в-винительном"="Filina"$' "$settings" || fail "the new name was not kept"
    quit_from_tray
}

# A character whose file vanished after start-up: the switch to it fails with one message, the
# owl comes back, and the next switch works.
journey_vanished_character() {
    local shared="${VELMORA_SHARED_CHARACTERS:-}"
    [ -f "$shared/Hoss.acs" ] && [ -f "$shared/Otacon.acs" ] ||
        skip "the shared characters Hoss.acs and Otacon.acs are not here"
    start_program
    wait_trace '^[0-9]+ state started$'
    quit_program
    cp "$shared/Hoss.acs" "$shared/Otacon.acs" "$app/"
    start_program # the owl stays the current character, listed after the other two
    wait_trace '^[0-9]+ state started$'
    rm "$app/Otacon.acs"
    owl_on_screen "$owl_x" "$owl_y"
    xdo mousemove --sync $((owl_x + 64)) $((owl_y + 80)) click --repeat 2 --delay 80 1
    wait_mapped "Velmora 2.0" yes 5
    choose_character Up
    local box
    box=$(message_box)
    [ -n "$box" ] || fail "no message about the vanished file"
    wait_trace '^[0-9]+ state running$' 10
    close_message "$box"
    trace_order 'state switching$' 'call Unload "Owl"$' 'call Load ".*/Owl\.acs" -> #' \
        'state running$'
    run_trace | grep -q 'call Load ".*Otacon' && fail "the vanished file was loaded"
    owl_on_screen "$owl_x" "$owl_y"
    sleep 0.5
    choose_character Up Up
    wait_count '^[0-9]+ state running$' 2 15
    trace_order 'state running$' 'state switching$' 'call Load ".*/Hoss\.acs" -> #' 'state running$'
    [ -z "$(message_box)" ] || fail "a message shows again"
}

# panel_width: how wide the panel is now (two pixels when it holds no icon).
panel_width() {
    xdo search --name '^panel$' getwindowgeometry 2>/dev/null |
        sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p' | head -n 1
}

# The panel ends and starts again: the tray icon comes back into the new one.
journey_panel_restart() {
    start_program
    wait_trace '^[0-9]+ state started$'
    [ "$(panel_width)" -ge 16 ] || fail "no tray icon in the panel"
    kill "$panel"
    wait "$panel" 2>/dev/null
    start_panel
    for _ in $(seq 50); do
        [ "$(panel_width)" -ge 16 ] && break
        sleep 0.1
    done
    [ "$(panel_width)" -ge 16 ] || fail "the tray icon did not come back into the new panel"
    click_tray 1
    wait_mapped "Velmora 2.0" yes 5
}
