#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer + UBSan), replays every committed
# regression input, then fuzzes each target for a bounded time from its committed seed corpus.
# Fails on any crash, sanitizer report, leak or timeout.
#   FUZZ_SECONDS  time per target (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
build=build-fuzz
targets=(sample_fuzzer image_fuzzer run_fuzzer)

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLYPHON_FUZZ=ON \
  -DGLYPHON_SANITIZE=ON -DBUILD_TESTING=OFF -DGLYPHON_WINDOW=OFF >/dev/null
cmake --build "$build" -j8 --target "${targets[@]}"

# -close_fd_mask=1: the fatal messages of the runs would flood standard output.
common=(-timeout=10 -rss_limit_mb=2048 -close_fd_mask=1)
for t in "${targets[@]}"; do
  if compgen -G "fuzz/regressions/$t/*" >/dev/null; then
    echo "== $t: replaying fuzz/regressions/$t"
    "$build/fuzz/$t" "${common[@]}" fuzz/regressions/$t/* 2>"$build/$t-replay.log" ||
      { tail -50 "$build/$t-replay.log"; echo "$t: a regression input fails"; exit 1; }
  fi
done

for t in "${targets[@]}"; do
  echo "== $t: fuzzing for $seconds s"
  work="$build/corpus/$t"
  artifacts="$build/artifacts/$t"
  mkdir -p "$work" "$artifacts"
  log="$build/$t.log"
  if ! timeout -k 10 $((seconds + 60)) "$build/fuzz/$t" "${common[@]}" -max_total_time="$seconds" \
       -max_len=4096 -print_final_stats=1 -artifact_prefix="$artifacts/" \
       "$work" "fuzz/corpus/$t" >"$log" 2>&1; then
    tail -60 "$log"
    echo "$t: crash or failure; inputs in $artifacts"
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  echo "$t: $runs executions ($rate/s), no crash"
done
