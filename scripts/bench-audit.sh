#!/usr/bin/env bash
# Speed of hopsuite audit against the programs themselves: a folder of 20
# tests of n = 200000, m = 1000000 (hopsuite gen), audited on all cores, next
# to one sequential pass of the same runs divided by the cores.
# Usage: scripts/bench-audit.sh [JOBS]   (default: the number of cores)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-$(nproc)}
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target hopsuite
bin=build/bin
dir=build/bench-audit
mkdir -p "$dir"
for i in $(seq -w 1 20); do
  if [[ ! -f $dir/$i.ans ]]; then
    "$bin/hopsuite" gen -n 200000 -m 1000000 -k $((5 + 10#$i)) --plant --seed $((10#$i)) >"$dir/.$i.in.tmp"
    mv "$dir/.$i.in.tmp" "$dir/$i.in"
    "$bin/hopheap" <"$dir/$i.in" >"$dir/.$i.ans.tmp"
    mv "$dir/.$i.ans.tmp" "$dir/$i.ans"
  fi
done
now() { date +%s.%N; }
# The audit starts neither exhaustive solver on these sizes (beyond what
# their methods can finish), so neither does the sequential pass: the table's
# rows without a size limit.
mapfile -t programs < <(awk -F'[(,]' '/^HOP_PROGRAM\(/ { gsub(/[" ]/, "", $2); gsub(/ /, "", $8); if ($8 == 0) print $2 }' solvers/programs.def)
start=$(now)
for f in "$dir"/*.in; do
  for p in "${programs[@]}"; do
    "$bin/$p" <"$f" >/dev/null
  done
done
sequential=$(awk -v a="$(now)" -v b="$start" 'BEGIN { print a - b }')
start=$(now)
status=0
"$bin/hopsuite" audit "$dir" -j "$jobs" >/dev/null || status=$?
audit=$(awk -v a="$(now)" -v b="$start" 'BEGIN { print a - b }')
ideal=$(awk -v a="$sequential" -v b="$jobs" 'BEGIN { print a / b }')
printf 'sequential pass of the programs: %.1f s\n' "$sequential"
printf 'that pass / %d cores:            %.1f s\n' "$jobs" "$ideal"
printf 'hopsuite audit -j %d:             %.1f s (exit status %d)\n' "$jobs" "$audit" "$status"
printf 'ratio:                           %.2f (target at most 1.10)\n' "$(awk -v a="$audit" -v b="$ideal" 'BEGIN { print a / b }')"
