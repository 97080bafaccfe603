#!/usr/bin/env bash
# Installs what the window and glyphon-batch need (install-deps.sh --run: no test tools, no
# cross compilers), builds those two programs, and runs the main job (app/run-window.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --run
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build -j"$(nproc)" --target glyphon glyphon-batch
exec bash app/run-window.sh build
