#!/usr/bin/env bash
# Builds the web build (cmake --preset web) into build-web/: glyphon-batch.js for node, the
# pages' module and the pages themselves. Needs Debian's emscripten (scripts/install-deps.sh).
#
# emscripten's compiler finds its JavaScript helpers (acorn) only through NODE_PATH; the
# emulator of the build is node itself (emcmake's default passes an option that node 20 refuses).
set -euo pipefail
cd "$(dirname "$0")/.."
export NODE_PATH=/usr/share/nodejs
cmake --preset web >/dev/null
jobs=$(nproc)
((jobs > 6)) && jobs=6
cmake --build --preset web -j"${WEB_JOBS:-$jobs}"
