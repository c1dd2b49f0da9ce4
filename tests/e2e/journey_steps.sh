# The journeys of journeys.sh (sourced), and the steps only they take; the common steps are
# the helper library's (program.sh). Each journey_NAME function fails through fail() and
# returns when the journey passed.

# First start: the settings window shows and goes to the tray within a second, its icon docked
# in the panel, and the owl stands 200 pixels from the right and bottom edges in its composed
# rest pose, shown once. A second start ends at once, changes no setting, and the running
# program shows its settings window. The session's end sends the owl away and ends the
# program, the settings written; without a sound server nothing is said about it.
journey_first_start() {
    watch_mapping
    start_program
    # The settings window comes up and goes to the tray half a second after it showed.
    expect_shown_then_hidden "Velmora 2.0"
    wait_trace '^[0-9]+ state started$'
    [ "$(trace_ms 'state started$')" -le 1500 ] ||
        fail "start-up ended $(trace_ms 'state started$') ms after the start, not within a second"
    owl_on_screen "$owl_x" "$owl_y"
    # The trace says when the owl's window has painted itself, once.
    trace_order 'call Show "fast" -> #' 'event Shown$'
    [ "$(run_trace | grep -c ' event Shown$')" -eq 1 ] || fail "the owl was shown more than once"
    [ "$(panel_width)" -ge 16 ] || fail "no tray icon in the panel"
    wait_docked

    local before first
    [ -f "$settings" ] || fail "no settings file after start-up"
    before=$(md5sum "$settings")
    first=$velmora
    start_program
    wait_end 5
    [ "$status" -eq 0 ] || fail "the second start ended with status $status"
    velmora=$first
    [ "$(md5sum "$settings")" = "$before" ] || fail "the second start changed a setting"
    wait_trace '^[0-9]+ window shown$'
    wait_mapped "Velmora 2.0" yes 5
    kill -0 "$velmora" 2>/dev/null || fail "the first instance ended"

    quit_program
    mapped "Owl" && fail "the owl's window is still shown"
    grep -q '"Текущий-персонаж"="Owl"' "$settings" || fail "the current character was not saved"
    grep -q '"Имя-в-винительном"="Сову"' "$settings" || fail "the names were not saved"
    grep -q "PulseAudio" "$work/program.log" && fail "a warning about the missing sound server"
    return 0
}

# expected_menu: the trace's line for the owl's menu as its description file says it should
# be: the commands of line 3 on, their captions with the names of line 1 put in, a separator
# and the engine's own items; $commands is how many commands there are.
expected_menu() {
    local text line nominative accusative caption
    if iconv -f UTF-8 -t UTF-8 "$app/Owl.txt" >/dev/null 2>&1; then
        text=$(tr -d '\r' <"$app/Owl.txt")
    else
        text=$(iconv -f WINDOWS-1251 -t UTF-8 "$app/Owl.txt" | tr -d '\r')
    fi
    line=$(printf '%s\n' "$text" | sed -n 1p)
    nominative=${line%%|*}
    accusative=${line#*|}
    accusative=${accusative%%|*}
    commands=0
    menu_line="event MenuShown"
    while IFS= read -r line; do
        [ -n "$(printf '%s' "$line" | tr -d '\000-\040')" ] || continue
        caption=${line#*|}
        [ -n "$(printf '%s' "$caption" | tr -d '\000-\040')" ] || caption=${line%%|*}
        caption=${caption//%ИМЯ-И%/$nominative}
        caption=${caption//%ИМЯ-В%/$accusative}
        menu_line="$menu_line \"$(quoted "$caption")\""
        commands=$((commands + 1))
    done < <(printf '%s\n' "$text" | tail -n +3)
    menu_line="$menu_line - \"Озвучивать речь\" \"Звуковые эффекты\" \"Скрыть\""
}

# highlighted MENU: the rows in which MENU's picture differs from $work/menu-plain.png (the
# menu with nothing highlighted), as "TOP HEIGHT"; empty when none do.
highlighted() {
    import -display "$display" -window "$1" "$work/menu-now.png" 2>/dev/null || return 0
    local height
    height=$(identify -format '%h' "$work/menu-plain.png")
    convert "$work/menu-plain.png" "$work/menu-now.png" -compose difference -composite \
        -colorspace gray -threshold 0 -scale "1x$height!" -threshold 0 -depth 8 txt:- 2>/dev/null |
        awk -F'[,:]' '/#FFFFFF/ { if (top == "") top = $2; bottom = $2 }
                      END { if (top != "") print top, bottom - top + 1 }'
}

# walk_menu MENU COUNT: presses Down COUNT times in the open MENU and sets $bands to, for each,
# the top and the height of the item highlighted on the screen ("TOP HEIGHT" lines).
walk_menu() {
    import -display "$display" -window "$1" "$work/menu-plain.png" 2>/dev/null ||
        fail "no picture of the menu"
    local band last="" step
    bands=""
    for step in $(seq "$2"); do
        xdo key Down
        for _ in $(seq 160); do
            band=$(highlighted "$1")
            [ -n "$band" ] && [ "$band" != "$last" ] && break
            sleep 0.05
        done
        [ -n "$band" ] && [ "$band" != "$last" ] ||
            fail "Down $step highlighted nothing new in the menu ($bands)"
        last=$band
        bands+="$band"$'\n'
    done
}

# The character's menu shows the description's commands with the names put in, a separator,
# then the engine's own items, the last "Скрыть": the trace names the captions the menu
# holds, and the screen shows as many items, one line each, with the separator after the
# commands (each item highlighted in turn by the keyboard, Down wrapping from the last to the
# first). "Подумать и объяснить" (the second command) plays Think and, two seconds later,
# Explain.
journey_menu_command() {
    start_program
    wait_trace '^[0-9]+ state started$'
    owl_on_screen "$owl_x" "$owl_y"
    wait_trace '^[0-9]+ end #[0-9]+ done$'
    open_owl_menu
    expected_menu
    local shown
    shown=$(run_trace | grep -E '^[0-9]+ event MenuShown ' | tail -n 1 | cut -d' ' -f2-)
    [ "$shown" = "$menu_line" ] || fail "the menu holds $shown, not $menu_line"

    local items=$((commands + 3))
    sleep 0.3 # the menu has painted itself
    walk_menu "$menu" $((items + 1))
    local y h previous_y="" previous_h="" at=0 first="" gap
    while read -r y h; do
        at=$((at + 1))
        if [ $at -eq 1 ]; then
            first="$y $h"
        elif [ $at -le $items ]; then
            gap=$((y - previous_y))
            [ $((h - previous_h)) -ge -1 ] && [ $((h - previous_h)) -le 1 ] ||
                fail "item $at is $h pixels high, the one before $previous_h: $bands"
            if [ $at -eq $((commands + 1)) ]; then
                [ $gap -ge $((previous_h + 2)) ] ||
                    fail "no separator before item $at ($gap pixels below the last): $bands"
            else
                [ $gap -ge $((previous_h - 1)) ] && [ $gap -le $((previous_h + 1)) ] ||
                    fail "item $at is not the next line ($gap pixels below): $bands"
            fi
        else
            [ "$y $h" = "$first" ] || fail "Down after the last item did not go to the first: $bands"
        fi
        previous_y=$y
        previous_h=$h
    done <<<"${bands%$'\n'}"
    [ $at -eq $((items + 1)) ] || fail "the menu's items on screen: $bands"
    # Below the last item only the menu's margin.
    local height
    height=$(xdo getwindowgeometry "$menu" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p')
    read -r y h <<<"$(echo "$bands" | sed -n "${items}p")"
    [ "$height" -ge $((y + h)) ] && [ "$height" -le $((y + 2 * h)) ] ||
        fail "the menu is $height pixels high; its last item ends at $((y + h))"

    xdo key --delay 100 Down Return # from the first item to the second
    wait_trace '^[0-9]+ event Command "Think\+\$2000\+Explain"$'
    wait_trace '^[0-9]+ call Play "Explain" -> #[0-9]+$' 5
    trace_order 'event Command' 'call Play "Think"' 'call Play "Explain"'
    local think explain
    think=$(trace_ms 'call Play "Think"')
    explain=$(trace_ms 'call Play "Explain"')
    gap=$((explain - think))
    [ $gap -ge 1850 ] && [ $gap -le 2150 ] ||
        fail "Explain came $gap ms after Think, not 2000 (±150)"
}

# "Скрыть", the menu's last item, sends the owl away with its departure animation and ends the
# program.
journey_hide_from_menu() {
    start_program
    wait_trace '^[0-9]+ state started$'
    owl_on_screen "$owl_x" "$owl_y"
    open_owl_menu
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

# "Скрыть" with a departure animation the owl lacks: the message stays on screen after the
# departure has ended, and the program ends only when it is closed.
journey_message_on_the_way_out() {
    sed -i '2s/.*/Show|NoHide|RestPose/' "$app/Owl.txt"
    start_program
    wait_trace '^[0-9]+ state started$'
    owl_on_screen "$owl_x" "$owl_y"
    open_owl_menu
    xdo key --delay 100 Up Return
    wait_trace '^[0-9]+ message "У персонажа «Owl» нет анимации «NoHide»"$'
    wait_trace '^[0-9]+ state finished$' 15
    local box
    box=$(message_box 5)
    [ -n "$box" ] || fail "the message went with the program before it was closed"
    kill -0 "$velmora" 2>/dev/null || fail "the program ended before the message was closed"
    close_message "$box"
    wait_end 5
    [ "$status" -eq 0 ] || fail "the program ended with status $status"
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
    sleep 0.3 # a program that ends by itself would be gone by now
    kill -0 "$velmora" 2>/dev/null || fail "the program ended before the message was closed"
    close_message "$box"
    wait_end 5
    [ "$status" -eq 0 ] || fail "the program ended with status $status"
    grep -q 'message "' "$trace" || fail "the message is not in the trace"
    # The engine's own sound settings are set at every start, and the empty chooser is listed;
    # nothing else is asked.
    grep -Evq '^[0-9]+ (message "|call SetSpeechAloud |call SetSoundEffects |chooser$)' "$trace" &&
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
    open_owl_menu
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
    session_of_owl "$left" "$top" wait_started

    set_position 5000 5000
    session_of_owl "$owl_x" "$owl_y" wait_started

    set_position -300 -50
    session_of_owl 0 0 wait_started
}

# settings_from_owl: once start-up has put the settings window away and the owl stands at its
# default place, a double click on the owl shows the window again.
settings_from_owl() {
    wait_trace '^[0-9]+ window away$'
    owl_on_screen "$owl_x" "$owl_y"
    xdo mousemove --sync $((owl_x + 64)) $((owl_y + 80)) click --repeat 2 --delay 80 1
    wait_trace '^[0-9]+ window shown$'
}

# Switching to a second character and back: each switch sends the current one away, unloads
# it, loads the other and brings it.
journey_switch() {
    start_program
    wait_trace '^[0-9]+ state started$'
    quit_program
    second_character Hoss
    start_program # the owl stays the current character
    settings_from_owl
    choose_character Up
    # The switch ends once the window takes input again.
    wait_trace '^[0-9]+ state running$' 15
    # Hoss has no description file: a plain Show brings it with its own appearance.
    trace_order 'state switching$' 'state departing$' 'call Play "Hide" -> #' \
        'call Unload "Owl"$' 'call Load ".*/Hoss\.acs" -> #' 'call Show "" -> #' 'state running$'
    choose_character Down
    wait_count '^[0-9]+ state running$' 2 15
    trace_order 'state running$' 'state switching$' 'state departing$' 'call Unload "[Hh]oss"$' \
        'call Load ".*/Owl\.acs" -> #' 'call Show "fast" -> #' 'call Play "Show" -> #' \
        'state running$'
    owl_on_screen "$owl_x" "$owl_y"
}

# The tray icon: a left click shows the settings window, another hides it; a right click opens
# its menu of three items.
journey_tray() {
    start_program
    wait_trace '^[0-9]+ state started$'
    wait_mapped "Velmora 2.0" no 5
    click_tray 1
    wait_mapped "Velmora 2.0" yes 5
    click_tray 1
    wait_mapped "Velmora 2.0" no 5
    local height
    open_tray_menu
    height=$(xdo getwindowgeometry "$tray_menu" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p')
    # Three items of one line each, not two and not four.
    [ "$height" -ge 54 ] && [ "$height" -le 96 ] || fail "the tray menu is $height pixels high"
    close_menu "$tray_menu"
    quit_from_tray
}

# Settings persist: a greeting with the name, an idle period and start at login, entered in the
# settings window, are there after quitting from the tray and starting again; switched off,
# the autostart entry goes.
journey_settings_persist() {
    start_program
    show_settings_window
    click_in_settings 203 77
    xdo key ctrl+a type 7
    click_in_settings 120 240
    # Latin letters, and the placeholder from the editor's own menu: xdotool types letters
    # outside the keyboard map by remapping a key for each, which drops letters when busy.
    xdo type --delay 120 'Hello, '
    opened_window xdo click 3 >/dev/null || fail "the editor's menu did not open"
    xdo key Down Down Down Down Return
    xdo type --delay 120 '!'
    click_in_settings 23 176
    local autostart="$work/config/autostart/velmora.desktop"
    for _ in $(seq 120); do [ -f "$autostart" ] && break; sleep 0.1; done
    [ -f "$autostart" ] || fail "no autostart entry after start at login was switched on"
    quit_from_tray

    start_program
    wait_trace '^[0-9]+ call Speak "Hello, Сова!" -> #[0-9]+$' 5
    grep -q '^"Без-простоя"=dword:00000007$' "$settings" || fail "the idle period was not kept"
    [ -f "$autostart" ] || fail "the autostart entry is gone"
    wait_trace '^[0-9]+ state started$'
    wait_mapped "Velmora 2.0" no 5
    show_settings_window
    click_in_settings 23 176
    for _ in $(seq 120); do [ -f "$autostart" ] || break; sleep 0.1; done
    [ -f "$autostart" ] && fail "the autostart entry stays after start at login was switched off"
    quit_from_tray
}

# ink_width PICTURE X Y W H: how wide the dark pixels (the text) in that box of PICTURE
# reach, from the leftmost to the rightmost; 0 when there are none.
ink_width() {
    local box
    box=$(convert "$1" -crop "$4x$5+$2+$3" +repage -colorspace gray -threshold 50% \
        -format '%@' info: 2>/dev/null)
    case $box in
    [1-9]*x*) echo "${box%%x*}" ;;
    *) echo 0 ;;
    esac
}

# window_picture NAME FILE: a picture of the shown window of that exact name.
window_picture() {
    local window
    window=$(xdo search --onlyvisible --name "^$1\$" | head -n 1)
    [ -n "$window" ] || fail "the window '$1' is not shown"
    import -display "$display" -window "$window" "$2" 2>/dev/null || fail "no picture of '$1'"
}

# The widths of the names' texts where the settings window shows them (boxes inside the
# chooser without its arrow, the rename button and the dismiss button, from the window's
# layout): $chooser_ink $rename_ink $dismiss_ink.
settings_inks() {
    window_picture "Velmora 2.0" "$work/settings.png"
    chooser_ink=$(ink_width "$work/settings.png" 139 31 72 16)
    rename_ink=$(ink_width "$work/settings.png" 20 107 233 17)
    dismiss_ink=$(ink_width "$work/settings.png" 12 276 249 25)
}

# The width of the text of the tray menu's last item, "Прогнать …": $tray_ink. The item is
# found as the keyboard highlights it, its text measured where it is not highlighted.
tray_ink() {
    open_tray_menu
    sleep 0.3 # the menu has painted itself
    import -display "$display" -window "$tray_menu" "$work/menu-plain.png" 2>/dev/null ||
        fail "no picture of the tray menu"
    xdo key Up
    local band=""
    for _ in $(seq 160); do
        band=$(highlighted "$tray_menu")
        [ -n "$band" ] && break
        sleep 0.05
    done
    [ -n "$band" ] || fail "Up highlighted nothing in the tray menu"
    local y=${band% *} h=${band#* } w
    w=$(identify -format '%w' "$work/menu-plain.png")
    # Inside the menu's frame, and inside the item's highlight.
    tray_ink=$(ink_width "$work/menu-plain.png" 3 $((y + 2)) $((w - 6)) $((h - 4)))
    close_menu "$tray_menu"
}

# within DELTA LOW HIGH WHAT: fails unless LOW <= DELTA <= HIGH.
within() {
    [ "$1" -ge "$2" ] && [ "$1" -le "$3" ] ||
        fail "$4 grew by $1 pixels, not $2 to $3: the new name does not show there"
}

# Renaming: the dialog takes both names, the character answers with one of its two remarks,
# and the names are kept. The chooser, both buttons and the tray menu's last item show the
# new names: with no OCR here, each of these texts is measured on the screen before and after
# and must grow by about as much as the typed names are wider than the old ones in the
# dialog's own fields (other fonts: within 60 to 140 %); a text left as it was does not grow.
journey_rename() {
    start_program
    show_settings_window
    settings_inks
    local chooser_before=$chooser_ink rename_before=$rename_ink dismiss_before=$dismiss_ink
    tray_ink
    local tray_before=$tray_ink
    click_in_settings 135 117
    wait_mapped "Переименование" yes 5
    local dialog
    dialog=$(xdo search --onlyvisible --name '^Переименование$' | head -n 1)
    xdo windowfocus --sync "$dialog"
    # The names are measured with the text cursor on the rename button, out of the fields.
    xdo key --delay 100 Tab Tab
    sleep 0.3 # the dialog has drawn what the keys did
    window_picture "Переименование" "$work/dialog.png"
    local old_nominative old_accusative
    old_nominative=$(ink_width "$work/dialog.png" 11 27 171 15)
    old_accusative=$(ink_width "$work/dialog.png" 11 75 171 15)
    xdo key --delay 100 shift+Tab shift+Tab
    # Latin letters: xdotool types letters outside the keyboard map by remapping a key for each,
    # which drops letters on a busy machine.
    xdo key ctrl+a
    xdo type --delay 120 'Wilhelm'
    xdo key Tab ctrl+a
    xdo type --delay 120 'Wilhelma'
    xdo key Tab
    sleep 0.3 # the dialog has drawn what the keys did
    window_picture "Переименование" "$work/dialog.png"
    local grown_nominative grown_accusative
    grown_nominative=$(($(ink_width "$work/dialog.png" 11 27 171 15) - old_nominative))
    grown_accusative=$(($(ink_width "$work/dialog.png" 11 75 171 15) - old_accusative))
    [ $grown_accusative -ge 12 ] && [ $grown_nominative -ge 12 ] ||
        fail "the typed names are not wider than the old ones ($grown_nominative, $grown_accusative)"
    xdo key Return
    wait_mapped "Переименование" no 5
    wait_trace '^[0-9]+ call Speak "(Я тоже хочу тебя переименовать!|А почему Wilhelm\?)" -> #' 5
    grep -q '^"Имя-в-именительном"="Wilhelm"$' "$settings" || fail "the new name was not kept"
    grep -q '^"Имя-в-винительном"="Wilhelma"$' "$settings" || fail "the new name was not kept"

    wait_opaque "$window" # the settings window has brightened, its texts drawn anew
    settings_inks
    tray_ink
    # The window's fonts are not the dialog's: the growths agree within a font's difference.
    local low_n=$((grown_nominative * 6 / 10)) high_n=$((grown_nominative * 14 / 10))
    local low_a=$((grown_accusative * 6 / 10)) high_a=$((grown_accusative * 14 / 10))
    within $((chooser_ink - chooser_before)) $low_n $high_n "the chooser"
    within $((rename_ink - rename_before)) $low_a $high_a "the rename button"
    within $((dismiss_ink - dismiss_before)) $low_a $high_a "the dismiss button"
    within $((tray_ink - tray_before)) $low_a $high_a "the tray menu's last item"
    quit_from_tray
}

# A character whose file vanishes while the program runs leaves the chooser at once, without a
# message and without disturbing the owl; the choice above the owl is then the other character.
journey_vanished_character() {
    start_program
    wait_trace '^[0-9]+ state started$'
    quit_program
    second_character Hoss
    second_character Otacon
    # Names that the chooser lists before the owl's (Сова) in this order in any locale.
    printf 'Бизон|Бизона\n' >"$app/Hoss.txt"
    printf 'Ворон|Ворона\n' >"$app/Otacon.txt"
    start_program # the owl stays the current character, listed after the other two
    wait_trace '^[0-9]+ state started$'
    rm "$app/Otacon.acs"
    wait_trace '^[0-9]+ chooser "Бизон" "Сова"$' 10
    settings_from_owl
    choose_character Up
    wait_trace '^[0-9]+ state running$' 15
    trace_order 'state switching$' 'call Unload "Owl"$' 'call Load ".*/Hoss\.acs" -> #' \
        'state running$'
    run_trace | grep -Eq 'call Load ".*Otacon\.acs"' && fail "the vanished file was loaded"
    [ -z "$(message_box 2)" ] || fail "a message shows"
}

# panel_width: how wide the panel is now (two pixels when it holds no icon).
panel_width() {
    xdo search --name '^panel$' getwindowgeometry 2>/dev/null |
        sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p' | head -n 1
}

# The panel ends and starts again: the icon leaves the panel that ended, the program goes on,
# and the icon comes back into the new panel by itself, where it takes a click.
journey_panel_restart() {
    start_program
    wait_trace '^[0-9]+ state started$'
    [ "$(panel_width)" -ge 16 ] || fail "no tray icon in the panel"
    wait_docked
    kill "$panel"
    wait "$panel" 2>/dev/null
    for _ in $(seq 200); do
        tray_icon_docked "Velmora" || break
        sleep 0.1
    done
    tray_icon_docked "Velmora" && fail "the tray icon stayed docked in a panel that ended"
    kill -0 "$velmora" 2>/dev/null || fail "the program ended with the panel"
    start_panel
    wait_docked
    for _ in $(seq 200); do
        [ "$(panel_width)" -ge 16 ] && break
        sleep 0.1
    done
    [ "$(panel_width)" -ge 16 ] || fail "the tray icon did not come back into the new panel"
    click_tray 1
    wait_mapped "Velmora 2.0" yes 5
}
