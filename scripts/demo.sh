#!/usr/bin/env bash
# Builds everything and runs the workbench on the bundled examples: all
# fifteen programs on each, with their agreement with the reference answer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)"
./build/bin/hopsuite run examples/*.in
