#!/usr/bin/env bash
# The character's windows on X desktops, shown through the engine (velmora-acs play), one row a
# test:
#   drag, drag_scaled    under openbox, five drags each land where the pointer took the
#                        character (also at twice the scale); the character and its balloon
#                        are in no taskbar or pager
#   balloon, balloon_composited
#                        on a plain desktop without and with a compositing manager (xcompmgr),
#                        the balloon leaves no black around its rounded corners and its tail
#   compositor_follows   a compositing manager that starts while the character shows takes
#                        the window's shape away; one that ends brings it back
#   empty_frame, empty_frame_composited
#                        a frame without an opaque pixel (the end of Genie's departure) leaves
#                        nothing on the screen
# Screenshots come from Xvfb's own framebuffer: a screenshot through the X server shows the
# transparent parts of windows as black whatever is on the screen.
#
#   desktop_windows.sh TOOL OWL ROW
#
# Exit 77 (skipped) when a tool, the window manager, the compositor or a character is missing.
set -u

tool=$1
owl=$2
row=$3
test_name=$row

. "$(dirname "$0")/xserver.sh"

require Xvfb xdpyinfo xwininfo xprop xdotool convert compare
[ -f "$owl" ] || fail "the bundled character is not here"
begin_session

# play [VAR=VALUE...] ARGS...: the character through the engine on $display ($velmora).
play() {
    local environment=()
    while [[ "${1:-}" == *=* ]]; do
        environment+=("$1")
        shift
    done
    env -u WAYLAND_DISPLAY DISPLAY="$display" QT_QPA_PLATFORM=xcb LANG=C.UTF-8 "${environment[@]}" \
        "$tool" play "$@" </dev/null >>"$work/play.log" 2>&1 &
    velmora=$!
}

# framebuffer: the screen as Xvfb holds it, into $work/screen.png.
framebuffer() {
    convert "xwd:$work/fb/Xvfb_screen0" "$work/screen.png" 2>/dev/null
}

# player_windows: the ids of the player's windows that are shown, one a line.
player_windows() {
    xwininfo -display "$display" -root -children 2>/dev/null | grep -F '("velmora-acs"' |
        awk '{ print $1 }' | while read -r id; do
            xwininfo -display "$display" -id "$id" | grep -q "IsViewable" && echo "$id"
        done
}

# managed_player_windows: the player's windows that the window manager manages and shows, one
# a line (from _NET_CLIENT_LIST, which is where taskbars take their entries from).
managed_player_windows() {
    xprop -display "$display" -root _NET_CLIENT_LIST | sed -n 's/.*# //p' | tr ',' '\n' |
        tr -d ' ' | while read -r id; do
            [ -n "$id" ] || continue
            xprop -display "$display" -id "$id" WM_CLASS | grep -q '"velmora-acs"' &&
                xwininfo -display "$display" -id "$id" | grep -q "IsViewable" && echo "$id"
        done
}

# geometry ID: "W H X Y" of a window, on the screen.
geometry() {
    xwininfo -display "$display" -id "$1" |
        awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
             /Width:/ { w = $NF } /Height:/ { h = $NF } END { print w, h, x, y }'
}

# row_drag SCALE: five drags of the owl under openbox, each checked on the screen; the owl and
# its balloon are left out of taskbars and pagers.
row_drag() {
    local scale=$1 x=300 y=200 words
    require openbox
    start_xvfb 1024x768
    start_window_manager || fail "the window manager did not start"
    words=$(printf 'word %.0s' $(seq 6))
    # Positions are the engine's, in logical pixels; the screen has SCALE times as many.
    play QT_SCALE_FACTOR="$scale" "$owl" --at "$((x / scale)),$((y / scale))" --hold --no-idle \
        --speak "$words" RestPose

    # Both windows, the owl and its balloon, are managed and skip the taskbar and the pager.
    local ids="" id state
    for _ in $(seq 50); do
        ids=$(managed_player_windows)
        [ "$(echo "$ids" | grep -c .)" -ge 2 ] && break
        sleep 0.1
    done
    [ "$(echo "$ids" | grep -c .)" -ge 2 ] || fail "the owl and its balloon are not both managed"
    for id in $ids; do
        state=$(xprop -display "$display" -id "$id" _NET_WM_STATE)
        [[ "$state" == *_NET_WM_STATE_SKIP_TASKBAR* && "$state" == *_NET_WM_STATE_SKIP_PAGER* ]] ||
            fail "window $id is in the taskbar or the pager ($state)"
    done
    wait_for_owl "$tool" "$owl" "$x" "$y" "$scale"

    # Each drag: the button goes down on the owl's body and the pointer moves in steps; it ends
    # where the next one starts.
    local drag dx dy
    xdo mousemove --sync $((x + 64 * scale)) $((y + 80 * scale))
    for drag in "-200 -120" "150 90" "-60 200" "260 -150" "-100 -40"; do
        read -r dx dy <<<"$drag"
        xdo mousedown 1
        for step in 1 2 3 4; do
            xdo mousemove --sync $((x + 64 * scale + dx * step / 4)) $((y + 80 * scale + dy * step / 4))
        done
        xdo mouseup 1
        x=$((x + dx))
        y=$((y + dy))
        wait_for_owl "$tool" "$owl" "$x" "$y" "$scale"
    done
}

# start_compositor: xcompmgr on $display, once it has taken the screen's compositing selection
# (its own window exists).
start_compositor() {
    require xcompmgr
    DISPLAY="$display" xcompmgr </dev/null >"$work/compositor.log" 2>&1 &
    helpers+=("$!")
    for _ in $(seq 100); do
        xwininfo -display "$display" -root -tree | grep -q '"xcompmgr"' && return 0
        sleep 0.1
    done
    fail "the compositor did not start: $(cat "$work/compositor.log")"
}

# plain_desktop [composited]: a screen of one colour (white; the compositor paints it grey)
# whose framebuffer can be read, with a compositor when asked.
plain_desktop() {
    mkdir -p "$work/fb"
    start_xvfb 800x600 -fbdir "$work/fb" -wr
    [ "${1:-}" = composited ] && start_compositor
    return 0
}

# black_pixels X Y W H: how many pure black pixels the framebuffer has in that rectangle.
black_pixels() {
    framebuffer || fail "cannot read the framebuffer"
    convert "$work/screen.png" -crop "$3x$4+$1+$2" +repage -fill white +opaque black \
        -format "%[fx:round(w*h*(1-mean))]" info:
}

# row_balloon [composited]: the balloon above the owl shows no black where its window is
# transparent: its corners, and its last row beside the tail's tip.
row_balloon() {
    plain_desktop "$@"
    play "$owl" --at 350,350 --hold --no-idle --speak "$(printf 'word %.0s' $(seq 40))" RestPose
    local id="" w h x y corners bottom
    for _ in $(seq 100); do
        for candidate in $(player_windows); do
            read -r w h x y <<<"$(geometry "$candidate")"
            [ "$y" -lt 350 ] && { id=$candidate; break 2; }
        done
        sleep 0.1
    done
    [ -n "$id" ] || fail "the balloon did not show"
    # Its first picture: the body's middle row is no longer one colour.
    for _ in $(seq 50); do
        framebuffer || fail "cannot read the framebuffer"
        [ "$(convert "$work/screen.png" -crop "${w}x1+$x+$((y + h / 3))" \
            -format '%[fx:standard_deviation]' info:)" != 0 ] && break
        sleep 0.1
    done
    corners=0
    for at in "$x $y" "$((x + w - 2)) $y"; do
        read -r cx cy <<<"$at"
        corners=$((corners + $(black_pixels "$cx" "$cy" 2 2)))
    done
    # The tail points down from the body to the owl: its last row is its tip alone.
    bottom=$(black_pixels "$x" "$((y + h - 1))" "$w" 1)
    [ "$corners" -eq 0 ] || fail "$corners black pixels at the balloon's corners"
    [ "$bottom" -le 3 ] || fail "$bottom black pixels beside the balloon's tail"
}

# row_empty_frame [composited]: Genie's departure ends on a frame without an opaque pixel; the
# window, still shown, leaves the screen as plain as it was.
row_empty_frame() {
    local genie="${VELMORA_SHARED_CHARACTERS:-}/Genie.acs"
    [ -f "$genie" ] || skip "the shared character Genie.acs is not here"
    plain_desktop "$@"
    play "$genie" --at 200,150 --hold --no-idle Hide
    local id="" w h x y seen=no black
    for _ in $(seq 100); do
        id=$(player_windows | head -n 1)
        [ -n "$id" ] && break
        sleep 0.1
    done
    [ -n "$id" ] || fail "the character did not show"
    read -r w h x y <<<"$(geometry "$id")"
    # Genie shows first, then leaves nothing: not a black rectangle, however long it waits.
    for _ in $(seq 100); do
        framebuffer || fail "cannot read the framebuffer"
        if [ "$(convert "$work/screen.png" -crop "${w}x${h}+$x+$y" \
                -format '%[fx:standard_deviation]' info:)" != 0 ]; then
            seen=yes
        elif [ "$seen" = yes ]; then
            break
        fi
        sleep 0.1
    done
    [ "$seen" = yes ] || fail "the character never showed"
    sleep 1
    xwininfo -display "$display" -id "$id" | grep -q IsViewable || fail "the window was hidden"
    black=$(black_pixels "$x" "$y" "$w" "$h")
    [ "$black" -eq 0 ] || fail "an empty frame left $black black pixels"
    [ "$(convert "$work/screen.png" -crop "${w}x${h}+$x+$y" -format '%[fx:standard_deviation]' \
        info:)" = 0 ] || fail "an empty frame left something on the screen"
}

# wait_shaped ID yes|no: within 10 s the window has a shape (it is cut to its opaque pixels),
# or has none.
wait_shaped() {
    local shaped
    for _ in $(seq 100); do
        shaped=$(xwininfo -display "$display" -id "$1" -shape | grep -q "Window shape extents" &&
                 echo yes || echo no)
        [ "$shaped" = "$2" ] && return 0
        sleep 0.1
    done
    fail "the window's shape is not as expected (shaped: $shaped, expected: $2)"
}

# row_compositor_follows: the owl's window is shaped, loses its shape when a compositor
# starts, and gets it back when the compositor ends.
row_compositor_follows() {
    plain_desktop
    play "$owl" --at 200,150 --hold --no-idle RestPose
    local id=""
    for _ in $(seq 100); do
        id=$(player_windows | head -n 1)
        [ -n "$id" ] && break
        sleep 0.1
    done
    [ -n "$id" ] || fail "the character did not show"
    wait_shaped "$id" yes
    start_compositor
    wait_shaped "$id" no
    stop_process "${helpers[-1]}"
    unset 'helpers[-1]'
    wait_shaped "$id" yes
}

case "$row" in
    drag) row_drag 1 ;;
    drag_scaled) row_drag 2 ;;
    balloon) row_balloon ;;
    balloon_composited) row_balloon composited ;;
    compositor_follows) row_compositor_follows ;;
    empty_frame) row_empty_frame ;;
    empty_frame_composited) row_empty_frame composited ;;
    *) fail "no such row" ;;
esac
kill -0 "$velmora" 2>/dev/null || fail "the player ended"
echo "PASS: $row"
exit 0
