#!/usr/bin/env bash
# scripts/install-deps.sh installs by tier, and each make target asks for the tiers it needs:
# `make run` only what building and running take, `make test` also the test tools, the
# benchmarks, fuzzing and static checks also the developer tools. The package manager is faked:
# dpkg-query reports the packages in $installed_list as installed, and apt-get and sudo fail
# the test if they are ever called.
set -u

source_dir=$1
script=$source_dir/scripts/install-deps.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*"
    exit 1
}

mkdir "$work/bin"
installed_list=$work/installed
: >"$installed_list"
cat >"$work/bin/dpkg-query" <<EOF
#!/usr/bin/env bash
# -W -f=FORMAT PACKAGE...: "PACKAGE ii " for each package in the list.
for p in "\${@:3}"; do
    grep -qxF "\$p" "$installed_list" && echo "\$p ii "
done
exit 0
EOF
for tool in apt-get sudo; do
    printf '#!/bin/sh\necho "%s was called" >>"%s"\nexit 1\n' "$tool" "$work/called" \
        >"$work/bin/$tool"
done
chmod +x "$work/bin"/*

# missing TIER...: what a dry run would install.
missing() {
    PATH="$work/bin:$PATH" bash "$script" --dry-run "$@" 2>&1
}
# includes LIST PACKAGE... / excludes LIST PACKAGE...
includes() {
    local list=$1 p
    shift
    for p in "$@"; do grep -qxF "$p" <<<"$list" || fail "$p is missing from: $(echo $list)"; done
}
excludes() {
    local list=$1 p
    shift
    for p in "$@"; do ! grep -qxF "$p" <<<"$list" || fail "$p is listed in: $(echo $list)"; done
}

run_packages=(build-essential cmake ninja-build qt6-base-dev libespeak-ng-dev libpulse-dev
              libavcodec-dev espeak-ng-data fonts-dejavu-core xdg-utils qt6-translations-l10n)
test_packages=(xvfb imagemagick openbox trayer xdotool pulseaudio lintian desktop-file-utils
               appstream clang-14 libclang-rt-14-dev clang-format-14)
dev_packages=(libbenchmark-dev libxcb-damage0-dev clang-tidy-14)

run=$(missing run)
includes "$run" "${run_packages[@]}"
excludes "$run" "${test_packages[@]}" "${dev_packages[@]}"

run_test=$(missing run test)
includes "$run_test" "${run_packages[@]}" "${test_packages[@]}"
excludes "$run_test" "${dev_packages[@]}"

everything=$(missing)
includes "$everything" "${run_packages[@]}" "${test_packages[@]}" "${dev_packages[@]}"
[ "$(missing run test dev)" = "$everything" ] || fail "all three tiers are not every package"
[ "$(sort <<<"$everything" | uniq -d)" = "" ] || fail "a package is in two tiers"

# What is installed is not installed again.
echo cmake >"$installed_list"
after_cmake=$(missing run)
excludes "$after_cmake" cmake
includes "$after_cmake" qt6-base-dev
# With everything there the script ends at once, without the package manager.
echo "$everything" >"$installed_list"
[ -z "$(missing)" ] || fail "installed packages are listed: $(missing)"
PATH="$work/bin:$PATH" bash "$script" run test dev >"$work/out" 2>&1 ||
    fail "with every package installed: $(cat "$work/out")"
[ ! -e "$work/called" ] || fail "the package manager was called: $(cat "$work/called")"

PATH="$work/bin:$PATH" bash "$script" runn >"$work/out" 2>&1
[ $? -eq 2 ] && grep -q 'unknown tier "runn"' "$work/out" ||
    fail "an unknown tier is not refused: $(cat "$work/out")"

# The tiers each make target asks for (make -n shows the commands without running them).
tiers_of() {
    env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS make -n -C "$source_dir" "$1" 2>/dev/null |
        sed -n 's:^bash scripts/install-deps.sh *::p' | tr ' ' '\n' | grep . | sort -u |
        tr '\n' ' '
}
check_tiers() {
    local target=$1 expected=$2 actual
    actual=$(tiers_of "$target")
    [ "$actual" = "$expected" ] || fail "make $target installs the tiers '$actual', not '$expected'"
}
check_tiers run "run "
check_tiers install "run "
check_tiers test "run test "
check_tiers sanitize "run test "
check_tiers package "run test "
check_tiers bench "dev run test "
check_tiers tidy "dev run test "
check_tiers fuzz "dev run test "

echo "PASS: each tier lists its own packages; make run asks for run only, make test for run and test"
