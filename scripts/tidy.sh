#!/usr/bin/env bash
# Static checks of the program's code with clang-tidy-14: the checks in .clang-tidy over every
# source file under src/ (Qt's generated files are not ours and are left out). Fails on any
# finding. BUILD_FOLDER (first argument, default build-tidy) supplies compile_commands.json; a
# folder without one is configured by the preset tidy (clang++-14, without the tests).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$root/build-tidy}")"
jobs="${JOBS:-$(nproc)}"

for tool in clang-tidy-14 run-clang-tidy-14; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "tidy: $tool is not installed (scripts/install-deps.sh installs it)" >&2
        exit 1
    fi
done

if [ ! -f "$build/compile_commands.json" ]; then
    (cd "$root" && cmake --preset tidy -B "$build" >/dev/null)
fi

# The files are named by a regular expression over their full paths: the source folder's path
# is taken literally.
source_folder=$(sed 's/[][\.*^$+?(){}|]/\\&/g' <<<"$root/src/")
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
run-clang-tidy-14 -clang-tidy-binary "$(command -v clang-tidy-14)" -p "$build" -j "$jobs" \
    -quiet "^$source_folder.*\.cpp\$" >"$log" 2>&1 || status=$?
# The findings, without the command run for each file, the per-file counts and colours.
sed -e 's/\x1b\[[0-9;]*m//g' "$log" |
    grep -vE '^[^ ]*clang-tidy-14 |^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' || true
if [ "$status" -ne 0 ]; then
    echo "tidy: clang-tidy found problems (above)" >&2
    exit 1
fi
echo "tidy: no findings"
