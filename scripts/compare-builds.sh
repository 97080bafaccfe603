#!/usr/bin/env bash
# Runs two builds of glyphon-batch on the same files and seeds and fails unless both end with
# status 0, both print results ("top" lines), and every energy agrees to the last bit.
#   bash scripts/compare-builds.sh PROGRAM_A PROGRAM_B   (paths from the repository root)
set -euo pipefail
cd "$(dirname "$0")/.."
a=$1; b=$2
samples=data/numeng.pos; images=input/numeng.1
[ -f "$samples" ] && [ -f "$images" ] || { samples=tests/data/fixture.pos; images=tests/data/fixture.img; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for seed in 1 2 3; do
  for side in a b; do
    program=${!side}
    status=0
    "$program" --samples "$samples" --images "$images" --seed "$seed" --energies \
      > "$out/$side" 2> "$out/$side.err" || status=$?
    if [ "$status" -ne 0 ]; then
      echo "$program ends with status $status on $samples, $images, seed $seed"
      head -c 300 "$out/$side.err"; exit 1
    fi
    if ! grep -q '^top ' "$out/$side"; then
      echo "$program prints no result on $samples, $images, seed $seed"; exit 1
    fi
  done
  if ! cmp -s "$out/a" "$out/b"; then
    echo "builds disagree on $samples, $images, seed $seed"; exit 1
  fi
done
echo "builds agree on $samples, $images (seeds 1 2 3)"
