#!/usr/bin/env bash
# Checks that every tracked C++ file is laid out as clang-format-14 and .clang-format want it;
# names each file that is not and fails. With --fix it lays them out instead (`make format`).
# Pinned to version 14: another version lays out some constructs differently and would fail a
# clean tree.
set -euo pipefail
cd "$(dirname "$0")/.."

format=${CLANG_FORMAT:-clang-format-14}
if ! command -v "$format" >/dev/null 2>&1; then
    echo "check-format: $format is not installed (scripts/install-deps.sh installs it)" >&2
    exit 1
fi

# Tracked files that exist in the working tree (one being deleted is not checked).
files=()
while IFS= read -r -d '' file; do
    [ -f "$file" ] && files+=("$file")
done < <(git ls-files -z -- '*.cpp' '*.h')

if [ "${1:-}" = --fix ]; then
    "$format" -i "${files[@]}"
    echo "check-format: ${#files[@]} files laid out by $format"
    exit 0
fi

# One clang-format for all the files: starting one per file costs more than the check itself.
status=0
report=$("$format" --dry-run --Werror "${files[@]}" 2>&1) || status=$?
if [ $status -ne 0 ]; then
    bad=$(sed -nE 's/^(.+):[0-9]+:[0-9]+: error: code should be clang-formatted.*/\1/p' \
              <<<"$report" | sort -u)
    if [ -z "$bad" ]; then
        # Not a layout finding (an unreadable .clang-format, say): show what it said.
        echo "$report" >&2
        exit $status
    fi
    echo "check-format: not laid out by $format (run \`make format\`):" >&2
    sed 's/^/  /' <<<"$bad" >&2
    exit 1
fi
echo "check-format: ${#files[@]} files laid out by $format"
