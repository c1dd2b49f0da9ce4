#!/usr/bin/env bash
# Runs every benchmark binary found under BUILD_DIR/bench, then bench/figures.sh: whole
# programs against their references on a private X server, the table of bench/README.md
# (FIGURES=0 leaves it out; RUNS and CPU_RUNS set its rounds).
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
if [ "${FIGURES:-1}" != 0 ]; then
    echo "== figures"
    figures=0
    bash "$root/bench/figures.sh" "$build" || figures=$?
    # 77: something the figures need is missing here; the benchmarks above still count.
    [ $figures -eq 0 ] || [ $figures -eq 77 ] || status=1
fi
exit $status
