# Shared by the end-to-end tests (sourced): a private X server, and comparing an area of the
# screen with a composed frame. The caller defines skip() and keeps its files in $work.

# start_xvfb WIDTHxHEIGHT: starts Xvfb on a display number it finds free itself (no race with
# other servers starting at the same time); sets $display and $server. Skips the test when no
# server can be had.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$work/display" </dev/null \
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
