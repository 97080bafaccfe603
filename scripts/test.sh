#!/usr/bin/env bash
# Installs what is missing, builds and runs every test, stage by stage:
#   release     the Release build's test suite (CTest)
#   compare     the same energies, to the last bit, from a Debug build and from a clang build
#               (scripts/compare-builds.sh)
#   sanitizers  the test suite again under AddressSanitizer + UBSan (Debug build), and under
#               clang's UBSan (float-cast-overflow in both), with small inputs
#               (GLYPHON_TEST_SMALL=1); the threaded paths under ThreadSanitizer (build-tsan)
#   valgrind    leak checks over whole runs of glyphon-batch
#   fuzzing     the libFuzzer targets, bounded (scripts/fuzz.sh; FUZZ_SECONDS to change it)
#   package     the Debian package (cpack -G DEB) installed into a fresh Debian 12 root made by
#               debootstrap (tests/install/deb_test.py; the root is cached in
#               /var/cache/glyphon-tests, so only a machine's first run fetches it); it runs in
#               the background from the end of the release stage, and is told in its place
#   wine        the Windows build under Wine, when scripts/test-wine.sh is there
#   web         the web build: glyphon-batch.js under node against the native program, and the
#               pages in headless Chromium (tests/web/run.sh)
#   cluster     runs over many workers with Dask on 127.0.0.1, when tests/cluster/run.sh is there
# Every stage runs, whatever the others gave; each prints one line "STAGE: N passed, M failed",
# and the closing line adds up those counts. Exit status 1 when anything failed. Every check is
# bounded in time; one that runs out says "TIMEOUT after N s: WHAT" (CTest's per-test timeouts
# too), and counts as failed.
set -uo pipefail
cd "$(dirname "$0")/.."

# What the run needs besides the repository: Debian 12 as root (or sudo) with Debian's mirror,
# for install-deps.sh and the package stage; and the project's shared folder beside the
# repository (GLYPHON_SHARED=DIR for another place), whose reference results and UJI handwriting
# two checks of the wine stage read.
shared=${GLYPHON_SHARED:-../shared}
echo "needs: Debian 12 as root or with sudo, Debian's package mirror, and $shared (reference/, data/)"
for need in reference/samples.pos reference/uji100.img reference/energies-seed7.txt \
            data/uji-pen-characters/uji-pen-characters-v1.zip; do
  if [ ! -f "$shared/$need" ]; then
    echo "missing: $shared/$need: the wine stage's checks on the reference files and on a UJI" \
         "stream will fail. Put the project's shared folder beside the repository as ../shared," \
         "or give its place as GLYPHON_SHARED=DIR."
  fi
done
# As a full path: the stages' scripts read it from folders of their own.
shared=$(cd "$shared" 2>/dev/null && pwd || echo "$shared")
export GLYPHON_SHARED=$shared

bash scripts/install-deps.sh || { echo "install-deps.sh failed"; exit 1; }
jobs=$(nproc)

stage_lines=()

# report STAGE PASSED FAILED: the stage's result line, kept for the closing line.
report() {
  local line="$1: $2 passed, $3 failed"
  echo "$line"
  stage_lines+=("$line")
}

# bounded SECONDS WHAT COMMAND...: COMMAND with at most SECONDS to run (then its whole process
# group is stopped); when the time runs out it says so, and the status is timeout's 124.
bounded() {
  local seconds=$1 what=$2
  shift 2
  timeout --kill-after=20 "$seconds" "$@"
  local status=$?
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "TIMEOUT after $seconds s: $what"
    return 124
  fi
  return "$status"
}

# ctest_timeouts LOG: a line "TIMEOUT after N s: ctest TEST" for every test that CTest stopped.
ctest_timeouts() {
  sed -nE 's/^.*Test +#[0-9]+: ([^ ]+).*\*\*\*Timeout +([0-9]+)(\.[0-9]+)? sec.*$/TIMEOUT after \2 s: ctest \1/p' "$1" 2>/dev/null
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
ctest_timeouts build/ctest.log
read -r passed failed <<<"$(ctest_counts build/ctest.log)"
build/tests/equivalence/equivalence_test --gtest_filter='*SingleWinner*' 2>/dev/null | grep '^vector paths tested' || true
report release "$passed" "$failed"

# The Debian package's stage, in the background from here on: its output is kept in
# $package_log and told in its place. deb_test.py prints one line per check and
# "package: N passed, M failed" last.
rm -f build/glyphon_*.deb
package_log=$(mktemp)
package_pid=
if [ -x build/glyphon-batch ]; then
  (
    if (cd build && cpack -G DEB >cpack.log 2>&1) && [ -f build/glyphon_*.deb ]; then
      bounded 1500 "deb_test.py" python3 tests/install/deb_test.py build/glyphon_*.deb build/glyphon-batch .
    fi
  ) >"$package_log" 2>&1 </dev/null &
  package_pid=$!
fi

echo "== Debug and clang builds give the same results to the last bit"
passed=0; failed=0
if cmake -S . -B build-debug -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=OFF -DGLYPHON_WINDOW=OFF >/dev/null &&
   cmake --build build-debug -j"$jobs" --target glyphon-batch &&
   bounded 900 "compare-builds.sh, Debug build" bash scripts/compare-builds.sh build/glyphon-batch build-debug/glyphon-batch; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
fi
if CC=clang CXX=clang++ cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
     -DGLYPHON_WINDOW=OFF >/dev/null &&
   cmake --build build-clang -j"$jobs" --target glyphon-batch &&
   bounded 900 "compare-builds.sh, clang build" bash scripts/compare-builds.sh build/glyphon-batch build-clang/glyphon-batch; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
fi
report compare "$passed" "$failed"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer, ThreadSanitizer"
# Both builds also check every conversion of a float to an integer that cannot hold it
# (float-cast-overflow, which -fsanitize=undefined leaves out): a NaN or 1e300 from a file turned
# into a pixel or a grid point. GCC's build runs the whole suite under ASan as well, but
# install_without_window (which builds the project again with the compilers' plain flags, exactly
# as in the Release suite). Clang's UBSan build runs it again without what the first build has
# covered (it would double the stage's time on two cores): the whole-program comparisons, the jobs
# and install checks, the X tests, glyphon-batch's vote and shortlist over many drawings (whose
# code the unit tests of the vote and the shortlist walk in this build too) and the installed
# library's examples (clang links a C program with UBSan's C runtime alone, which lacks what the
# C++ library's checks call).
# GLYPHON_TEST_SMALL=1: the tests that read many images read a few (every check kept, every code
# path still walked); the Release suite above reads them all. The core's libraries are built at
# -O1 in both builds (GLYPHON_CORE_FLAGS: the tests' readings run about twice as fast, while the
# tests and programs around them build at -O0), and neither builds the benchmarks.
rm -f build-asan/ctest.log build-ubsan/ctest.log build-tsan/ctest.log
export GLYPHON_TEST_SMALL=1
if cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DGLYPHON_SANITIZE=ON -DBUILD_TESTING=ON \
     -DGLYPHON_WINDOW=ON -DCMAKE_CXX_FLAGS=-fsanitize=float-cast-overflow \
     -DGLYPHON_CORE_FLAGS=-O1 -DGLYPHON_BENCH=OFF >/dev/null &&
   cmake --build build-asan -j"$jobs"; then
  ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 1200 \
    -E '^install_without_window$' | tee build-asan/ctest.log
fi
ctest_timeouts build-asan/ctest.log
ubsan="-fsanitize=undefined,float-cast-overflow -fno-sanitize-recover=all"
if CC=clang CXX=clang++ cmake -S . -B build-ubsan -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON \
     -DGLYPHON_WINDOW=ON -DCMAKE_C_FLAGS="$ubsan" -DCMAKE_CXX_FLAGS="$ubsan" \
     -DCMAKE_EXE_LINKER_FLAGS="$ubsan" -DCMAKE_SHARED_LINKER_FLAGS="$ubsan" \
     -DGLYPHON_SHARED_NO_UNDEFINED=OFF -DGLYPHON_CORE_FLAGS=-O1 -DGLYPHON_BENCH=OFF >/dev/null &&
   cmake --build build-ubsan -j"$jobs"; then
  ctest --test-dir build-ubsan --output-on-failure -j"$jobs" --timeout 1200 \
    -E '^(Jobs/|Equivalence\.|install_|compare_builds|whole_runs_match|window_|pad_end_to_end|batch_vote_and_shortlist|library_example_installed)' |
    tee build-ubsan/ctest.log
fi
ctest_timeouts build-ubsan/ctest.log
# ThreadSanitizer over what runs on threads: glyphon-batch --jobs, the library reader's threads,
# one image's candidates over helper recognisers, the pad's reading thread (and Ctrl+O while it
# reads). Only the programs and tests of those paths are built. Every family of tests below must
# have run at least one test, so that a renamed test cannot leave the check empty; the pad's are
# counted when the tree has them.
tsan="-fsanitize=thread"
tsan_tests='^(Jobs|Library\.|Reader\.|Shortlist\.SameOn|PadReading|PadThread|pad_end_to_end)'
# The --jobs table's output modes run the same threads (the energies with labels are kept; the
# frames' observers have a test of their own); the clock seed and the block counts read on one
# thread.
tsan_skipped='^(Jobs/JobsMode\.SameOutputAsOneThreadWhateverTheThreadCount/[1234]|Jobs\.ClockSeedIsToldAndRepeats|Reader\.BlockCountsAgainstSets.*)$'
tsan_required=(Jobs Library)
# pad_end_to_end runs its check of Ctrl+O while the pad reads (GLYPHON_PAD_CHECKS=open): the
# reading thread and the window's thread on the same samples and decision.
tsan_targets=(glyphon-batch jobs_test library_test reader_test shortlist_tests glyphon-pad
              glyphon-stream glyphon-samples glyphon-x-helper pad_reading_test pad_thread_test
              glyphon_library)
tsan_failed=0
if cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DGLYPHON_CORE_FLAGS=-O1 -DBUILD_TESTING=ON -DGLYPHON_WINDOW=ON \
     -DGLYPHON_PYTHON=OFF -DCMAKE_C_FLAGS="$tsan" -DCMAKE_CXX_FLAGS="$tsan" \
     -DCMAKE_EXE_LINKER_FLAGS="$tsan" -DCMAKE_SHARED_LINKER_FLAGS="$tsan" >/dev/null; then
  known=$(cmake --build build-tsan --target help | sed -n 's/^\.\.\. \([^ ]*\).*/\1/p')
  targets=()
  for t in "${tsan_targets[@]}"; do grep -qx "$t" <<<"$known" && targets+=("$t"); done
  if cmake --build build-tsan -j"$jobs" --target "${targets[@]}"; then
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" GLYPHON_PAD_CHECKS=open \
      ctest --test-dir build-tsan --output-on-failure -j"$jobs" --timeout 1200 -R "$tsan_tests" \
        -E "$tsan_skipped" |
      tee build-tsan/ctest.log
  fi
fi
ctest_timeouts build-tsan/ctest.log
for family in "${tsan_required[@]}"; do
  if ! grep -qE "Test +#[0-9]+: $family" build-tsan/ctest.log 2>/dev/null; then
    echo "ThreadSanitizer: no test of $family ran (renamed? the pattern is $tsan_tests)"
    tsan_failed=$((tsan_failed + 1))
  fi
done
grep -qE 'Test +#[0-9]+: Pad' build-tsan/ctest.log 2>/dev/null ||
  echo "ThreadSanitizer: no test of the pad's reading thread in this tree"
unset GLYPHON_TEST_SMALL
read -r passed failed <<<"$(ctest_counts build-asan/ctest.log)"
read -r ubsan_passed ubsan_failed <<<"$(ctest_counts build-ubsan/ctest.log)"
read -r tsan_passed tsan_counted <<<"$(ctest_counts build-tsan/ctest.log)"
report sanitizers "$((passed + ubsan_passed + tsan_passed))" \
  "$((failed + ubsan_failed + tsan_counted + tsan_failed))"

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
     bounded 600 "valgrind over the $stream stream" valgrind -q --leak-check=full --show-leak-kinds=all --errors-for-leak-kinds=all \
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
# fuzz.sh prints "TARGET: N executions (R/s), no crash" for each target that passed (the targets
# run side by side, one a core) and ends with status 1 when any failed.
fuzz_log=$(mktemp)
FUZZ_SECONDS=${FUZZ_SECONDS:-60} bounded 1800 "fuzz.sh" bash scripts/fuzz.sh | tee "$fuzz_log"
fuzz_status=${PIPESTATUS[0]}
passed=$(grep -c 'executions .*no crash$' "$fuzz_log")
rm -f "$fuzz_log"
report fuzzing "$passed" "$((fuzz_status != 0 ? 1 : 0))"

echo "== Debian package in a fresh Debian 12 root"
# Started after the Release build (below), in the background: most of its time is the mirror's
# (debootstrap, the package's dependencies), which the builds of the stages in between hide.
if [ -n "$package_pid" ]; then
  wait "$package_pid"
  cat "$package_log"
fi
package_line=$(grep -E '^package: [0-9]+ passed, [0-9]+ failed$' "$package_log" | tail -1)
rm -f "$package_log"
if [ -z "$package_line" ]; then
  tail -20 build/cpack.log 2>/dev/null
  report package 0 1
else
  stage_lines+=("$package_line")   # already printed by deb_test.py
fi

if [ -f scripts/test-wine.sh ]; then
  echo "== Windows build under Wine"
  # test-wine.sh prints its own line "wine: N passed, M failed".
  wine_log=$(mktemp)
  bounded 1800 "test-wine.sh" bash scripts/test-wine.sh | tee "$wine_log"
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
bounded 1200 "tests/web/run.sh" bash tests/web/run.sh | tee "$web_log"
web_status=${PIPESTATUS[0]}
web_line=$(grep -E '^web: [0-9]+ passed, [0-9]+ failed$' "$web_log" | tail -1)
rm -f "$web_log"
if [ -z "$web_line" ]; then
  report web 0 1
else
  read -r _ passed _ failed _ <<<"$web_line"
  if [ "$web_status" -eq 124 ] && [ "$failed" -eq 0 ]; then
    report web "$passed" 1   # stopped after its line
  else
    stage_lines+=("$web_line")
  fi
fi

if [ -f tests/cluster/run.sh ]; then
  echo "== Runs over many workers: Dask on 127.0.0.1"
  # run.sh prints its own line "cluster: N passed, M failed".
  cluster_log=$(mktemp)
  bounded 900 "tests/cluster/run.sh" bash tests/cluster/run.sh | tee "$cluster_log"
  cluster_status=${PIPESTATUS[0]}
  cluster_line=$(grep -E '^cluster: [0-9]+ passed, [0-9]+ failed$' "$cluster_log" | tail -1)
  rm -f "$cluster_log"
  if [ -z "$cluster_line" ]; then
    report cluster 0 1
  else
    read -r _ passed _ failed _ <<<"$cluster_line"
    if [ "$cluster_status" -ne 0 ] && [ "$failed" -eq 0 ]; then
      report cluster "$passed" 1   # a failure that the script did not count
    else
      stage_lines+=("$cluster_line")
    fi
  fi
fi

echo "== Done"
total_passed=0; total_failed=0
for line in "${stage_lines[@]}"; do
  read -r _ passed _ failed _ <<<"$line"
  total_passed=$((total_passed + passed)); total_failed=$((total_failed + failed))
done
echo "tests: $total_passed passed, $total_failed failed (${#stage_lines[@]} stages)"
[ "$total_failed" -eq 0 ]
