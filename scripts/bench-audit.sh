#!/usr/bin/env bash
# Speed of hopsuite audit against the programs themselves: a folder of 20
# tests of n = 200000, m = 1000000 (hopsuite gen), audited on all cores, next
# to one sequential pass of the same runs divided by the cores.
# Usage: scripts/bench-audit.sh [JOBS]   (default: the number of cores;
# ROUNDS=N paired rounds, default 3). Each round also splits the same runs
# over the cores with no workbench at all: what the machine itself allows.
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
elapsed() { awk -v a="$(now)" -v b="$1" 'BEGIN { print a - b }'; }
# The audit starts neither exhaustive solver on these sizes (beyond what
# their methods can finish), so neither do the passes below: the table's
# rows without a size limit.
mapfile -t programs < <(awk -F'[(,]' '/^HOP_PROGRAM\(/ { gsub(/[" ]/, "", $2); gsub(/ /, "", $8); if ($8 == 0) print $2 }' solvers/programs.def)
mapfile -t inputs < <(ls "$dir"/*.in)
pass() {  # every program on the inputs given, one after another
  for f in "$@"; do
    for p in "${programs[@]}"; do "$bin/$p" <"$f" >/dev/null; done
  done
}
rounds=${ROUNDS:-3}
ratios=() floors=()
for ((r = 1; r <= rounds; ++r)); do
  # Paired: the sequential pass, the same runs split over the cores with no
  # workbench at all (what the machine itself gives), then the audit.
  start=$(now)
  pass "${inputs[@]}"
  sequential=$(elapsed "$start")
  start=$(now)
  for ((c = 0; c < jobs; ++c)); do
    share=()
    for ((i = c; i < ${#inputs[@]}; i += jobs)); do share+=("${inputs[i]}"); done
    pass "${share[@]}" &
  done
  wait
  split=$(elapsed "$start")
  start=$(now)
  status=0
  "$bin/hopsuite" audit "$dir" -j "$jobs" >/dev/null || status=$?
  audit=$(elapsed "$start")
  ideal=$(awk -v a="$sequential" -v b="$jobs" 'BEGIN { print a / b }')
  ratio=$(awk -v a="$audit" -v b="$ideal" 'BEGIN { printf "%.2f", a / b }')
  floor=$(awk -v a="$split" -v b="$ideal" 'BEGIN { printf "%.2f", a / b }')
  ratios+=("$ratio") floors+=("$floor")
  printf 'round %d: sequential %.1f s, split over %d cores %.1f s (%.2f), audit -j %d %.1f s (%.2f, exit %d)\n' \
    "$r" "$sequential" "$jobs" "$split" "$floor" "$jobs" "$audit" "$ratio" "$status"
done
median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
printf 'load average now: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
printf 'median over %d rounds, as a multiple of (sequential pass / %d cores):\n' "$rounds" "$jobs"
printf '  the programs alone, split over the cores: %s\n' "$(median "${floors[@]}")"
printf '  hopsuite audit -j %d:                      %s (target at most 1.10)\n' "$jobs" "$(median "${ratios[@]}")"
