#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the Release build's test suite, the
# same results from a Debug build, and the test suite under AddressSanitizer + UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)

echo "== Release build and tests"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DGLYPHON_WINDOW=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 600 | tee build/ctest.log
release_tests=$(grep -o 'tests failed out of [0-9]*' build/ctest.log | grep -o '[0-9]*$')

echo "== Debug build gives the same results to the last bit"
cmake -S . -B build-debug -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=OFF -DGLYPHON_WINDOW=OFF >/dev/null
cmake --build build-debug -j"$jobs" --target glyphon-batch
bash scripts/compare-builds.sh build/glyphon-batch build-debug/glyphon-batch

echo "== clang gives the same results as GCC"
CC=clang CXX=clang++ cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DGLYPHON_WINDOW=OFF >/dev/null
cmake --build build-clang -j"$jobs" --target glyphon-batch
bash scripts/compare-builds.sh build/glyphon-batch build-clang/glyphon-batch

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DGLYPHON_SANITIZE=ON -DBUILD_TESTING=ON -DGLYPHON_WINDOW=ON >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 1200 |
  tee build-asan/ctest.log
asan_tests=$(grep -o 'tests failed out of [0-9]*' build-asan/ctest.log | grep -o '[0-9]*$')

echo "== Leak check: whole runs of glyphon-batch under valgrind"
# The second stream ends on a partial image that passes pattern generation: its input points
# are allocated but never matched, and the run must still free them. A block the program leaves
# allocated is still reachable through a global pointer, so reachable blocks count too, except
# the libraries' own caches (tests/hardening/valgrind.supp).
leak_dir=$(mktemp -d)
cat tests/data/fixture.img > "$leak_dir/whole.img"
{ cat tests/data/fixture.img; head -c 5 /dev/zero; } > "$leak_dir/partial.img"
printf '1\n\n3\n' > "$leak_dir/labels.txt"
for stream in whole partial; do
  valgrind -q --leak-check=full --show-leak-kinds=all --errors-for-leak-kinds=all \
    --suppressions=tests/hardening/valgrind.supp --error-exitcode=1 \
    build/glyphon-batch --samples tests/data/fixture.pos --images "$leak_dir/$stream.img" --seed 1 \
    --energies --labels "$leak_dir/labels.txt" >/dev/null ||
    { echo "valgrind reports errors or leaks ($stream stream)"; exit 1; }
  echo "no leak ($stream stream)"
done
rm -rf "$leak_dir"

echo "== Fuzzing (libFuzzer, bounded)"
FUZZ_SECONDS=${FUZZ_SECONDS:-60} bash scripts/fuzz.sh

echo "== Done"
echo "tests: $((release_tests + asan_tests)) passed, 0 failed"
