#!/usr/bin/env bash
# The workbench's rooms and what each may include, as the README's layout
# lists them: a header of a higher room included from a lower one, or a
# namespace that is not its folder's, fails with the file named.
# Usage: scripts/check-layers.sh [tools/hopsuite]
set -uo pipefail
root=${1:-$(dirname "$0")/../tools/hopsuite}
declare -A may=(
  [core]=""
  [folder]="core"
  [input]="core"
  [solutions]="core folder"
  [package]="core folder input solutions"
  [stress]="core input"
  [audit]="core folder input package solutions stress"
  [render]="core folder input package solutions stress audit"
  [cli]="core folder input package solutions stress audit render"
)
faults=0
for room in "${!may[@]}"; do
  [[ -d $root/$room ]] || { echo "no folder $room"; faults=1; continue; }
  for file in "$root/$room"/*.cpp "$root/$room"/*.hpp; do
    [[ -e $file ]] || continue
    while read -r used; do
      [[ $used == "$room" || " ${may[$room]} " == *" $used "* ]] && continue
      echo "$room/$(basename "$file") includes hopsuite/$used/"
      faults=1
    done < <(sed -n 's|^#include "hopsuite/\([a-z_]*\)/.*|\1|p' "$file" | sort -u)
    # core is the workbench's vocabulary: namespace hopsuite itself.
    want="hopsuite::$room"
    [[ $room == core ]] && want=hopsuite
    while read -r ns; do
      [[ $ns == "$want" ]] && continue
      echo "$room/$(basename "$file") opens namespace $ns"
      faults=1
    done < <(sed -n 's/^namespace \(hopsuite[a-z_:]*\) {$/\1/p' "$file" | sort -u)
  done
done
for dir in "$root"/*/; do
  room=$(basename "$dir")
  [[ -v may[$room] ]] || { echo "folder $room is not among the rooms"; faults=1; }
done
exit $faults
