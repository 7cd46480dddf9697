#!/usr/bin/env bash
# Builds everything and runs the whole test suite, then builds it again with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs it there too
# (scripts/test-sanitize.sh). HOP_SANITIZE=0 skips the second pass; warnings
# are errors unless HOP_WERROR=OFF.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# CI holds the code to no warnings at all.
export HOP_WERROR=${HOP_WERROR:-ON}
cmake --preset release -DHOP_WERROR="$HOP_WERROR"
cmake --build --preset release -j"$(nproc)"
ctest --preset release -j"$(nproc)"
if [[ ${HOP_SANITIZE:-1} != 0 ]]; then
  bash scripts/test-sanitize.sh
fi
