#!/usr/bin/env bash
# Installs what is missing, builds and runs every test, stage by stage:
#   release     the Release build's test suite (CTest)
#   compare     the same energies, to the last bit, from a Debug build and from a clang build
#               (scripts/compare-builds.sh)
#   sanitizers  the test suite again under AddressSanitizer + UBSan (Debug build)
#   valgrind    leak checks over whole runs of glyphon-batch
#   fuzzing     the libFuzzer targets, bounded (scripts/fuzz.sh; FUZZ_SECONDS to change it)
#   wine        the Windows build under Wine, when scripts/test-wine.sh is there
#   web         the web build: glyphon-batch.js under node against the native program, and the
#               pages in headless Chromium (tests/web/run.sh)
# Every stage runs, whatever the others gave; each prints one line "STAGE: N passed, M failed",
# and the closing line adds up those counts. Exit status 1 when anything failed.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh || { echo "install-deps.sh failed"; exit 1; }
jobs=$(nproc)

stage_lines=()

# report STAGE PASSED FAILED: the stage's result line, kept for the closing line.
report() {
  local line="$1: $2 passed, $3 failed"
  echo "$line"
  stage_lines+=("$line")
}

# ctest_counts LOG: "PASSED FAILED" from CTest's summary line "N% tests passed, F tests failed
# out of T"; "0 1" when there is none (the suite did not build or did not run).
ctest_counts() {
  local summary
  summary=$(grep -o '[0-9]* tests failed out of [0-9]*' "$1" 2>/dev/null | tail -1)
  if [ -z "$summary" ]; then
    echo "0 1"
  else
    read -r failed _ _ _ _ total <<<"$summary"
    echo "$((total - failed)) $failed"
  fi
}

echo "== Release build and tests"
rm -f build/ctest.log
if cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DGLYPHON_WINDOW=ON >/dev/null &&
   cmake --build build -j"$jobs"; then
  ctest --test-dir build --output-on-failure -j"$jobs" --timeout 600 | tee build/ctest.log
fi
read -r passed failed <<<"$(ctest_counts build/ctest.log)"
build/tests/equivalence/equivalence_test --gtest_filter='*SingleWinner*' 2>/dev/null | grep '^vector paths tested' || true
report release "$passed" "$failed"

echo "== Debug and clang builds give the same results to the last bit"
passed=0; failed=0
if cmake -S . -B build-debug -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=OFF -DGLYPHON_WINDOW=OFF >/dev/null &&
   cmake --build build-debug -j"$jobs" --target glyphon-batch &&
   bash scripts/compare-builds.sh build/glyphon-batch build-debug/glyphon-batch; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
fi
if CC=clang CXX=clang++ cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
     -DGLYPHON_WINDOW=OFF >/dev/null &&
   cmake --build build-clang -j"$jobs" --target glyphon-batch &&
   bash scripts/compare-builds.sh build/glyphon-batch build-clang/glyphon-batch; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
fi
report compare "$passed" "$failed"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
rm -f build-asan/ctest.log
if cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DGLYPHON_SANITIZE=ON -DBUILD_TESTING=ON \
     -DGLYPHON_WINDOW=ON >/dev/null &&
   cmake --build build-asan -j"$jobs"; then
  ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 1200 |
    tee build-asan/ctest.log
fi
read -r passed failed <<<"$(ctest_counts build-asan/ctest.log)"
report sanitizers "$passed" "$failed"

echo "== Leak check: whole runs of glyphon-batch under valgrind"
# The second stream ends on a partial image that passes pattern generation: its input points
# are allocated but never matched, and the run must still free them. A block the program leaves
# allocated is still reachable through a global pointer, so reachable blocks count too, except
# the libraries' own caches (tests/hardening/valgrind.supp).
passed=0; failed=0
leak_dir=$(mktemp -d)
cat tests/data/fixture.img > "$leak_dir/whole.img"
{ cat tests/data/fixture.img; head -c 5 /dev/zero; } > "$leak_dir/partial.img"
printf '1\n\n3\n' > "$leak_dir/labels.txt"
for stream in whole partial; do
  if [ -x build/glyphon-batch ] &&
     valgrind -q --leak-check=full --show-leak-kinds=all --errors-for-leak-kinds=all \
       --suppressions=tests/hardening/valgrind.supp --error-exitcode=1 \
       build/glyphon-batch --samples tests/data/fixture.pos --images "$leak_dir/$stream.img" --seed 1 \
       --energies --labels "$leak_dir/labels.txt" >/dev/null; then
    echo "no leak ($stream stream)"
    passed=$((passed + 1))
  else
    echo "valgrind reports errors or leaks ($stream stream)"
    failed=$((failed + 1))
  fi
done
rm -rf "$leak_dir"
report valgrind "$passed" "$failed"

echo "== Fuzzing (libFuzzer, bounded)"
# fuzz.sh prints "TARGET: N executions (R/s), no crash" for each target that passed and stops
# at the first failure.
fuzz_log=$(mktemp)
FUZZ_SECONDS=${FUZZ_SECONDS:-60} bash scripts/fuzz.sh | tee "$fuzz_log"
fuzz_status=${PIPESTATUS[0]}
passed=$(grep -c 'executions .*no crash$' "$fuzz_log")
rm -f "$fuzz_log"
report fuzzing "$passed" "$((fuzz_status != 0 ? 1 : 0))"

if [ -f scripts/test-wine.sh ]; then
  echo "== Windows build under Wine"
  # test-wine.sh prints its own line "wine: N passed, M failed".
  wine_log=$(mktemp)
  bash scripts/test-wine.sh | tee "$wine_log"
  wine_status=${PIPESTATUS[0]}
  wine_line=$(grep -E '^wine: [0-9]+ passed, [0-9]+ failed$' "$wine_log" | tail -1)
  rm -f "$wine_log"
  if [ -z "$wine_line" ]; then
    report wine 0 1
  else
    read -r _ passed _ failed _ <<<"$wine_line"
    if [ "$wine_status" -ne 0 ] && [ "$failed" -eq 0 ]; then
      report wine "$passed" 1   # a failure that the script did not count
    else
      stage_lines+=("$wine_line")
    fi
  fi
fi

echo "== Web build: node and headless Chromium"
# run.sh prints its own line "web: N passed, M failed".
web_log=$(mktemp)
bash tests/web/run.sh | tee "$web_log"
web_line=$(grep -E '^web: [0-9]+ passed, [0-9]+ failed$' "$web_log" | tail -1)
rm -f "$web_log"
if [ -z "$web_line" ]; then
  report web 0 1
else
  stage_lines+=("$web_line")
fi

echo "== Done"
total_passed=0; total_failed=0
for line in "${stage_lines[@]}"; do
  read -r _ passed _ failed _ <<<"$line"
  total_passed=$((total_passed + passed)); total_failed=$((total_failed + failed))
done
echo "tests: $total_passed passed, $total_failed failed (${#stage_lines[@]} stages)"
[ "$total_failed" -eq 0 ]
