#!/usr/bin/env bash
# Every command's outputs on the bundled example and the fixtures, in one
# folder: standard output and error, exit status, JSON, page and the files a
# command writes. Two snapshots (before and after a change) compare with
#   diff -r <(scripts/snapshot-outputs.sh --mask A) ...
# or simply `diff -r A B` after `--mask`, which blanks what timing changes.
# Usage: scripts/snapshot-outputs.sh OUT [BIN]   (BIN: default build/bin)
#        scripts/snapshot-outputs.sh --mask OUT
set -uo pipefail

if [[ ${1:-} == --mask ]]; then
  # Times, memory figures and the temporary folders differ from run to run.
  find "$2" -type f -print0 | xargs -0 sed -i -E \
    -e 's/[0-9]+\.[0-9]+/#.#/g' -e 's/[0-9]+ ms/# ms/g' -e 's/[0-9]+ MiB/# MiB/g' \
    -e 's#/tmp/[A-Za-z0-9._/-]+#TMP#g' -e 's/"(peak_mib|cpu_seconds|wall_seconds|seconds|max_seconds|max_peak_mib|max_cpu_seconds|runs_reused|runs_made)": [0-9]+/"\1": #/g'
  exit 0
fi

out=${1:?usage: snapshot-outputs.sh OUT [BIN]}
bin=$(cd "${2:-build/bin}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CACHE_HOME=$work/cache COLUMNS=120

n=0
# snap NAME CMD...: runs in a fresh copy of the example and the fixtures.
snap() {
  local name=$1
  shift
  n=$((n + 1))
  local dir=$work/run$n
  mkdir -p "$dir"
  cp -r "$root/examples" "$dir/examples"
  cp -r "$root/tests/hopsuite/fixtures" "$dir/fixtures"
  (cd "$dir" && "$@" >"$out/$name.out" 2>"$out/$name.err")
  echo $? >"$out/$name.status"
  # What the command wrote: every file that differs from the originals.
  (cd "$dir" && diff -r "$root/examples" examples; diff -r "$root/tests/hopsuite/fixtures" fixtures) \
    >"$out/$name.files" 2>&1
  for f in "$dir"/*.json "$dir"/*.html "$dir"/*.dot; do
    [[ -e $f ]] && cp "$f" "$out/$name.$(basename "$f")"
  done
  if [[ -d $dir/made ]]; then
    (cd "$dir/made" && find . -type f | sort | while read -r f; do echo "== $f"; cat "$f"; done) >"$out/$name.made"
  fi
  rm -rf "$dir"
}

h=$bin/hopsuite
snap audit-examples "$h" audit examples -j 2 --fresh --json a.json --html a.html
snap audit-examples-again "$h" audit examples -j 2
snap audit-examples-package "$h" audit examples/package -j 2 --fresh --json a.json --html a.html
snap audit-examples-strict "$h" audit examples -j 2 --fresh --strict --compare exact --wide
for f in open-2025 open-checked open-weak polygon polygon-checked polygon-generated polygon-weak setter; do
  snap "audit-$f" "$h" audit "fixtures/$f" -j 2 --fresh --json a.json --html a.html
done
snap audit-fix-package "$h" audit examples/package -j 2 --fresh --fix --group secret/group2
snap audit-fix-flat "$h" audit fixtures/setter -j 2 --fresh --fix
snap audit-fix-polygon "$h" audit fixtures/polygon -j 2 --fresh --fix
snap audit-solutions "$h" audit examples -j 2 --fresh --time-limit 1 \
  --solution "$root/tests/hopsuite/fixtures/solutions/wrong.cpp=wrong_answer" --json a.json
snap run-table "$h" run examples/typical.in examples/planted.in examples/zero-hops.in
snap run-json "$h" run examples/typical.in examples/planted.in --format json
snap run-csv "$h" run examples --format csv
snap gen "$h" gen -n 9 -m 14 -k 4 --seed 7 --plant
snap check "$h" check examples/typical.in examples/planted.in --strict
snap check-judge bash -c "$h check --judge testlib <examples/typical.in"
snap dot "$h" dot examples/typical.in
snap hunt "$h" hunt hopheap-total --seed 3 --tests 20000
snap hunt-into "$h" hunt hopheap-total --seed 3 --tests 20000 --into examples/package --group secret/group1
snap killset "$h" killset --out made --seed 2 --pool 400
snap killset-package "$h" killset --out made --layout package --seed 2 --pool 400
echo "$n snapshots in $out"
