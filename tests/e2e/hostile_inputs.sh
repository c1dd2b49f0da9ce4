#!/usr/bin/env bash
# One hostile input per run, met by the real program on a private X server with a panel:
# damaged character files, odd file names, many characters, huge, garbage and unreadable
# description files, hostile names, and settings files that are damaged, a folder or read-only.
# Each row ends in a message naming the file and its problem (read from the program's trace,
# VELMORA_TRACE, and seen on screen) or in what the program does for that input, and the
# settings it had are still there.
#
#   hostile_inputs.sh PROGRAM TOOL OUTPUT ROW
#
# PROGRAM is the built program (its folder holds Owl.acs, Owl.txt and Help.htm), TOOL is
# velmora-acs, OUTPUT the folder for the row's generated files (kept when the row fails).
# Exit 77 (skipped) when the X tools are missing.
set -u

program=$1
tool=$2
output=$3
row=$4
folder=$(dirname "$program")
here=$(cd "$(dirname "$0")" && pwd)
width=1024
height=768

skip() {
    echo "SKIP: $*"
    exit 77
}
fail() {
    keep=yes
    echo "FAIL ($row): $*"
    [ -n "$display" ] && import -display "$display" -window root "$work/last-screen.png" 2>/dev/null
    [ -f "$work/trace.txt" ] && { echo "--- trace"; cut -c1-400 "$work/trace.txt"; }
    [ -f "$work/program.log" ] && { echo "--- program output"; tail -n 40 "$work/program.log"; }
    echo "the row's files are kept in $work"
    exit 1
}

for p in Xvfb xdpyinfo xwininfo xdotool import convert compare trayer python3 cmp; do
    command -v "$p" >/dev/null 2>&1 || skip "$p is not installed"
done
[ -f "$folder/Owl.acs" ] || fail "the bundled character is not next to the program"
# The system's own interpreter where there is one: a version manager's shim takes seconds.
python=$(PATH=/usr/bin:/bin command -v python3 || command -v python3)

# Rows that need a user whom file permissions bind: root reads and writes everything.
unprivileged=no
case $row in unreadable_description | readonly_config) unprivileged=yes ;; esac
as_user=()
if [ $unprivileged = yes ] && [ "$(id -u)" -eq 0 ]; then
    if command -v setpriv >/dev/null 2>&1; then
        as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    elif command -v runuser >/dev/null 2>&1; then
        as_user=(runuser -u nobody --)
    else
        skip "no tool to run the program as an unprivileged user"
    fi
fi

work="$output/$row"
rm -rf "$work"
mkdir -p "$work"
# The unprivileged user must reach the row's folder; a build folder it cannot enter is left
# for a temporary one.
if [ ${#as_user[@]} -gt 0 ] && ! "${as_user[@]}" test -x "$work"; then
    work=$(mktemp -d)
    chmod 755 "$work"
fi
server=""
velmora=""
panel=""
display=""
keep=no
cleanup() {
    [ -n "$velmora" ] && kill -9 "$velmora" 2>/dev/null && wait "$velmora" 2>/dev/null
    [ -n "$panel" ] && kill "$panel" 2>/dev/null && wait "$panel" 2>/dev/null
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    # Whatever a row made unreadable or read-only must not stop its removal.
    chmod -R u+rwX "$work" 2>/dev/null
    if [ $keep = no ]; then rm -rf "$work"; else find "$work" -size +10M -delete; fi
}
trap cleanup EXIT

. "$here/xserver.sh"

# --- steps ---------------------------------------------------------------------------------

app="$work/app"
config="$work/config"
settings="$config/velmora/settings.reg"
trace="$work/trace.txt"

# The program folder with the built program's files, an empty home, and the row's inputs.
prepare() {
    mkdir -p "$app" "$work/home" "$config" "$work/data" "$work/runtime"
    chmod 700 "$work/runtime"
    # A hard link starts as fast as the original and finds its folder as a copy does.
    ln "$program" "$app/velmora" 2>/dev/null || cp "$program" "$app/"
    cp "$folder/velmora-audio.so" "$folder/velmora-speech.so" "$folder/Owl.acs" "$folder/Owl.txt" \
        "$folder/Help.htm" "$app/"
    "$python" "$here/hostile/make_fixtures.py" "$row" "$app" "$config" ||
        fail "the fixtures could not be made"
    : >"$trace"
    if [ ${#as_user[@]} -gt 0 ]; then
        # The user's own folders belong to the user; the program folder stays root's.
        chown -R nobody:nogroup "$work/home" "$config" "$work/data" "$work/runtime" "$trace"
    fi
    [ -e "$settings" ] && cp -a "$settings" "$work/settings.before"
    return 0
}

# A panel with a tray at the top right, as on a desktop; started again when it gives up.
start_panel() { start_tray_panel "${desktop_panel[@]}" || fail "the panel did not start"; }

start_program() {
    (exec "${as_user[@]}" env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY="$display" \
        HOME="$work/home" XDG_CONFIG_HOME="$config" XDG_DATA_HOME="$work/data" \
        XDG_RUNTIME_DIR="$work/runtime" LANG=C.UTF-8 VELMORA_TRACE="$trace" \
        "$app/velmora" </dev/null) >>"$work/program.log" 2>&1 &
    velmora=$!
}

# wait_trace REGEX [SECONDS]: waits until a trace line matches; fails when the program ends.
wait_trace() {
    for _ in $(seq $((${2:-10} * 10))); do
        grep -Eq -- "$1" "$trace" && return 0
        kill -0 "$velmora" 2>/dev/null || fail "the program ended (no trace line '$1')"
        sleep 0.1
    done
    fail "no trace line matches '$1'"
}

# The messages the program showed, one a line, as the trace quotes them.
messages() { sed -n 's/^[0-9]* message "\(.*\)"$/\1/p' "$trace"; }

# quoted TEXT: TEXT as the trace writes it inside its quotes.
quoted() {
    local text=$1
    text=${text//\\/\\\\}
    text=${text//\"/\\\"}
    printf '%s' "${text//$'\n'/\\n}"
}

# expect_message TEXT [SECONDS]: the program showed exactly this message (and no other one).
expect_message() {
    local want
    want=$(quoted "$1")
    for _ in $(seq $((${2:-10} * 10))); do
        [ -n "$(messages)" ] && break
        sleep 0.1
    done
    [ "$(messages)" = "$want" ] ||
        fail "expected the one message \"$want\", the program showed: $(messages | head -c 600)"
}

# expect_message_like REGEX: the program showed one message, and it matches.
expect_message_like() {
    for _ in $(seq 100); do
        [ -n "$(messages)" ] && break
        sleep 0.1
    done
    [ "$(messages | wc -l)" -eq 1 ] && messages | grep -Eq -- "$1" ||
        fail "expected one message matching '$1', the program showed: $(messages | head -c 600)"
}

# pattern TEXT: TEXT as the trace writes it, as an extended regular expression that matches
# just that.
pattern() { quoted "$1" | sed 's/[][\.*^$+?(){}|]/\\&/g'; }


# The program's message box on screen, closed with its OK button. Boxes have the settings
# window's title, but not its height.
close_message_box() {
    local box
    box=$(message_box)
    [ -n "$box" ] || fail "no message box on screen"
    close_message "$box"
}

# owl_at X Y: the owl's rest pose is on screen, pixel-exact, with its top left at X,Y.
owl_at() {
    wait_for_owl "$tool" "$folder/Owl.acs" "$1" "$2"
}

# The owl came and is at rest: started, loaded from the program folder, and speaking TEXT
# (when given).
owl_came() {
    wait_trace '^[0-9]+ state started$'
    grep -Eq "^[0-9]+ call Load \"$(pattern "$app")/Owl\.acs\" -> #" "$trace" ||
        fail "the owl was not loaded"
    [ $# -eq 0 ] && return 0
    local line
    line="call Speak \"$(quoted "$1")\" -> #"
    for _ in $(seq 200); do
        grep -qF -- "$line" "$trace" && return 0
        sleep 0.1
    done
    fail "the owl did not say: $(echo "$1" | cut -c1-200)"
}

# placed_at X Y: the owl was put at X,Y (as the trace tells; owl_at looks at the screen).
placed_at() {
    grep -Eq "^[0-9]+ call SetLeft $1$" "$trace" && grep -Eq "^[0-9]+ call SetTop $2$" "$trace" ||
        fail "the owl was not put at $1,$2"
}

# drag_owl X Y DX DY: drags the owl from X,Y by DX,DY pixels and waits for the drag's end.
drag_owl() {
    local count
    count=$(grep -c 'event DragComplete' "$trace")
    xdo mousemove --sync 1 1
    xdo mousemove --sync $(($1 + 64)) $(($2 + 80)) mousedown 1
    for step in 1 2 3; do
        xdo mousemove --sync $(($1 + 64 + step * $3 / 3)) $(($2 + 80 + step * $4 / 3))
    done
    xdo mouseup 1
    for _ in $(seq 200); do
        [ "$(grep -c 'event DragComplete' "$trace")" -gt "$count" ] && return 0
        sleep 0.1
    done
    fail "the owl was not dragged"
}

quit_program() {
    end_by_sigterm "$velmora"
    velmora=""
}

# The settings file is byte for byte what it was before the run.
settings_kept() {
    cmp -s "$work/settings.before" "$settings" || {
        diff <(cut -c1-200 "$work/settings.before") <(cut -c1-200 "$settings") | head -n 20
        fail "the settings file changed"
    }
}

# The widest window of the program now shown, in pixels.
widest_window() {
    local widest=0 w
    for id in $(xdo search --onlyvisible --class velmora 2>/dev/null); do
        w=$(xdo getwindowgeometry "$id" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
        [ -n "$w" ] && [ "$w" -gt "$widest" ] && widest=$w
    done
    echo "$widest"
}

# fixture EXPRESSION: a value of the fixture generator (make_fixtures.py), printed.
fixture() {
    "$python" -B -c 'import sys; sys.path.insert(0, sys.argv[1]); import make_fixtures as m
print(eval(sys.argv[2], vars(m)), end="")' "$here/hostile" "$1"
}

# --- rows ----------------------------------------------------------------------------------

# load_failure_text FILE: the message for a character file that cannot be loaded, up to its
# problem; load_failure FILE: the same as a pattern.
load_failure_text() { echo -n "Не удалось загрузить персонажа из файла «$app/$1»: "; }
load_failure() { pattern "$(load_failure_text "$1")"; }

# technical_cause FILE REGEX: the trace has the English cause of FILE's refusal, kept from the
# user.
technical_cause() {
    grep -Eq "^[0-9]+ refused \"$(pattern "$app/$1").*$2" "$trace" ||
        fail "no technical cause for $1 in the trace"
}

row_truncated_character() {
    start_program
    # In Russian for the user; the format's own words go to the trace.
    expect_message_like "^$(load_failure Cut.acs)[^A-Za-z]+\.$"
    technical_cause Cut.acs "lies outside the file"
    close_message_box
    owl_came "Здравствуй, Сова!"
    owl_at 100 80
    quit_program
    settings_kept
}

row_flipped_character() {
    start_program
    expect_message_like "^$(load_failure Flipped.acs).+"
    owl_came "Здравствуй, Сова!"
    # The damaged owl plays its appearance to the end and is on screen.
    wait_trace '^[0-9]+ call Play "Show" -> #'
    local number
    number=$(grep -E 'call Play "Show" -> #' "$trace" | head -n 1 | sed 's/.*#//')
    wait_trace "^[0-9]+ end #$number (done|interrupted)$"
    xwininfo -display "$display" -root -tree | grep -F '"Owl"' >/dev/null ||
        fail "no window of the owl"
    close_message_box
    quit_program
    settings_kept
}

row_empty_character() {
    start_program
    expect_message_like "^$(load_failure Empty.acs).+"
    close_message_box
    owl_came "Здравствуй, Сова!"
    placed_at 100 80
    quit_program
    settings_kept
}

# 40 empty character files: one message that says how many and where, within the screen and
# closed with its button; the very same files are not told of at the next start.
row_many_empty_characters() {
    start_program
    expect_message "Не удалось использовать 40 файлов персонажей из папки «$app»."
    [ "$(grep -c '^[0-9]* refused ' "$trace")" -eq 40 ] || fail "not every file is in the trace"
    local box position size hidden_height=0
    box=$(message_box)
    [ -n "$box" ] || fail "no message box on screen"
    # Within the screen, also with its list of files shown (the button at its lower right).
    for details in hidden shown; do
        position=$(xdo getwindowgeometry "$box" | sed -n 's/.*Position: \([0-9]*,[0-9]*\).*/\1/p')
        size=$(xdo getwindowgeometry "$box" | sed -n 's/.*Geometry: \([0-9]*x[0-9]*\).*/\1/p')
        [ $((${position#*,} + ${size#*x})) -le $height ] &&
            [ $((${position%,*} + ${size%x*})) -le $width ] ||
            fail "the box ($size at $position, details $details) does not fit the screen"
        [ $details = shown ] && break
        hidden_height=${size#*x}
        xdo mousemove --sync 1 1
        xdo mousemove --sync --window "$box" $((${size%x*} - 50)) $((${size#*x} - 22)) click 1
        for _ in $(seq 50); do
            [ "$(xdo getwindowgeometry "$box" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p')" -gt "${size#*x}" ] && break
            sleep 0.1
        done
    done
    [ "${size#*x}" -gt "$hidden_height" ] || fail "the list of files did not show"
    # Its button takes the key that closes it.
    xdo key --window "$box" Escape
    for _ in $(seq 50); do
        xwininfo -display "$display" -id "$box" 2>/dev/null | grep -q IsViewable || break
        sleep 0.1
    done
    xwininfo -display "$display" -id "$box" 2>/dev/null | grep -q IsViewable &&
        fail "the message box did not close"
    owl_came "Здравствуй, Сова!"
    quit_program
    settings_kept
    : >"$trace"
    start_program
    owl_came "Здравствуй, Сова!"
    [ -z "$(messages)" ] || fail "the same files were told of again: $(messages)"
    quit_program
}

# A real character of 1000x600 pixels, placed for the first time: wholly on the screen, and the
# tray icon still takes a click.
row_large_character() {
    local lot=${VELMORA_SHARED_CHARACTERS:-}/real/Lot.acs
    [ -f "$lot" ] || skip "the real character Lot.acs is not in the shared characters folder"
    ln -s "$lot" "$app/Lot.acs"
    start_program
    wait_trace '^[0-9]+ event Shown$'
    local left top
    left=$(sed -n 's/^[0-9]* call SetLeft \(-*[0-9]*\)$/\1/p' "$trace" | head -n 1)
    top=$(sed -n 's/^[0-9]* call SetTop \(-*[0-9]*\)$/\1/p' "$trace" | head -n 1)
    [ -n "$left" ] && [ "$left" -ge 0 ] && [ $((left + 1000)) -le $width ] &&
        [ "$top" -ge 0 ] && [ $((top + 600)) -le $height ] ||
        fail "the character is not wholly on screen at $left,$top"
    wait_trace '^[0-9]+ state started$'
    for _ in $(seq 50); do
        xdo search --onlyvisible --name '^Velmora 2\.0$' >/dev/null 2>&1 || break
        sleep 0.1
    done
    show_settings_window
    [ -z "$(messages)" ] || fail "the program says: $(messages)"
    quit_program
}

row_text_as_character() {
    start_program
    expect_message_like "^$(load_failure Notes.acs).+"
    close_message_box
    owl_came "Здравствуй, Сова!"
    placed_at 100 80
    quit_program
    settings_kept
}

# A link to itself is no character file: it is passed over, or named in a message.
row_symlink_loop() {
    start_program
    owl_came "Здравствуй, Сова!"
    placed_at 100 80
    messages | grep -vF "«$app/x.acs»" | grep -q . && fail "a message that does not name x.acs"
    quit_program
    settings_kept
}

# Shows the settings window from the tray icon when it is hidden; $window is its id. Waits
# first until the window has gone to the tray after the start.
show_settings_window() {
    wait_trace '^[0-9]+ window away$'
    window=$(xdo search --onlyvisible --name '^Velmora 2\.0$' 2>/dev/null | head -n 1)
    if [ -z "$window" ]; then
        xdo mousemove --sync 1 1
        xdo mousemove --sync $((width - 12)) 12 click 1 # a click on the icon shows it
    fi
    for _ in $(seq 200); do
        window=$(xdo search --onlyvisible --name '^Velmora 2\.0$' 2>/dev/null | head -n 1)
        [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || fail "the settings window did not show"
    sleep 0.5 # it takes input once its fade has ended
}

# Chooses a character in the settings window's chooser with these keys (Home, End, Up, Down)
# from the current one.
choose_character() {
    show_settings_window
    # From elsewhere: xdotool waits long for a move to where the pointer already is.
    xdo mousemove --sync 1 1
    xdo mousemove --sync --window "$window" 181 39 click 1
    sleep 0.5
    xdo key --delay 20 "$@" Return
}

# switched_to REGEX: the character loaded from a file matching REGEX came after a switch.
switched_to() {
    local count
    count=$(grep -Ec '^[0-9]+ state running$' "$trace")
    for _ in $(seq 150); do
        [ "$(grep -Ec '^[0-9]+ state running$' "$trace")" -gt "$count" ] && break
        sleep 0.1
    done
    tail -n 12 "$trace" | grep -Eq "^[0-9]+ call Load \"$(pattern "$app")/$1\" -> #" ||
        fail "no switch to a file matching $1"
}

# A name that is not UTF-8 beside the owl (Latin-1, as an old archive leaves it): the program
# cannot open it by name and says so, naming it with its foreign bytes shown as U+FFFD; the
# owl comes as always.
row_invalid_utf8_name() {
    start_program
    expect_message "$(load_failure_text "Ch�ri �.acs")в имени файла есть байты не в кодировке UTF-8, переименуйте его."
    close_message_box
    owl_came "Здравствуй, Сова!"
    placed_at 100 80
    quit_program
    settings_kept
}

# 200 characters besides the owl: the program starts and its chooser lists them in order
# (owl-000 to owl-199, then Owl.acs, the current one); the first and the 200th load.
row_many_characters() {
    start_program
    owl_came "Здравствуй, Сова!"
    choose_character Home
    switched_to 'owl-000\.acs'
    sleep 0.5
    choose_character End Up
    switched_to 'owl-199\.acs'
    [ -z "$(messages)" ] || fail "the program says: $(messages)"
    quit_program
    settings_kept # all 201 are the same character
}

# A description that exists but cannot be read: its message, and no advice to create it.
owl_came_without_advice() {
    owl_came
    grep -qF 'Рекомендую создать' "$trace" && fail "the owl advised creating a file that exists"
    return 0
}

row_huge_description() {
    start_program
    expect_message "Не удалось прочитать файл «$app/Owl.txt»: файл больше 16 МиБ."
    owl_came_without_advice
    close_message_box
    quit_program
    settings_kept
}

# Binary garbage where the description should be: its lines that are not text are left out
# with one message naming the file, the first of them and its byte; the few that are text are
# used (as commands), so the owl greets with its stored names.
row_garbage_description() {
    start_program
    expect_message "В файле «$app/Owl.txt» пропущены строки, которые не текст (первая из них \
— строка 1, байт 0x00)."
    owl_came 'Здравствуй, Сова!'
    close_message_box
    quit_program
    settings_kept
}

row_unreadable_description() {
    start_program
    expect_message "Не удалось прочитать файл «$app/Owl.txt»: нет доступа."
    owl_came_without_advice
    close_message_box
    quit_program
    settings_kept
}

# Names with "/", "\\", both placeholders and 10,000 letters: kept as they are, put into the
# greeting in two steps ("%ИМЯ-И%", then "%ИМЯ-В%" in that result) with nothing expanded again,
# and no window grows wider than the screen.
hostile_names_shown() {
    owl_came "$(fixture "substituted('Здравствуй, %ИМЯ-И%!', HOSTILE_NOMINATIVE, \
HOSTILE_ACCUSATIVE)")"
    placed_at "$1" "$2"
    # The settings window, the character's menu and the tray's menu.
    show_settings_window
    [ "$(widest_window)" -le $width ] || fail "a window is $(widest_window) pixels wide"
    xdo mousemove --sync 1 1
    xdo mousemove --sync $(($1 + 64)) $(($2 + 80)) click 3
    wait_trace '^[0-9]+ event MenuShown '
    sleep 0.3
    [ "$(widest_window)" -le $width ] || fail "the owl's menu is $(widest_window) pixels wide"
    # Its captions that carry the names are shortened with an ellipsis.
    local menu
    menu=$(grep -E '^[0-9]+ event MenuShown ' "$trace" | tail -n 1)
    [ ${#menu} -lt 1000 ] && [[ $menu == *…* ]] || fail "the menu shows: ${menu:0:300}"
    xdo key Escape
    local before after
    before=$(xdo search --onlyvisible --class velmora | sort)
    xdo mousemove --sync 1 1
    xdo mousemove --sync $((width - 12)) 12 click 3
    sleep 0.5
    after=$(xdo search --onlyvisible --class velmora | sort)
    [ -n "$(comm -13 <(echo "$before") <(echo "$after"))" ] || fail "the tray's menu did not open"
    [ "$(widest_window)" -le $width ] || fail "the tray's menu is $(widest_window) pixels wide"
    xdo key Escape
}

row_names_in_description() {
    start_program
    hostile_names_shown 824 568
    for line in "$(fixture "'\"Имя-в-именительном\"=' + settings_quoted(HOSTILE_NOMINATIVE)")" \
        "$(fixture "'\"Имя-в-винительном\"=' + settings_quoted(HOSTILE_ACCUSATIVE)")"; do
        grep -qxF -- "$line" "$settings" || fail "a name was not stored as it was"
    done
    quit_program
}

row_names_in_settings() {
    start_program
    hostile_names_shown 100 80
    quit_program
    settings_kept
}

# Wrong types, values out of range and lines that are no settings: the readable values are used,
# the file as it was is kept as settings.reg.damaged before the first rewrite, and the owl
# comes.
row_garbage_settings() {
    start_program
    expect_message "В файле настроек «$settings» есть строки, которые программа не может \
прочитать (первая из них — строка 4). Прежде чем сохранить настройки, программа скопировала \
файл в «$settings.damaged»."
    owl_came "Здравствуй, Сова!" # "Филин" alone is half a pair: both come from the description
    owl_at 824 568                # no usable position
    close_message_box
    quit_program
    cmp -s "$work/settings.before" "$settings.damaged" ||
        fail "the damaged file was not kept as settings.reg.damaged"
    grep -qxF '"Текст-приветствия"="Здравствуй, %ИМЯ-И%!"' "$settings" || fail "the greeting is lost"
    grep -qxF '"Имя-в-винительном"="Сову"' "$settings" || fail "the names were not stored"
    grep -qF 'это не строка' "$settings" && fail "unreadable lines were written back"
    return 0
}

# A folder where the settings file should be: said once, also when the owl is dragged; the
# folder and what it holds stay.
row_settings_directory() {
    start_program
    expect_message "Не удалось сохранить настройки в файл «$settings»: на его месте папка."
    owl_came
    placed_at 824 568
    close_message_box
    drag_owl 824 568 -150 -99
    sleep 0.5
    [ "$(messages | wc -l)" -eq 1 ] || fail "the message came again: $(messages)"
    quit_program
    [ -d "$settings" ] && [ "$(ls -A "$settings")" = keep.txt ] &&
        [ "$(cat "$settings/keep.txt")" = "не трогать" ] || fail "the folder was changed"
}

# A configuration folder the user cannot write: the owl comes as stored; the first change
# that must be saved (a drag) is said to fail once, with the reason in Russian, the second is
# not said again, and the file stays as it was.
row_readonly_config() {
    chmod 555 "$config/velmora"
    start_program
    owl_came "Здравствуй, Сова!"
    placed_at 100 80
    drag_owl 100 80 150 99
    expect_message "Не удалось сохранить настройки в файл «$settings»: нет доступа."
    close_message_box
    drag_owl 250 179 150 99
    sleep 0.5
    [ "$(messages | wc -l)" -eq 1 ] || fail "the message came again: $(messages)"
    quit_program
    settings_kept
    [ "$(ls -A "$config/velmora")" = settings.reg ] || fail "files were left in the folder"
}

# No private folder for the single-instance lock (the runtime folder open to all users, a file
# where the fallback folder goes): the program says where and why, and ends with an error
# status once the message is closed, without showing the owl.
row_no_lock_folder() {
    chmod 1777 "$work/runtime"
    mkdir -p "$work/home/.cache"
    echo "не папка" >"$work/home/.cache/velmora"
    start_program
    expect_message "Программа не запущена: не удалось создать папку «$work/home/.cache/velmora» \
для файла блокировки (такой файл уже есть)."
    grep -q ' call Load ' "$trace" && fail "the owl was loaded"
    close_message_box
    local status=0
    wait "$velmora" || status=$?
    velmora=""
    [ $status -eq 1 ] || fail "the program ended with status $status, not 1"
    settings_kept
}

prepare
start_xvfb ${width}x${height}
start_panel
"row_$row"
messages | cut -c1-300 | sed 's/^/message: /'
echo "PASS: $row"
exit 0
