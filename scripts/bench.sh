#!/usr/bin/env bash
# Benchmarks, separate from the tests: every program end to end on large
# generated inputs as a multiple of the parse floor (paired runs, medians),
# with peak memory against the described containers; then the
# micro-benchmarks.
# Usage: scripts/bench.sh [PAIRS [PROGRAM...]]   (default 5 pairs, all programs)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake --preset bench "${launcher[@]}" >/dev/null
cmake --build --preset bench -j"$(nproc)"
cmake --build build --target hunt_bench -j"$(nproc)"
inputs=build/bench-inputs
mkdir -p "$inputs"
[[ -f $inputs/lex-ties.in ]] || ./build/bin/bench_make_inputs "$inputs"  # the last one it writes
./build/bin/bench_runner build/bin "$inputs" "$@"
echo
if [[ $# -le 1 ]]; then
  for micro in build/bin/bench_reader build/bin/bench_probe build/bin/hunt_bench; do
    [[ -x $micro ]] && "$micro" --benchmark_min_time=0.5
  done
fi
exit 0
