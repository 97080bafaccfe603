#!/usr/bin/env bash
# Builds the web build (cmake --preset web) into build-web/: glyphon-batch.js for node, the
# pages' module and the pages themselves. Needs Debian's emscripten (scripts/install-deps.sh).
#
# The preset sets what emscripten needs here: NODE_PATH for its JavaScript helpers (acorn) and
# node itself as the emulator (emcmake's default passes an option that node 20 refuses).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset web >/dev/null
jobs=$(nproc)
((jobs > 6)) && jobs=6
cmake --build --preset web -j"${WEB_JOBS:-$jobs}"
