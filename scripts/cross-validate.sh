#!/usr/bin/env bash
# Leave-writers-out figures of the sample choice: the 11 UJI writers in 6 groups; for each group
# the samples are chosen (as make-data.sh --select chooses them) from the other writers' drawings
# and two fonts on the other writers' images, then glyphon-batch measures them on the group.
#   scripts/cross-validate.sh WORK UJI   WORK: the folder of scripts/select-samples.py (run with
#                                        --candidate-writers 1-11); UJI: the unzipped UJI files;
#                                        programs from GLYPHON_BUILD (default build)
set -euo pipefail
work=$1
build=${GLYPHON_BUILD:-build}
uji=$2
groups=("1,2 3-11" "3,4 1,2,5-11" "5,6 1-4,7-11" "7,8 1-6,9-11" "9 1-8,10,11" "10,11 1-9")
energies=("$work"/cand-f2.24-*.energies)
for g in "${groups[@]}"; do
  set -- $g
  (
    name=$work/cv-${1//,/_}
    "$build/glyphon-select" --candidates "$work/candidates-f2.24.txt" --energies "${energies[@]}" \
      --labels "$work/all.labels" --writer-list "$work/all.writers" --candidate-writers "$2" \
      --fonts futural,rowmans --skip-own-writer --choose-writers "$2" --passes 6 \
      --weights 1,2,1,2 -o "$name.choices" > "$name.select" 2>&1
    "$build/glyphon-samples" --choices "$name.choices" --uji "$uji"/UJIpenchars-w* -o "$name.pos"
    "$build/glyphon-stream" --uji "$uji"/UJIpenchars-w* --writers "$1" -o "$name.1" \
      --labels "$name.labels" 2>/dev/null
    "$build/glyphon-batch" --samples "$name.pos" --images "$name.1" --labels "$name.labels" \
      --seed 7 --confusion "$name.csv" | grep -E '^(accuracy|confusions)' | sed "s/^/writers $1: /"
  ) &
done
wait
