#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer + UBSan), replays every committed
# regression input, then fuzzes each target for a bounded time from its committed seed corpus.
# Fails on any crash, sanitizer report, leak or timeout.
#   FUZZ_SECONDS  time per target (default 60; the text readers' targets take a share of it)
# A long campaign instead (outside CI): FUZZ_RUNS executions per target shared by FUZZ_WORKERS
# worker processes (libFuzzer -jobs/-workers, niced), then the inputs that add coverage merged
# into fuzz/corpus/<target> (-merge=1), to be committed:
#   FUZZ_RUNS=10000000 FUZZ_WORKERS=6 bash scripts/fuzz.sh
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
build=build-fuzz
targets=(sample_fuzzer image_fuzzer run_fuzzer uji_fuzzer labels_fuzzer choices_fuzzer)

# Seconds of one target in the bounded run. The text readers are small and fast (the labels and
# choices readers tens of thousands of inputs a second), so a share of FUZZ_SECONDS covers them
# and the stage stays short on two cores: half for the UJI reader, a sixth for the other two.
seconds_of() {
  local s=$seconds
  case $1 in
    uji_fuzzer) s=$((seconds / 2)) ;;
    labels_fuzzer | choices_fuzzer) s=$((seconds / 6)) ;;
  esac
  echo $((s > 0 ? s : 1))
}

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

if [ -n "${FUZZ_RUNS:-}" ]; then
  workers=${FUZZ_WORKERS:-4}
  for t in "${targets[@]}"; do
    echo "== $t: $FUZZ_RUNS executions over $workers workers"
    work="$build/campaign/$t"
    artifacts="$build/artifacts/$t"
    logs="$build/campaign-logs/$t"
    rm -rf "$logs"
    mkdir -p "$work" "$artifacts" "$logs"
    # Each worker writes fuzz-K.log in the working folder; all share the work corpus.
    if ! (cd "$logs" && nice -n 10 "$OLDPWD/$build/fuzz/$t" "${common[@]}" -jobs="$workers" \
            -workers="$workers" -runs=$(( (FUZZ_RUNS + workers - 1) / workers )) -max_len=4096 \
            -print_final_stats=1 -artifact_prefix="$OLDPWD/$artifacts/" \
            "$OLDPWD/$work" "$OLDPWD/fuzz/corpus/$t" >driver.log 2>&1) ||
       compgen -G "$artifacts/*" >/dev/null; then
      tail -60 "$logs"/fuzz-*.log
      echo "$t: crash or failure; inputs in $artifacts"
      exit 1
    fi
    runs=$(cat "$logs"/fuzz-*.log | sed -n 's/^stat::number_of_executed_units: *//p' |
           awk '{ n += $1 } END { print n }')
    "$build/fuzz/$t" "${common[@]}" -merge=1 "fuzz/corpus/$t" "$work" >"$logs/merge.log" 2>&1
    echo "$t: $runs executions over $workers workers, no crash; fuzz/corpus/$t has" \
         "$(ls "fuzz/corpus/$t" | wc -l) inputs"
  done
  exit 0
fi

# The targets are fuzzed side by side, as many at a time as there are cores (FUZZ_PARALLEL), the
# longest first; each keeps its own time, log and artifacts, and the results are told in the
# targets' order once all have ended.
parallel=${FUZZ_PARALLEL:-$(nproc)}
fuzz_one() {
  local t=$1 t_seconds work artifacts log status=0
  t_seconds=$(seconds_of "$t")
  work="$build/corpus/$t"
  artifacts="$build/artifacts/$t"
  log="$build/$t.log"
  mkdir -p "$work" "$artifacts"
  rm -f "$build/$t.status"
  timeout -k 10 $((t_seconds + 60)) "$build/fuzz/$t" "${common[@]}" -max_total_time="$t_seconds" \
    -max_len=4096 -print_final_stats=1 -artifact_prefix="$artifacts/" \
    "$work" "fuzz/corpus/$t" >"$log" 2>&1 || status=$?
  echo "$status" >"$build/$t.status"
}
by_length=$(for t in "${targets[@]}"; do echo "$(seconds_of "$t") $t"; done | sort -s -k1,1nr | cut -d' ' -f2)
running=0
for t in $by_length; do
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  echo "== $t: fuzzing for $(seconds_of "$t") s"
  fuzz_one "$t" &
  running=$((running + 1))
done
wait
failed=0
for t in "${targets[@]}"; do
  log="$build/$t.log"
  if [ "$(cat "$build/$t.status" 2>/dev/null)" != 0 ]; then
    tail -60 "$log"
    echo "$t: crash or failure; inputs in $build/artifacts/$t"
    failed=1
    continue
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  echo "$t: $runs executions ($rate/s), no crash"
done
exit "$failed"
