#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# (every report fatal) in build-asan and runs the whole test suite there: the
# test binaries and every program they start are instrumented.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${HOP_ASAN_BUILD:-build-asan}

# -O1 with line tables: half the compile time of -O2 -g, and stack traces
# that still name files and lines (the asan preset).
cmake --preset asan -B "$build" -DHOP_WERROR="${HOP_WERROR:-OFF}" >/dev/null
cmake --build "$build" -j"$(nproc)"

# Allocations beyond what the machine could fill end as a report, never as
# the out-of-memory killer; leaks are findings like any other.
export ASAN_OPTIONS=detect_leaks=1:max_allocation_size_mb=4096:abort_on_error=0:${ASAN_OPTIONS:-}
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}

# Left out, and only these: tests that provoke a failed allocation, either
# by capping the address space with ulimit -v (the sanitizer runtime reserves
# terabytes of shadow address space at start-up and cannot start under any
# such cap) or through the programs' own cap at physical memory, which
# sanitizer builds go without. The sanitizer's operator new also reports a
# failed allocation instead of throwing. The normal build runs them all.
exclude='TooLargeForMemory|BeyondMemory'
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" -E "$exclude"
