#!/usr/bin/env bash
# Coverage-guided fuzzing of every libFuzzer target (clang): configures build-fuzz (the preset
# fuzz, VELMORA_FUZZ=ON), builds the fuzz_* targets and runs each for FUZZ_SECONDS seconds on a
# working copy of its seed corpus. Crashes land in fuzz/findings/NAME/; copy a reproducer into
# fuzz/crashers/NAME/ so CTest replays it from then on.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD:-$root/build-fuzz}"
seconds="${FUZZ_SECONDS:-60}"
jobs="${JOBS:-$(nproc)}"

(cd "$root" && cmake --preset fuzz -B "$build" >/dev/null)
# FUZZ_TARGETS="acs_reader acs_decompress" limits the run; by default every target runs.
if [ -n "${FUZZ_TARGETS:-}" ]; then
    names="$FUZZ_TARGETS"
else
    names=$(cmake --build "$build" --target help | grep -oE '\bfuzz_[A-Za-z0-9_]+' |
        grep -v '_autogen$' | sed 's/^fuzz_//' | sort -u)
fi
if [ -z "$names" ]; then
    echo "fuzz.sh: no fuzz targets found" >&2
    exit 1
fi

status=0
for name in $names; do
    target="fuzz_$name"
    if ! cmake --build "$build" -j "$jobs" --target "$target"; then
        echo "fuzz.sh: $target does not build" >&2
        status=1
        continue
    fi
    work="$root/fuzz/findings/$name"
    mkdir -p "$work/corpus"
    if [ -d "$root/fuzz/corpus/$name" ]; then
        cp -n "$root/fuzz/corpus/$name"/* "$work/corpus/" 2>/dev/null || true
    fi
    echo "== $name: $seconds s"
    if ! "$build/fuzz/$target" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
        -artifact_prefix="$work/" "$work/corpus"; then
        echo "fuzz.sh: $name found a crash; see $work/" >&2
        status=1
    fi
done
exit $status
