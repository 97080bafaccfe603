#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the Release build's test suite, the
# same results from a Debug build, and the test suite under AddressSanitizer + UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)

echo "== Release build and tests"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 600

echo "== Debug build gives the same results to the last bit"
cmake -S . -B build-debug -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=OFF -DGLYPHON_WINDOW=OFF >/dev/null
cmake --build build-debug -j"$jobs" --target glyphon-batch
bash scripts/compare-builds.sh build/glyphon-batch build-debug/glyphon-batch

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DGLYPHON_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 1200
