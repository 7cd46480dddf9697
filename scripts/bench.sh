#!/usr/bin/env bash
# Benchmarks, separate from the tests: every program end to end on large
# generated inputs next to its plain build, then the micro-benchmarks.
# Usage: scripts/bench.sh [RUNS]   (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"
cmake --build build --target hunt_bench -j"$(nproc)"
inputs=build/bench-inputs
mkdir -p "$inputs"
[[ -f $inputs/linear.in ]] || ./build/bin/bench_make_inputs "$inputs"
./build/bin/bench_runner build/bin "$inputs" "${1:-5}"
echo
for micro in build/bin/bench_reader build/bin/bench_probe build/bin/hunt_bench; do
  [[ -x $micro ]] && "$micro" --benchmark_min_time=0.5
done
exit 0
