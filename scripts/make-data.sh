#!/usr/bin/env bash
# Rebuilds the demo's data from ../shared/data in one command:
#   data/numeng.pos                     the samples, from the choices in scripts/numeng.choices
#   data/numeng-multi.pos               four samples per character (four blocks of 62), from
#                                       scripts/numeng-multi.choices
#   data/numeng-all.pos                 every candidate drawing per character: the four blocks of
#                                       numeng-multi.pos, then a block per further drawing (every
#                                       UJI drawing and two fonts), then all 24 blocks again
#                                       in each variant of SHIPPED_VARIANTS (pen/variants.h: the
#                                       drawings slanted, tilted and made wider or narrower,
#                                       resampled as the originals), from
#                                       scripts/numeng-all.choices; data/numeng-all.params, its
#                                       decision parameters (--select; chosen on the drawings)
#   input/numeng.1, input/numeng.labels the demo stream, real characters of UJI writers 10 and 11
#                                       (scripts/numeng.demo, both writers: at most 17 images,
#                                       the columns of the window's strip)
#
#   scripts/make-data.sh            rebuild both from the committed choices (seconds)
#   scripts/make-data.sh --select   first measure every candidate again and choose anew
#                                   (glyphon-batch over 1364 images per 62 candidates, 24 times;
#                                   about 5 minutes on 6 cores, then 2 minutes of choosing and
#                                   4 of the decision parameters),
#                                   then rebuild them
# Environment: GLYPHON_DATA (default ../shared/data), GLYPHON_BUILD (default build), JOBS (10).
# Needs what scripts/install-deps.sh installs (it is run when a build tool is missing) and the
# UJI Pen Characters zip in GLYPHON_DATA.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
data=${GLYPHON_DATA:-$repo/../shared/data}
build=${GLYPHON_BUILD:-$repo/build}
jobs=${JOBS:-10}
cd "$repo"

zip_file=$data/uji-pen-characters/uji-pen-characters-v1.zip
if [ ! -f "$zip_file" ]; then
  echo "make-data.sh: $zip_file is missing: the UJI Pen Characters zip (in ../shared/data beside" \
       "the repository, or give its parent folder as GLYPHON_DATA=...)" >&2
  exit 1
fi
if ! command -v cmake >/dev/null || ! command -v python3 >/dev/null || ! command -v c++ >/dev/null; then
  bash scripts/install-deps.sh
fi

if [ ! -x "$build/glyphon-samples" ] || [ ! -x "$build/glyphon-stream" ] || [ ! -x "$build/glyphon-batch" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j8 --target glyphon-samples glyphon-stream glyphon-batch glyphon-select
fi

# The variants of the file of many drawings: the list the pad gives its own rounds too.
variants=$(sed -n 's/^inline constexpr const char\* SHIPPED_VARIANTS = "\(.*\)";$/\1/p' pen/variants.h)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Python's own zip module, so that no unzip program is needed.
python3 -m zipfile -e "$zip_file" "$work/uji"
uji=("$work"/uji/UJIpenchars-w*)

if [ "${1:-}" = "--select" ]; then
  # Candidates: both drawings of every character of UJI writers 1-9 and the glyphs of two
  # Hershey single-stroke fonts, each with 2.24 x the character's median input point count
  # (medians over writers 1-9). Chosen on the images of writers 1-9, a UJI candidate being
  # left out on all of its own writer's images; writers 10 and 11 are left for measuring and
  # for the demo stream. The drawings of writers 10 and 11 are measured too, for the samples of
  # several per character below; the energies of a candidate depend a little on its place
  # among the 62 records of its batch (the shuffle's random numbers), so the same batches give
  # the same choice.
  python3 scripts/select-samples.py --build "$build" --uji "$work/uji" --work "$work/select" \
    --jobs "$jobs" --candidate-writers 1-11 --median-writers 1-9 --factors 2.24 \
    --fonts futural,rowmans
  cands=("$work"/select/cand-f2.24-*.energies)
  "$build/glyphon-select" --candidates "$work/select/candidates-f2.24.txt" --energies "${cands[@]}" \
    --labels "$work/select/all.labels" --writer-list "$work/select/all.writers" \
    --candidate-writers 1-9 --fonts futural,rowmans --skip-own-writer --choose-writers 1-9 \
    --test-writers 10-11 --passes 10 --weights 2,1,2,1 -o scripts/numeng.choices
  # Four samples per character, chosen on all eleven writers: block 0 by the ascent with top-3
  # weighed more (which serves several samples better), the three more of each character by
  # medoids of its rank sums. scripts/cross-validate.sh measures both methods leave-writers-out.
  "$build/glyphon-select" --candidates "$work/select/candidates-f2.24.txt" --energies "${cands[@]}" \
    --labels "$work/select/all.labels" --writer-list "$work/select/all.writers" \
    --candidate-writers 1-11 --fonts futural,rowmans --skip-own-writer --choose-writers 1-11 \
    --passes 10 --weights 1,2,1,2 --prototypes 4 --allocate fixed -o scripts/numeng-multi.choices
  # Every drawing: those four blocks, then the further candidates of all eleven writers; the
  # vote, shortlist and size rule chosen on all eleven writers.
  python3 scripts/accuracy.py all-choices --first scripts/numeng-multi.choices \
    --candidates "$work/select/candidates-f2.24.txt" --writers 1-11 --variants "$variants" \
    --vary-first -o scripts/numeng-all.choices
  python3 scripts/accuracy.py params --nested --build "$build" --jobs "$jobs" --work "$work/select" \
    --uji "$work/uji" --choices scripts/numeng-all.choices --most-shortlist 12 -o data/numeng-all.params
fi

"$build/glyphon-samples" --choices scripts/numeng.choices --uji "${uji[@]}" -o data/numeng.pos
python3 scripts/select-samples.py --build "$build" --uji "$work/uji" \
  --assemble scripts/numeng-multi.choices -o data/numeng-multi.pos
python3 scripts/select-samples.py --build "$build" --uji "$work/uji" \
  --assemble scripts/numeng-all.choices -o data/numeng-all.pos
"$build/glyphon-stream" --uji "${uji[@]}" --writers 10,11 --index 1 \
  --chars "$(cat scripts/numeng.demo)" -o input/numeng.1 --labels input/numeng.labels
echo "wrote data/numeng.pos ($(stat -c %s data/numeng.pos) bytes), data/numeng-multi.pos ($(stat -c %s data/numeng-multi.pos) bytes), data/numeng-all.pos ($(stat -c %s data/numeng-all.pos) bytes), input/numeng.1 ($(( $(stat -c %s input/numeng.1) / 1800 )) images), input/numeng.labels"
