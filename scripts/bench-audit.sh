#!/usr/bin/env bash
# Speed of hopsuite audit against the programs themselves: a folder of 20
# tests of n = 200000, m = 1000000 (hopsuite gen), audited on all cores, next
# to one sequential pass of the same runs divided by the cores.
# Usage: scripts/bench-audit.sh [JOBS]   (default: the number of cores;
# ROUNDS=N paired rounds, default 3). Each round also splits the same runs
# over the cores with no workbench at all: what the machine itself allows.
# Then three paired figures of their own, each with the load average:
#   the extra wall time a never-ending solution adds per test at a 1 s limit
#   (at the default -j, and at -j 1);
#   a second audit of thirty tests of 200k edges over the first (the store of runs);
#   hunt's tests a second against a solution at -j 2 over -j 1;
# and the sandbox's cost: hunt's tests a second at -j 1 with the sandbox over
# without it, and the time it adds to each run.
# FIGURES=speed gives only these four, FIGURES=audit only the first part.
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
  if [[ ${FIGURES:-all} != speed && ! -f $dir/$i.ans ]]; then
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
mapfile -t inputs < <(ls "$dir"/*.in 2>/dev/null)
pass() {  # every program on the inputs given, one after another
  for f in "$@"; do
    for p in "${programs[@]}"; do "$bin/$p" <"$f" >/dev/null; done
  done
}
rounds=${ROUNDS:-3}
figures=${FIGURES:-all}
median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
loadavg() { cut -d' ' -f1-3 /proc/loadavg; }
ratios=() floors=()
for ((r = 1; r <= rounds; ++r)); do
  [[ $figures == speed ]] && break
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
if [[ $figures != speed ]]; then
  printf 'load average now: %s\n' "$(loadavg)"
  printf 'median over %d rounds, as a multiple of (sequential pass / %d cores):\n' "$rounds" "$jobs"
  printf '  the programs alone, split over the cores: %s\n' "$(median "${floors[@]}")"
  printf '  hopsuite audit -j %d:                      %s (target at most 1.10)\n' "$jobs" "$(median "${ratios[@]}")"
fi
[[ $figures == audit ]] && exit 0

# Every audit below has a store of runs of its own, empty at first.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
audit_in() {  # CACHE DIR ARGS...: wall seconds of one audit
  local cache=$1 start
  shift
  start=$(now)
  XDG_CACHE_HOME=$cache "$bin/hopsuite" audit "$@" >/dev/null || true
  elapsed "$start"
}

# 1. A solution that never ends, at a 1 s limit, on four small tests: the
# audit's wall time with it, less without it, per test; at -j 1 (one run at
# a time: at least the 1.5 s of CPU at which it is stopped) and at the
# default -j (all cores, as a setter runs it).
small=build/bench-audit-small
mkdir -p "$small"
for name in typical planted; do
  for copy in 1 2; do
    cp "examples/$name.in" "$small/$name$copy.in"
    cp "examples/$name.ans" "$small/$name$copy.ans"
  done
done
small_tests=4
printf 'int main() {\n  for (volatile unsigned i = 0;; ++i) {\n  }\n}\n' >"$scratch/forever.cpp"
XDG_CACHE_HOME=$scratch/warm "$bin/hopsuite" audit "$small" --solution "$scratch/forever.cpp=time_limit_exceeded" \
  --time-limit 1 -j 1 >/dev/null 2>&1 || true  # compiled once, outside the figures
extras=() extras_all=()
for ((r = 1; r <= rounds; ++r)); do
  for j in 1 "$jobs"; do
    rm -rf "$scratch/with$r-$j" "$scratch/without$r-$j"
    cp -r "$scratch/warm" "$scratch/with$r-$j"
    without=$(audit_in "$scratch/without$r-$j" "$small" --fresh -j "$j" --time-limit 1)
    with=$(audit_in "$scratch/with$r-$j" "$small" --fresh -j "$j" --time-limit 1 \
      --solution "$scratch/forever.cpp=time_limit_exceeded")
    extra=$(awk -v a="$with" -v b="$without" -v n="$small_tests" 'BEGIN { printf "%.2f", (a - b) / n }')
    if [[ $j == 1 ]]; then extras+=("$extra"); else extras_all+=("$extra"); fi
    printf 'never-ending solution, round %d, -j %d: %.1f s with it, %.1f s without, %s s a test (load %s)\n' \
      "$r" "$j" "$with" "$without" "$extra" "$(loadavg)"
  done
done

# 2. Thirty tests of 200k edges, audited twice with one store.
mid=build/bench-audit-200k
mkdir -p "$mid"
for i in $(seq -w 1 30); do
  if [[ ! -f $mid/$i.ans ]]; then
    "$bin/hopsuite" gen -n 50000 -m 200000 -k $((5 + 10#$i)) --plant --seed $((100 + 10#$i)) >"$mid/.$i.in.tmp"
    mv "$mid/.$i.in.tmp" "$mid/$i.in"
    "$bin/hopheap" <"$mid/$i.in" >"$mid/.$i.ans.tmp"
    mv "$mid/.$i.ans.tmp" "$mid/$i.ans"
  fi
done
seconds=()
for ((r = 1; r <= rounds; ++r)); do
  first=$(audit_in "$scratch/store$r" "$mid" -j "$jobs")
  second=$(audit_in "$scratch/store$r" "$mid" -j "$jobs")
  seconds+=("$(awk -v a="$second" -v b="$first" 'BEGIN { printf "%.3f", a / b }')")
  printf 'second audit, round %d: first %.2f s, second %.2f s, ratio %s (load %s)\n' \
    "$r" "$first" "$second" "${seconds[-1]}" "$(loadavg)"
done

# 3. hunt against a solution (hopheap's executable, which never differs) for
# a few seconds, at -j 1 and -j 2 in turn.
rate_of() {  # JOBS [SANDBOX]
  # Exit status 1: no difference found, as expected here.
  { "$bin/hopsuite" hunt "$bin/hopheap" --seconds "${HUNT_SECONDS:-5}" --no-confirm -j "$1" \
    --sandbox "${2:-auto}" || true; } |
    sed -n 's/.*, \([0-9.]*\) tests a second$/\1/p'
}
speedups=()
for ((r = 1; r <= rounds; ++r)); do
  one=$(rate_of 1)
  two=$(rate_of 2)
  speedups+=("$(awk -v a="$two" -v b="$one" 'BEGIN { printf "%.2f", a / b }')")
  printf 'hunt, round %d: %s tests a second at -j 1, %s at -j 2, ratio %s (load %s)\n' \
    "$r" "$one" "$two" "${speedups[-1]}" "$(loadavg)"
done

# 4. The sandbox: hunt at -j 1 with and without it, paired.
kept=() costs=()
for ((r = 1; r <= rounds; ++r)); do
  bare=$(rate_of 1 off)
  walled=$(rate_of 1 auto)
  kept+=("$(awk -v a="$walled" -v b="$bare" 'BEGIN { printf "%.2f", a / b }')")
  costs+=("$(awk -v a="$walled" -v b="$bare" 'BEGIN { printf "%.1f", 1000 / a - 1000 / b }')")
  printf 'sandbox, round %d: %s tests a second without it, %s with it, ratio %s, %s ms a run (load %s)\n' \
    "$r" "$bare" "$walled" "${kept[-1]}" "${costs[-1]}" "$(loadavg)"
done

printf 'load average now: %s\n' "$(loadavg)"
printf 'median over %d rounds:\n' "$rounds"
printf '  a never-ending solution, extra per test at a 1 s limit, -j %d: %s s (aim at most 1.5)\n' "$jobs" "$(median "${extras_all[@]}")"
printf '  the same, -j 1 (stopped at 1.5 s of CPU, one at a time):   %s s\n' "$(median "${extras[@]}")"
printf '  second audit over the first, 30 tests of 200k edges:   %s (aim at most 0.25)\n' "$(median "${seconds[@]}")"
printf '  hunt tests a second, -j 2 over -j 1:                    %s (aim at least 1.6)\n' "$(median "${speedups[@]}")"
printf '  hunt tests a second, sandboxed over not, -j 1:          %s (aim at least 0.5)\n' "$(median "${kept[@]}")"
printf '  what the sandbox adds to a run:                         %s ms\n' "$(median "${costs[@]}")"
