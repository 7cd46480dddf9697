#!/usr/bin/env bash
# Builds everything and runs the whole test suite, then builds it again with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs it there too
# (scripts/test-sanitize.sh). HOP_SANITIZE=0 skips the second pass.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"
if [[ ${HOP_SANITIZE:-1} != 0 ]]; then
  bash scripts/test-sanitize.sh
fi
