#!/usr/bin/env bash
# Builds everything and runs the workbench on the bundled examples: all
# fifteen programs on each, with their agreement with the reference answer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"
./build/bin/hopsuite run examples/*.in
