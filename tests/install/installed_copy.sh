#!/usr/bin/env bash
# Installs the build into a temporary prefix and moves the prefix elsewhere (an installed tree
# must not depend on where it was installed), then checks what desktops and users meet:
# the program folder with its sound and speech module, the command on the PATH as a symlink
# into it, velmora-acs beside it answering --help for itself and each command (without a
# display), the manual pages, a valid desktop entry whose command and icon exist, every drawn icon size in the
# hicolor theme, a valid AppStream metainfo with this release; and the installed command,
# started from elsewhere by a user with an empty home, shows the bundled owl where a first run
# places it, loads the sound and speech module and ends cleanly at the session's end.
# Exit 77 (skipped) when Xvfb, ImageMagick or the validators are missing.
set -u

cmake=$1
build=$2
tool=$3
icons=$4
version=$5
package_version=$6 # with the package revision, as the changelog names it
width=1024
height=768

skip() {
    echo "SKIP: $*"
    exit 77
}
fail() {
    echo "FAIL: $*"
    [ -f "$work/install.log" ] && tail -n 20 "$work/install.log"
    [ -f "$work/program.log" ] && cat "$work/program.log"
    exit 1
}

for p in desktop-file-validate appstreamcli Xvfb xdpyinfo import convert compare identify; do
    command -v "$p" >/dev/null 2>&1 || skip "$p is not installed"
done

work=$(mktemp -d)
server=""
velmora=""
cleanup() {
    [ -n "$velmora" ] && kill -9 "$velmora" 2>/dev/null && wait "$velmora" 2>/dev/null
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

"$cmake" --install "$build" --prefix "$work/installed" >"$work/install.log" 2>&1 ||
    fail "cmake --install failed"
mv "$work/installed" "$work/prefix"
prefix=$work/prefix

# The program folder and the command.
folder=$prefix/libexec/velmora
for f in Owl.acs Owl.txt Help.htm owl-frame-changed.png; do
    [ -f "$folder/$f" ] || fail "$f is not in the program folder"
done
[ -x "$folder/velmora" ] && [ ! -L "$folder/velmora" ] ||
    fail "the executable is not in the program folder"
[ -f "$folder/velmora-audio.so" ] || fail "the sound module is not in the program folder"
[ -f "$folder/velmora-speech.so" ] || fail "the speech synthesis module is not in the program folder"
[ -f "$folder/velmora-codec.so" ] || fail "the codec module is not in the program folder"
# libavcodec comes with the codec module, only for characters whose sounds need it.
! readelf -d "$folder/velmora" | grep -q 'libavcodec' || fail "the executable links libavcodec"
command=$prefix/bin/velmora
[ -L "$command" ] || fail "bin/velmora is not a symlink"
case $(readlink "$command") in /*) fail "bin/velmora points at an absolute path" ;; esac
[ "$(readlink -f "$command")" = "$(readlink -f "$folder/velmora")" ] ||
    fail "bin/velmora does not lead to the program folder's executable"

# velmora-acs beside the command, answering --help for itself and for each command it lists,
# without a display (play's help included).
acs_tool=$prefix/bin/velmora-acs
[ -x "$acs_tool" ] && [ ! -L "$acs_tool" ] || fail "velmora-acs is not installed in bin"
env -u DISPLAY "$acs_tool" --help >"$work/help.txt" 2>&1 || fail "velmora-acs --help failed"
commands=$(sed -n 's/^  velmora-acs \([a-z-]*\) .*/\1/p' "$work/help.txt")
[ "$(echo "$commands" | grep -c .)" -ge 10 ] ||
    fail "velmora-acs --help lists too few commands: $(cat "$work/help.txt")"
zcat "$prefix/share/man/man1/velmora-acs.1.gz" >"$work/velmora-acs.1" 2>/dev/null ||
    fail "no manual page for velmora-acs"
for name in $commands; do
    env -u DISPLAY "$acs_tool" "$name" --help >"$work/help.txt" 2>&1 ||
        fail "velmora-acs $name --help failed: $(cat "$work/help.txt")"
    head -n 1 "$work/help.txt" | grep -q "^usage: velmora-acs $name " ||
        fail "velmora-acs $name --help does not give its usage: $(cat "$work/help.txt")"
    grep -q "^\.BI $name " "$work/velmora-acs.1" ||
        fail "the manual page of velmora-acs does not describe $name"
done

# The desktop entry: valid, and what it names is installed.
entry=$prefix/share/applications/velmora.desktop
[ -f "$entry" ] || fail "no desktop entry"
desktop-file-validate "$entry" >"$work/validate.log" 2>&1 ||
    fail "desktop-file-validate: $(cat "$work/validate.log")"
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
[ -n "$exec_name" ] && [ -e "$prefix/bin/$exec_name" ] ||
    fail "the desktop entry starts '$exec_name', which is not installed in bin"
icon_name=$(sed -n 's/^Icon=//p' "$entry")

# The icon in every size drawn, each of the size its folder says.
drawn=0
for source in "$icons"/velmora-*.png; do
    size=${source##*/velmora-}
    size=${size%.png}
    installed=$prefix/share/icons/hicolor/${size}x${size}/apps/$icon_name.png
    [ -f "$installed" ] || fail "no ${size}x${size} icon named '$icon_name'"
    actual=$(identify -format '%wx%h' "$installed")
    [ "$actual" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $actual"
    drawn=$((drawn + 1))
done
[ $drawn -gt 0 ] || fail "no drawn icons in $icons"
installed_sizes=$(find "$prefix/share/icons/hicolor" -name "$icon_name.png" | wc -l)
[ "$installed_sizes" -eq $drawn ] || fail "$installed_sizes icons installed for $drawn drawn"

# The manual pages, the changelog and the copyright, as Debian wants them: compressed without
# a name or time inside, the changelog of this release and package revision.
for page in velmora velmora-acs; do
    man --warnings -l "$prefix/share/man/man1/$page.1.gz" >/dev/null 2>"$work/man.log" ||
        fail "the manual page $page(1) does not read: $(cat "$work/man.log")"
    [ -s "$work/man.log" ] && fail "the manual page $page(1) has faults: $(cat "$work/man.log")"
    zcat "$prefix/share/man/man1/$page.1.gz" | grep -q "^\.TH .*\"Velmora $version\"" ||
        fail "the manual page $page(1) is not of this version"
done
docs=$prefix/share/doc/velmora
[ -f "$docs/copyright" ] || fail "no copyright file"
# Debian names the changelog of a package with a revision changelog.Debian.gz.
case $package_version in
    *-*) changelog=$docs/changelog.Debian.gz ;;
    *) changelog=$docs/changelog.gz ;;
esac
gzip -lv "$changelog" >/dev/null 2>&1 || fail "no compressed changelog ${changelog##*/}"
zcat "$changelog" | head -n 1 | grep -qF "velmora ($package_version)" ||
    fail "the changelog is not of this release: $(zcat "$changelog" | head -n 1)"

# The AppStream metainfo: valid offline, for the desktop entry, with this release.
metainfo=$(find "$prefix/share/metainfo" -name '*.metainfo.xml' 2>/dev/null)
[ "$(echo "$metainfo" | grep -c .)" -eq 1 ] || fail "expected one metainfo file: '$metainfo'"
appstreamcli validate --no-net "$metainfo" >"$work/validate.log" 2>&1 ||
    fail "appstreamcli: $(cat "$work/validate.log")"
id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$metainfo")
[ "$(basename "$metainfo")" = "$id.metainfo.xml" ] || fail "the metainfo file is not named for its id '$id'"
grep -q '<launchable type="desktop-id">velmora.desktop</launchable>' "$metainfo" ||
    fail "the metainfo does not name the desktop entry"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"

# The installed copy on screen: started through the command, from another folder, by a user
# whose home is empty and who sets no XDG folders.
. "$(dirname "$0")/../e2e/xserver.sh"
start_xvfb ${width}x${height}
mkdir -p "$work/home"
owl_session "$tool" "$folder/Owl.acs" $((width - 200)) $((height - 200)) : \
    --clean HOME="$work/home" ASAN_OPTIONS="${ASAN_OPTIONS:-}" \
    QT_LOGGING_RULES=velmora.audio.info=true "$command"
grep -q '"Текущий-персонаж"="Owl"' "$work/home/.config/velmora/settings.reg" 2>/dev/null ||
    fail "the installed copy did not save its settings in the user's home"
# The owl's appearance sounds and greeting load the module from the moved program folder.
grep -q "$folder/velmora-audio.so ready" "$work/program.log" ||
    fail "the installed copy did not load its sound module"
echo "PASS: installed layout, velmora-acs and its help, manual pages, desktop entry, icons, metainfo, and the installed copy on screen with its sound and speech modules"
exit 0
