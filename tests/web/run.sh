#!/usr/bin/env bash
# The web stage: builds build-web (scripts/build-web.sh), then
#   - runs build-web/glyphon-batch.js under node with glyphon-batch's options on real files and
#     compares every output with the native build's (build/glyphon-batch), byte for byte, the
#     pictures pixel for pixel;
#   - drives the pages in headless Chromium (demo_page_test.py, pad_page_test.py).
# Prints "ok NAME" or "FAIL NAME" per case and ends with "web: N passed, M failed". Every
# command is bounded (WEB_TIMEOUT seconds, 600 by default). Exit status 1 when anything failed.
set -uo pipefail
cd "$(dirname "$0")/../.."
limit=${WEB_TIMEOUT:-600}
passed=0; failed=0
pass() { echo "ok $1"; passed=$((passed + 1)); }
fail() { echo "FAIL $1"; failed=$((failed + 1)); }
finish() { echo "web: $passed passed, $failed failed"; [ "$failed" -eq 0 ]; exit; }

native=build/glyphon-batch
if ! timeout "$limit" bash scripts/build-web.sh >/dev/null; then
  fail "web build"; finish
fi
pass "web build"
[ -x "$native" ] || { fail "native glyphon-batch to compare with (build it first)"; finish; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# node runs the program with the options given, as anyone would run it.
web_batch() { timeout "$limit" node build-web/glyphon-batch.js "$@"; }

# same NAME OPTIONS...: standard output, standard error and exit status of both builds, byte
# for byte.
same() {
  local name=$1; shift
  "$native" "$@" >"$work/native.out" 2>"$work/native.err"; local native_status=$?
  web_batch "$@" >"$work/web.out" 2>"$work/web.err"; local web_status=$?
  if [ "$native_status" -eq "$web_status" ] && cmp -s "$work/native.out" "$work/web.out" &&
     cmp -s "$work/native.err" "$work/web.err" && [ -s "$work/native.out" -o -s "$work/native.err" ]; then
    pass "$name"
  else
    fail "$name (status $native_status and $web_status; $(cmp "$work/native.out" "$work/web.out" 2>&1 | head -1) $(cmp "$work/native.err" "$work/web.err" 2>&1 | head -1))"
  fi
}

if [ -f ../shared/reference/samples.pos ]; then
  # The reference run: the native energies are the file itself.
  if web_batch --samples ../shared/reference/samples.pos --images ../shared/reference/uji100.img \
       --seed 7 --energies 2>/dev/null | cmp -s - ../shared/reference/energies-seed7.txt; then
    pass "reference energies, seed 7"
  else
    fail "reference energies, seed 7"
  fi
fi
same "fixture energies" --samples tests/data/fixture.pos --images tests/data/fixture.img --seed 1 --energies
same "demo files --plain" --seed 7 --plain
same "demo files --energies" --seed 3 --energies
same "demo files --labels --confusion" --seed 7 --labels input/numeng.labels --confusion "$work/confusion.csv"
same "four blocks --prototypes all --energies" --samples data/numeng-multi.pos --prototypes all --seed 5 --energies
same "--chars 10 --cell 2" --seed 11 --chars 10 --cell 2
same "--jobs 3 (matched on one thread)" --seed 7 --energies --jobs 3
same "missing sample file" --samples "$work/none.pos" --seed 1
same "bad option" --chars 2

# The pictures: --png and --frames of both builds, pixel for pixel (ImageMagick decodes them).
pixels() { convert "$1" -depth 8 rgb:- | sha256sum; }
mkdir -p "$work/native-frames" "$work/web-frames"
"$native" --seed 7 --png "$work/native.png" --frames "$work/native-frames" >/dev/null 2>&1
web_batch --seed 7 --png "$work/web.png" --frames "$work/web-frames" >/dev/null 2>&1
if [ -f "$work/web.png" ] && [ "$(pixels "$work/native.png")" = "$(pixels "$work/web.png")" ]; then
  pass "--png pixels"
else
  fail "--png pixels"
fi
frames_same=1
for f in "$work"/native-frames/*.png; do
  g="$work/web-frames/$(basename "$f")"
  [ -f "$g" ] && [ "$(pixels "$f")" = "$(pixels "$g")" ] || frames_same=0
done
if [ "$frames_same" -eq 1 ] && [ "$(ls "$work/native-frames" | wc -l)" -eq "$(ls "$work/web-frames" | wc -l)" ] &&
   [ "$(ls "$work/native-frames" | wc -l)" -gt 0 ]; then
  pass "--frames pixels"
else
  fail "--frames pixels"
fi

# The pages in headless Chromium: each script prints "ok NAME" / "FAIL NAME: why".
for script in demo_page_test.py pad_page_test.py; do
  [ -f "tests/web/$script" ] || continue
  timeout "$limit" /usr/bin/python3 "tests/web/$script" >"$work/browser.log" 2>&1
  status=$?
  cat "$work/browser.log"
  ok=$(grep -c '^ok ' "$work/browser.log")
  bad=$(grep -c '^FAIL ' "$work/browser.log")
  passed=$((passed + ok)); failed=$((failed + bad))
  if [ "$status" -ne 0 ] && [ "$bad" -eq 0 ]; then
    fail "$script (status $status)"
  fi
done
finish
