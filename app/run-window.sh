#!/usr/bin/env bash
# The main job: opens the window program in the repository root, where "Demo" finds
# data/numeng.pos and input/numeng.1. Where there is no display, glyphon says so (status 1) and
# glyphon-batch runs the same demo instead: it prints every image's three best characters and the
# accuracy against input/numeng.labels, and writes what the window would show after "Demo" to
# glyphon-demo.png.
# Usage: bash app/run-window.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
status=0
"$build/glyphon" || status=$?
if [ "$status" -eq 1 ]; then
  echo "running the demo without a window: the picture goes to glyphon-demo.png"
  exec "$build/glyphon-batch" --samples data/numeng.pos --images input/numeng.1 \
    --labels input/numeng.labels --png glyphon-demo.png
fi
exit "$status"
