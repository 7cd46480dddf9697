#!/usr/bin/env bash
# Builds everything and runs the setter's main job on the bundled examples:
# hopsuite audit checks their answer files, the reference solvers and which
# variants the tests kill, with time and memory; the folder is left as it was.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)"
./build/bin/hopsuite audit examples
