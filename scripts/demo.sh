#!/usr/bin/env bash
# Builds everything and runs the solvers on the bundled examples.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"
for input in examples/*.in; do
  echo "== $input"
  for program in hopheap hopsweep; do
    printf '%-10s ' "$program"
    ./build/bin/"$program" < "$input"
  done
done
