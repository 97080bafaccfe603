#!/usr/bin/env bash
# Runs two builds of glyphon-batch on the same files and seeds and fails unless every energy
# agrees to the last bit.
set -euo pipefail
cd "$(dirname "$0")/.."
a=$1; b=$2
samples=data/numeng.pos; images=input/numeng.1
[ -f "$samples" ] && [ -f "$images" ] || { samples=tests/data/fixture.pos; images=tests/data/fixture.img; }
for seed in 1 2 3; do
  if ! cmp -s <("$a" --samples "$samples" --images "$images" --seed "$seed" --energies) \
              <("$b" --samples "$samples" --images "$images" --seed "$seed" --energies); then
    echo "builds disagree on $samples, $images, seed $seed"; exit 1
  fi
done
echo "builds agree on $samples, $images (seeds 1 2 3)"
