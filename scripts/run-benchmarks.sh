#!/usr/bin/env bash
# Runs every benchmark binary found under BUILD_DIR/bench.
#   scripts/run-benchmarks.sh BUILD_DIR [extra Google Benchmark flags]
set -euo pipefail

if [ $# -lt 1 ]; then
    echo "usage: $0 BUILD_DIR [benchmark flags]" >&2
    exit 2
fi
build="$1"
shift
root="$(cd "$(dirname "$0")/.." && pwd)"
export VELMORA_SHARED_CHARACTERS="${VELMORA_SHARED_CHARACTERS:-$root/../shared/characters}"

mapfile -t binaries < <(find "$build/bench" -type f -perm -u+x -name 'bench_*' 2>/dev/null | sort)
if [ ${#binaries[@]} -eq 0 ]; then
    echo "run-benchmarks.sh: no benchmark binaries under $build/bench" >&2
    exit 1
fi
status=0
for binary in "${binaries[@]}"; do
    echo "== $(basename "$binary")"
    "$binary" "$@" || status=1
done
exit $status
