#!/usr/bin/env bash
# Leave-writers-out figures of the sample choice: the 11 UJI writers in 6 groups; for each group
# the samples are chosen (as make-data.sh --select chooses them) from the other writers' drawings
# and two fonts on the other writers' images, then glyphon-batch measures them on the group,
# and the figures are pooled over the 1364 images of all groups.
#   scripts/cross-validate.sh WORK UJI   WORK: the folder of scripts/select-samples.py (run with
#                                        --candidate-writers 1-11); UJI: the unzipped UJI files;
#                                        programs from GLYPHON_BUILD (default build)
#   scripts/cross-validate.sh --own WORK UJI
#                                        own samples instead: each writer's first drawings as the
#                                        samples read their second drawings, and the reverse
# Environment: VARIANTS, the choices measured (default "one fixed4"): one (one sample per
# character, as data/numeng.pos is chosen), fixedK (K samples each, as data/numeng-multi.pos),
# budgetK (62 x K samples, more where they gain most), all (after fixed4: those four blocks, then
# every further training drawing and the fonts, as data/numeng-all.pos is made; the decisions
# over it: scripts/accuracy.py measure); SEED (7) of the measuring runs.
set -euo pipefail
own=0
if [ "${1:-}" = --own ]; then own=1; shift; fi
work=$1
uji=$2
build=${GLYPHON_BUILD:-build}
variants=${VARIANTS:-one fixed4}
seed=${SEED:-7}
here=$(cd "$(dirname "$0")" && pwd)

# Pooled figures of the accuracy lines in FILE whose first word is $2.
pool() {
  grep "^$2 .*accuracy" "$1" | awk -v v="$2" '
    { line = $0; sub(/.*accuracy: /, "", line); gsub(/[%,]/, "", line); split(line, f, " ")
      n = f[1]; t1 += int(f[4] * n / 100 + 0.5); t3 += int(f[6] * n / 100 + 0.5)
      f1 += int(f[9] * n / 100 + 0.5); f3 += int(f[11] * n / 100 + 0.5); total += n }
    END { printf "%s pooled: %d images, top1 %.1f%%, top3 %.1f%%, folded top1 %.1f%%, top3 %.1f%%\n",
          v, total, 100 * t1 / total, 100 * t3 / total, 100 * f1 / total, 100 * f3 / total }'
}

if [ $own = 1 ]; then
  # The counts of the candidates' listing: 2.24 x the character's median input point count.
  for w in 1 2 3 4 5 6 7 8 9 10 11; do
    (
      for teach in 0 1; do
        name=$work/own-$w-$teach
        awk -v w="$w" -v i="$teach" '!seen[$1]++ { print $1, "uji:" w ":" i, $3 }' \
          "$work/candidates-f2.24.txt" > "$name.choices"
        "$build/glyphon-samples" --choices "$name.choices" --uji "$uji"/UJIpenchars-w* -o "$name.pos"
        "$build/glyphon-stream" --uji "$uji"/UJIpenchars-w* --writers "$w" --index $((1 - teach)) \
          -o "$name.1" --labels "$name.labels" 2>/dev/null
        "$build/glyphon-batch" --samples "$name.pos" --images "$name.1" --labels "$name.labels" \
          --seed "$seed" --jobs 1 | grep '^accuracy' | sed "s/^/own writer $w teaches with drawing $teach: /"
      done
    ) &
  done | tee "$work/own-results.txt"
  wait
  pool "$work/own-results.txt" own
  exit 0
fi

groups=("1,2 3-11" "3,4 1,2,5-11" "5,6 1-4,7-11" "7,8 1-6,9-11" "9 1-8,10,11" "10,11 1-9")
energies=("$work"/cand-f2.24-*.energies)
select_common=(--candidates "$work/candidates-f2.24.txt" --energies "${energies[@]}"
  --labels "$work/all.labels" --writer-list "$work/all.writers" --fonts futural,rowmans
  --skip-own-writer --passes 10)
for g in "${groups[@]}"; do
  set -- $g
  (
    name=$work/cv-${1//,/_}
    "$build/glyphon-stream" --uji "$uji"/UJIpenchars-w* --writers "$1" -o "$name.1" \
      --labels "$name.labels" 2>/dev/null
    # One sample: the ascent with top-1 weighed more. Block 0 of several: with top-3 weighed more.
    "$build/glyphon-select" "${select_common[@]}" --candidate-writers "$2" --choose-writers "$2" \
      --weights 2,1,2,1 -o "$name-one.choices" > "$name-one.select" 2>&1
    if [ "$variants" != one ]; then
      "$build/glyphon-select" "${select_common[@]}" --candidate-writers "$2" --choose-writers "$2" \
        --weights 1,2,1,2 -o "$name-first.choices" > "$name-first.select" 2>&1
    fi
    for v in $variants; do
      if [ "$v" = all ]; then
        python3 "$here/accuracy.py" all-choices --first "$name-fixed4.choices" \
          --candidates "$work/candidates-f2.24.txt" --writers "$2" -o "$name-all.choices"
      elif [ "$v" != one ]; then
        "$build/glyphon-select" "${select_common[@]}" --candidate-writers "$2" --choose-writers "$2" \
          --weights 1,2,1,2 --start "$name-first.choices" --prototypes "${v//[a-z]/}" \
          --allocate "${v//[0-9]/}" -o "$name-$v.choices" > "$name-$v.select" 2>&1
      fi
      python3 "$here/select-samples.py" --build "$build" --uji "$uji" --assemble "$name-$v.choices" \
        -o "$name-$v.pos" 2>/dev/null
      start=$(date +%s.%N)
      "$build/glyphon-batch" --samples "$name-$v.pos" --prototypes all --images "$name.1" \
        --labels "$name.labels" --seed "$seed" --jobs 1 | grep '^accuracy' | sed "s/^/$v writers $1: /"
      echo "$v writers $1: seconds $(awk "BEGIN { print $(date +%s.%N) - $start }")"
    done
  ) &
done | tee "$work/cv-results.txt"
wait
# Pooled: the percentages back to counts (they are given to 0.1 % of at most 248 images).
for v in $variants; do
  pool "$work/cv-results.txt" "$v"
done
