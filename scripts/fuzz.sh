#!/usr/bin/env bash
# Fuzzes the programs with libFuzzer, SECONDS each, one after the other:
#   scripts/fuzz.sh SECONDS [PROGRAM...]      (all fifteen and the validator
#                                             when none is named)
# "validator" names the target over the input validator of `hopsuite check`.
# Builds the targets in build-fuzz (clang, ASan + UBSan + libFuzzer). Per
# program, out/fuzz/<program>/ keeps the growing corpus, the log and the
# findings (crash-*, leak-*, timeout-*, oom-*); out/fuzz/summary.tsv gets
# one line per run. Environment: HOP_FUZZ_BUILD (build folder),
# HOP_FUZZ_OUT (output folder), HOP_FUZZ_ARGS (more libFuzzer flags).
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ $# -lt 1 || ! $1 =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/fuzz.sh SECONDS [PROGRAM...]" >&2
  exit 2
fi
seconds=$1
shift
build=${HOP_FUZZ_BUILD:-build-fuzz}
out=${HOP_FUZZ_OUT:-out/fuzz}

bash scripts/install-deps.sh
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target fuzzers -j"$(nproc)"

programs=("$@")
if [[ ${#programs[@]} -eq 0 ]]; then
  for target in "$build"/bin/fuzz-*; do
    name=${target##*/fuzz-}
    [[ $name == replay ]] || programs+=("$name")
  done
fi

mkdir -p "$out"
[[ -f $out/summary.tsv ]] || printf 'date\tprogram\tseconds\texecutions\tfindings\n' >"$out/summary.tsv"
found_any=0
for program in "${programs[@]}"; do
  target=$build/bin/fuzz-$program
  if [[ ! -x $target ]]; then
    echo "fuzz: no target for $program" >&2
    exit 2
  fi
  dir=$out/$program
  mkdir -p "$dir/corpus" "$dir/findings"
  before=$(find "$dir/findings" -type f | sort)
  echo "== $program: $seconds s"
  # New inputs go to the first folder only; the checked-in ones are seeds.
  # shellcheck disable=SC2086
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -dict=fuzz/hop.dict -print_final_stats=1 -artifact_prefix="$dir/findings/" \
    ${HOP_FUZZ_ARGS:-} "$dir/corpus" fuzz/corpus fuzz/regression >"$dir/log.txt" 2>&1 || true
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log.txt" | tail -1)
  took=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$dir/log.txt" | tail -1)
  fresh=$(comm -13 <(echo "$before") <(find "$dir/findings" -type f | sort) | sed '/^$/d')
  new=$(echo -n "$fresh" | grep -c . || true)
  printf '%s\t%s\t%s\t%s\t%s\n' "$(date -u +%FT%TZ)" "$program" "${took:-$seconds}" "${runs:-?}" "$new" \
    >>"$out/summary.tsv"
  echo "   ${runs:-?} executions, $new new finding(s)"
  if ((new > 0)); then
    found_any=1
    grep -E "ERROR|invariant broken|SUMMARY" "$dir/log.txt" | head -5 | sed 's/^/   /'
    echo "$fresh" | sed 's/^/   /'
  fi
done
if ((found_any)); then
  echo "fuzz: findings above; reproduce one with $build/bin/fuzz-<program> <file>" >&2
  exit 1
fi
