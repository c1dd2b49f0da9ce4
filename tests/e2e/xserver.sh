# The helper library of the end-to-end tests, sourced by every script (it sources program.sh,
# the steps of a run of the real program): a run's session and its failure report, a private X
# server, comparing an area of the screen with a composed frame, panels, window managers and
# message boxes.
#
# A script may set $test_name (how the report names the run, also the name of the files it
# keeps) and $output (a folder where a failing run leaves its last screenshot and trace).

# skip REASON: the test cannot run here (exit 77, which CTest reports as skipped).
skip() {
    echo "SKIP: $*"
    exit 77
}

# require COMMAND...: skips the test unless every command is installed.
require() {
    local command
    for command in "$@"; do
        command -v "$command" >/dev/null 2>&1 || skip "$command is not installed"
    done
}

# fail REASON: the test failed: says why, then what there is to see of the run (the program's
# windows, its trace, the output of everything it started), and ends the script.
fail() {
    echo "FAIL${test_name:+ ($test_name)}: $*"
    failed=yes
    report_failure
    exit 1
}

# report_failure: the last screenshot and the trace, kept in $output when it is set, and
# printed with every log of the run ($work/*.log, the window watcher's left out).
report_failure() {
    [ -n "${work:-}" ] && [ -d "$work" ] || return 0
    if [ -n "${velmora:-}" ] && ! kill -0 "$velmora" 2>/dev/null; then
        wait "$velmora"
        echo "--- the program had ended, status $?"
        velmora=""
    fi
    if [ -n "${display:-}" ]; then
        import -display "$display" -window root "$work/last-screen.png" 2>/dev/null ||
            { [ -f "$work/screen.png" ] && cp "$work/screen.png" "$work/last-screen.png"; }
        echo "--- windows"
        describe_windows
    fi
    if [ -n "${output:-}" ]; then
        local name=${test_name:-run}
        name=${name// /_}
        mkdir -p "$output"
        [ -f "$work/last-screen.png" ] && cp "$work/last-screen.png" "$output/$name.png"
        [ -f "$work/trace.txt" ] && cp "$work/trace.txt" "$output/$name.trace.txt"
        echo "screenshot and trace kept in $output"
    fi
    [ -s "$work/trace.txt" ] && { echo "--- trace"; cut -c1-400 "$work/trace.txt"; }
    local log
    for log in "$work"/*.log; do
        [ -s "$log" ] && [ "${log##*/}" != mapping.log ] || continue
        echo "--- ${log##*/}"
        tail -n 60 "$log" | cut -c1-400
    done
    if [ "${keep_work:-no}" = yes ]; then echo "the run's files are kept in $work"; fi
}

# begin_session [FOLDER]: the run's files in $work (a temporary folder, or FOLDER emptied,
# which a failing run leaves in place) and nothing started yet; on exit the program, the
# helpers (panel, window manager, servers) and the X server are stopped and $work is removed.
begin_session() {
    if [ $# -gt 0 ]; then
        work=$1
        keep_work=yes
        rm -rf "$work"
        mkdir -p "$work"
    else
        work=$(mktemp -d)
        keep_work=no
    fi
    failed=no
    server=""
    velmora=""
    helpers=()
    display=""
    run_as=()
    trap end_session EXIT
}
end_session() {
    [ -n "$velmora" ] && kill -9 "$velmora" 2>/dev/null && wait "$velmora" 2>/dev/null
    # Last started first: a client before the server it uses.
    local ids=("${!helpers[@]}") i
    for ((i = ${#ids[@]} - 1; i >= 0; i--)); do stop_process "${helpers[ids[i]]}"; done
    [ -n "$server" ] && stop_process "$server"
    # Whatever a run made unreadable or read-only must not stop its removal.
    chmod -R u+rwX "$work" 2>/dev/null
    if [ "$keep_work" = yes ] && [ "$failed" = yes ]; then
        find "$work" -size +10M -delete
    else
        rm -rf "$work"
    fi
}

# stop_process PID: ends a process the run started (SIGTERM) and reaps it; one that is still
# there after 5 s is killed, and said so. A bare `kill; wait` would wait without end for a
# helper stuck at its exit, and the test would end only at its time limit, after passing.
stop_process() {
    kill "$1" 2>/dev/null || return 0
    for _ in $(seq 50); do
        kill -0 "$1" 2>/dev/null || break
        # kill -0 still reaches a process that has ended until it is reaped: its state tells.
        [ "$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null)" = Z ] && break
        sleep 0.1
    done
    if kill -0 "$1" 2>/dev/null && [ "$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null)" != Z ]; then
        echo "note: $(cat "/proc/$1/comm" 2>/dev/null) ($1) did not end after SIGTERM; killed"
        kill -9 "$1" 2>/dev/null
    fi
    wait "$1" 2>/dev/null
    return 0
}

# start_xvfb WIDTHxHEIGHT [XVFB OPTIONS...]: starts Xvfb on a display number it finds free
# itself (no race with other servers starting at the same time); sets $display and $server.
# Skips the test when no server can be had. The server never resets: by default it resets when
# its last client leaves (the xdpyinfo that checks it here), and a client that connects during
# the reset is refused ("could not connect to display").
start_xvfb() {
    local size=$1
    shift
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset "$@" 3>"$work/display" \
        </dev/null \
        >"$work/xvfb.log" 2>&1 &
    server=$!
    display=""
    for _ in $(seq 100); do
        if [ -s "$work/display" ]; then
            display=":$(head -n 1 "$work/display")"
            xdpyinfo -display "$display" >/dev/null 2>&1 && return 0
        fi
        kill -0 "$server" 2>/dev/null || break
        sleep 0.1
    done
    skip "Xvfb did not start: $(tail -n 3 "$work/xvfb.log" | tr '\n' ' ')"
}

# prepare_reference REFERENCE.png: the reference's opaque pixels on black ($work/expected.png)
# and its mask ($work/mask.png); everything else is left out of comparisons.
prepare_reference() {
    convert "$1" -alpha extract -threshold 99% "$work/mask.png"
    convert "$1" "$work/mask.png" -alpha off -compose CopyOpacity -composite \
        -background black -alpha remove "$work/expected.png"
    reference_size=$(convert "$1" -format "%wx%h" info:)
}

# differing_pixels X Y: takes a screenshot ($work/screen.png) and prints how many of the
# reference's opaque pixels differ at X,Y (empty when no screenshot could be taken).
differing_pixels() {
    import -display "$display" -window root "$work/screen.png" 2>/dev/null || return 0
    convert "$work/screen.png" -crop "$reference_size+$1+$2" +repage "$work/mask.png" -alpha off \
        -compose CopyOpacity -composite -background black -alpha remove "$work/actual.png"
    compare -metric AE "$work/actual.png" "$work/expected.png" null: 2>&1
}

# start_tray_panel [TRAYER OPTIONS]: starts a panel with a tray (trayer) on $display, by default
# 100 pixels wide at the bottom right; sets $panel. Waits until its window shows; a trayer that
# gives up at start is started again. Returns 1 when none comes up.
start_tray_panel() {
    local options=("$@") attempt
    [ $# -gt 0 ] || options=(--edge bottom --align right --widthtype pixel --width 100 --height 24
                             --SetDockType true)
    for attempt in 1 2 3; do
        DISPLAY="$display" trayer "${options[@]}" >>"$work/panel.log" 2>&1 </dev/null &
        panel=$!
        for _ in $(seq 100); do
            xwininfo -display "$display" -root -tree 2>/dev/null | grep -q '"panel"' && return 0
            kill -0 "$panel" 2>/dev/null || break # it gave up: start it again
            sleep 0.1
        done
    done
    return 1
}

# A panel at the top right as on a desktop, as wide as its icons.
desktop_panel=(--edge top --align right --widthtype request --height 24 --SetDockType true
               --transparent false)

# xdo ARGS: xdotool on $display.
xdo() { DISPLAY="$display" xdotool "$@"; }

# message_box [SECONDS]: the program's message box, once it shows; empty when none shows
# within SECONDS (default 20; a check that none shows names a shorter time). It has the
# settings window's title, but not its height.
message_box() {
    local height
    for _ in $(seq $((${1:-20} * 10))); do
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
    for _ in $(seq 120); do
        xwininfo -display "$display" -id "$1" 2>/dev/null | grep -q "IsViewable" || return 0
        sleep 0.1
    done
    fail "the message box did not close"
}

# start_window_manager [COMMAND...]: starts a window manager (by default openbox) on $display;
# sets $wm. Waits until it has taken the screen (its check window exists); one that ends at
# start is started again. Returns 1, with its log in $work/wm.log, when none comes up within
# three tries.
start_window_manager() {
    local attempt check command=("$@")
    [ $# -gt 0 ] || command=(openbox --sm-disable)
    for attempt in 1 2 3; do
        DISPLAY="$display" "${command[@]}" >>"$work/wm.log" 2>&1 </dev/null &
        wm=$!
        for _ in $(seq 200); do
            check=$(xprop -display "$display" -root _NET_SUPPORTING_WM_CHECK 2>/dev/null |
                    sed -n 's/.*window id # *//p')
            [ -n "$check" ] && xwininfo -display "$display" -id "$check" >/dev/null 2>&1 &&
                return 0
            kill -0 "$wm" 2>/dev/null || break
            sleep 0.1
        done
        stop_process "$wm"
    done
    wm=""
    return 1
}

# describe_windows: the top-level windows of the program (and of velmora-acs) with their
# WM_STATE, for a failure's report.
describe_windows() {
    local id line
    xwininfo -display "$display" -root -tree 2>/dev/null | grep -F '("velmora' |
        while read -r id line; do
            echo "  $id ${line%%)*}) state '$(wm_state "$id")'"
        done
}

# watch_mapping: from now on notes every top-level window that is mapped or unmapped
# ($work/mapping.log), so that a window shown only briefly is not missed by polling. Returns
# once the watcher is listening (it has seen a property that this sets on the root window).
watch_mapping() {
    stdbuf -oL xev -display "$display" -root -event substructure -event property \
        >"$work/mapping.log" 2>&1 </dev/null &
    helpers+=("$!")
    for _ in $(seq 100); do
        xprop -display "$display" -root -f _VELMORA_WATCH 8s -set _VELMORA_WATCH ready
        grep -q "_VELMORA_WATCH" "$work/mapping.log" && return 0
        sleep 0.1
    done
    fail "the window watcher (xev) did not start"
}

# mapping_of NAME: "Map" or "Unmap", one a line in their order, for each time the window of
# that exact name was mapped or unmapped since watch_mapping.
mapping_of() {
    local id
    id=$(xwininfo -display "$display" -root -tree 2>/dev/null | grep -F "\"$1\": (" |
         awk '{ print $1 }' | head -n 1)
    [ -n "$id" ] || return 0
    # xev names the window on the line after the event's own. A client that withdraws its
    # window also sends an unmap of its own (synthetic): the server's count.
    awk -v window="window $id," '
        /^(Map|Unmap)Notify event.*synthetic YES/ { kind = ""; next }
        /^(Map|Unmap)Notify event/ { kind = ($1 == "MapNotify") ? "Map" : "Unmap"; next }
        kind != "" { if (index($0, window)) print kind; kind = "" }' "$work/mapping.log"
}

# expect_shown_then_hidden NAME: within 20 s the window of that name has been mapped once and
# unmapped once since watch_mapping, however briefly it was up.
expect_shown_then_hidden() {
    local seen=""
    for _ in $(seq 200); do
        seen=$(mapping_of "$1" | tr '\n' ' ')
        [ "$seen" = "Map Unmap " ] && return 0
        sleep 0.1
    done
    fail "the window '$1' was not shown and then hidden (seen: ${seen:-nothing})"
}

# tray_icon_docked NAME: is a window of that exact name embedded in a tray (a window of the
# program's class that is not a child of the root window, as a docked tray icon is)?
tray_icon_docked() {
    local id
    for id in $(xwininfo -display "$display" -root -tree 2>/dev/null |
                grep -F "\"$1\": (\"velmora\"" | awk '{ print $1 }'); do
        xwininfo -display "$display" -root -children 2>/dev/null | grep -q "^ *$id " ||
            return 0
    done
    return 1
}

# wait_docked [REASON]: within 20 s the program's tray icon is docked in a panel; fails with
# REASON otherwise.
wait_docked() {
    for _ in $(seq 200); do
        tray_icon_docked "Velmora" && return 0
        sleep 0.1
    done
    fail "${1:-the tray icon is not docked in the panel}"
}

# settings_window_made: the settings window's id, once it exists, shown or not (empty after
# 20 s).
settings_window_made() {
    local id
    for _ in $(seq 200); do
        id=$(xwininfo -display "$display" -root -tree 2>/dev/null |
             grep -F '"Velmora 2.0": ("velmora"' | awk '{ print $1 }' | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
}

# wm_state ID: the window's ICCCM state (Normal, Iconic, Withdrawn; empty when it has none).
wm_state() {
    xprop -display "$display" -id "$1" WM_STATE 2>/dev/null | sed -n 's/.*window state: *//p'
}

# end_by_sigterm PID: ends the program as the session's end does; fails unless it ends by
# itself within 15 s with status 0. The caller then forgets PID.
end_by_sigterm() {
    kill -TERM "$1"
    for _ in $(seq 150); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$1" 2>/dev/null && fail "the program did not end after SIGTERM"
    wait "$1"
    local status=$?
    [ $status -eq 0 ] || fail "the program ended with status $status"
}

# copy_program_folder PROGRAM FOLDER: a program folder of our own in FOLDER: the built program
# and what it reads beside itself (the sound and speech modules, the bundled owl, its
# description, the help page). The program is a hard link where it can be: it starts as fast
# as the original and finds its folder as a copy does.
copy_program_folder() {
    local from
    from=$(dirname "$1")
    mkdir -p "$2"
    ln "$1" "$2/" 2>/dev/null || cp "$1" "$2/" || fail "cannot copy the program"
    cp "$from/velmora-audio.so" "$from/velmora-speech.so" "$from/Owl.acs" "$from/Owl.txt" \
        "$from/Help.htm" "$2/" ||
        fail "cannot copy the program folder"
}

# launch_program [--clean] [VAR=VALUE...] COMMAND: starts COMMAND on $display in the background,
# from the root folder, its output appended to $work/program.log; sets $velmora to the
# program's own process, so that signals reach it. The session's Wayland and Qt platform
# settings are left out; with --clean nothing of this environment is passed but a PATH. A
# command in the array $run_as, when set, runs it as another user.
launch_program() {
    local environment=(-u QT_QPA_PLATFORM -u WAYLAND_DISPLAY)
    if [ "${1:-}" = --clean ]; then
        environment=(-i PATH=/usr/bin:/bin)
        shift
    fi
    (cd / && exec ${run_as[@]+"${run_as[@]}"} env "${environment[@]}" DISPLAY="$display" \
        LANG=C.UTF-8 "$@" </dev/null) >>"$work/program.log" 2>&1 &
    velmora=$!
}

# wait_for_owl TOOL CHARACTER X Y [SCALE]: waits until CHARACTER's rest pose (rendered by TOOL,
# SCALE times as big, default 1) shows pixel-exact with its top left at X,Y: 180 screenshots
# 0.2 s apart, at least 36 s. Fails otherwise, saying how many pixels differ.
wait_for_owl() {
    local scale=${5:-1}
    if [ "${owl_reference:-}" != "$2@$scale" ]; then
        "$1" render "$2" RestPose 0 -o "$work/reference.png" || fail "cannot render $2"
        [ "$scale" = 1 ] || convert "$work/reference.png" -filter point -resize "$((100 * scale))%" \
            "$work/reference.png"
        prepare_reference "$work/reference.png"
        owl_reference="$2@$scale"
    fi
    local differing=""
    for _ in $(seq 180); do
        differing=$(differing_pixels "$3" "$4")
        [ "$differing" = "0" ] && return 0
        sleep 0.2
    done
    fail "the rest pose is not at $3,$4 ($differing pixels differ)"
}

# owl_session TOOL CHARACTER X Y STEPS [--clean] [VAR=VALUE...] COMMAND: a run of the program
# as a user meets it: starts COMMAND (launch_program), runs the caller's function STEPS (":"
# for none), waits until the rest pose of CHARACTER (rendered by TOOL) shows at X,Y, and ends
# the program as the session's end does (end_by_sigterm). Fails when any of it does not happen.
owl_session() {
    local renderer=$1 character=$2 at_x=$3 at_y=$4 steps=$5
    shift 5
    launch_program "$@"
    "$steps"
    wait_for_owl "$renderer" "$character" "$at_x" "$at_y"
    end_by_sigterm "$velmora"
    velmora=""
}

. "$(dirname "${BASH_SOURCE[0]}")/program.sh"
