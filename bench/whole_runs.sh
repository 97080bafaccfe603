#!/bin/bash
# Whole runs of glyphon-batch --energies against glyphon-batch-literal, side by side, with the
# same output checked byte for byte: 300 UJI images with the shipped samples, and 20 heavy
# images (about 250 input points) against samples of 700 to 1000 points. One core (--jobs 1,
# pinned with taskset when it is there), then every core (the default --jobs) for glyphon-batch.
# Prints wall and user seconds and peak resident memory (/usr/bin/time).
#
#     bench/whole_runs.sh [BUILD_DIR [UJI_ZIP]]
set -euo pipefail
build=${1:-build}
zip=${2:-../shared/data/uji-pen-characters/uji-pen-characters-v1.zip}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
here=$(cd "$(dirname "$0")" && pwd)

unzip -q -o "$zip" -d "$work/uji"
uji_dir=$(dirname "$(find "$work/uji" -name 'UJIpenchars-w01' | head -1)")
python3 "$here/make_uji_stream.py" "$uji_dir" "$work/uji300" 300
python3 "$here/make_heavy_stream.py" "$work/heavy" 20
pin=()
if command -v taskset >/dev/null; then pin=(taskset -c 1); fi

# run NAME PROGRAM ARGS...: one timed run, its output kept in $work/NAME.out.
run() {
  local name=$1; shift
  /usr/bin/time -f "$name: %e s wall, %U s user, %M KB peak" "$@" --seed 7 --energies > "$work/$name.out"
}

for set in uji heavy; do
  if [ $set = uji ]; then
    args=(--samples "$here/../data/numeng.pos" --images "$work/uji300/stream.img")
  else
    args=(--samples "$work/heavy/samples.pos" --images "$work/heavy/stream.img")
  fi
  run "$set-literal" "${pin[@]}" "$build/glyphon-batch-literal" --jobs 1 "${args[@]}"
  # default: the path chosen per training; then each path as GLYPHON_VECTOR names it.
  run "$set-default" "${pin[@]}" "$build/glyphon-batch" --jobs 1 "${args[@]}"
  cmp "$work/$set-literal.out" "$work/$set-default.out"
  for path in avx512 avx2 plain; do
    GLYPHON_VECTOR=$path run "$set-$path" "${pin[@]}" "$build/glyphon-batch" --jobs 1 "${args[@]}" || continue
    cmp "$work/$set-literal.out" "$work/$set-$path.out"
  done
  run "$set-all-cores" "$build/glyphon-batch" "${args[@]}"
  cmp "$work/$set-literal.out" "$work/$set-all-cores.out"
done
echo "outputs identical"
