#!/usr/bin/env bash
# The main job: opens the window program in the repository root, where "Demo" finds
# data/numeng.pos and input/numeng.1; after each "Demo" the window says on standard error how many
# of the demo's characters it read right (input/numeng.labels) and what reads better. Where there
# is no display, glyphon says so (status 1) and glyphon-batch runs the same demo instead: it says
# which seed it used, prints every image's three best characters and the accuracy against
# input/numeng.labels, writes what the window would show after "Demo" to glyphon-demo.png, and
# ends with the same two lines as the window.
# Usage: bash app/run-window.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
status=0
"$build/glyphon" || status=$?
if [ "$status" -eq 1 ]; then
  # The window seeds its run from the clock; so does this one, with the seed told.
  seed=$(( $(date +%s) % 4294967296 ))
  echo "running the demo without a window (seed $seed; glyphon-batch --seed $seed repeats it):" \
       "the picture goes to glyphon-demo.png"
  out=$(mktemp)
  trap 'rm -f "$out"' EXIT
  "$build/glyphon-batch" --samples data/numeng.pos --images input/numeng.1 --seed "$seed" \
    --labels input/numeng.labels --png glyphon-demo.png | tee "$out"
  # "accuracy: N images, top1 P%, top3 Q%, ...": back to counts of characters.
  read -r images top1 top3 < <(sed -nE \
    's/^accuracy: ([0-9]+) images, top1 ([0-9.]+)%, top3 ([0-9.]+)%.*/\1 \2 \3/p' "$out")
  count() { awk -v n="$images" -v p="$1" 'BEGIN { printf "%d", n * p / 100 + 0.5 }'; }
  echo "the demo read $(count "$top1") of $images characters right" \
       "($(count "$top3") of $images among the three best; input/numeng.labels)"
  echo "this is the described method, one sample per character (data/numeng.pos);" \
       "glyphon-batch --accurate and glyphon-pad read with every shipped drawing per character" \
       "(data/numeng-all.pos), a shortlist and a vote instead"
  exit 0
fi
exit "$status"
