#!/usr/bin/env bash
# The Windows programs: builds glyphon.exe, glyphon-batch.exe, glyphon-pad.exe and their tests
# with mingw-w64 (cmake --preset windows, in build-windows/) and checks them under Wine, in a Wine
# prefix made afresh under build-windows/ and a private Xvfb: the import tables, the compiled
# resources, the core's unit tests, glyphon-batch.exe's output against the Linux build's, the
# window (tests/wine/window_test.py), the pad (tests/wine/pad_test.py, against the Linux pad;
# its screenshots in build-windows/screenshots), and the zip and the installer that cpack makes
# (tests/wine/package_test.py). Compares with the Linux Release build in build/ (scripts/test.sh
# makes it first; LINUX_BUILD=DIR for another). Ends with one line "wine: N passed, M failed".
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-windows
linux=${LINUX_BUILD:-$root/build}
shared=${GLYPHON_SHARED:-$root/../shared}
passed=0
failed=0

result() {   # result STATUS NAME: one check
  if [ "$1" -eq 0 ]; then passed=$((passed + 1)); echo "ok $2"; else failed=$((failed + 1)); echo "FAIL $2"; fi
}
count() {    # count FILE: the "ok"/"FAIL" lines of a checker
  cat "$1"
  passed=$((passed + $(grep -c '^ok ' "$1"))); failed=$((failed + $(grep -c '^FAIL ' "$1")))
}
checker() {  # checker SECONDS NAME LOG COMMAND...: a checker's lines, and whether it ran to its end
  local seconds=$1 name=$2 log=$3 status
  shift 3
  timeout "$seconds" "$@" >"$log" 2>&1
  status=$?
  count "$log"
  if [ "$status" -eq 124 ]; then
    result 1 "$name timed out after $seconds s (its last line: $(tail -1 "$log"))"
  else
    [ "$status" -eq 0 ] || grep -q '^FAIL ' "$log"; result $? "$name ran to its end (status $status)"
  fi
}
finish() {
  echo "wine: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
}

echo "== Windows build (mingw-w64)"
if ! { cmake --preset windows >/dev/null && cmake --build "$build" -j"$(nproc)" >"$build/build.log" 2>&1; }; then
  tail -30 "$build/build.log" 2>/dev/null
  result 1 "the Windows programs build"
  finish
fi
result 0 "the Windows programs build"
[ -x "$linux/glyphon-batch" ] || { result 1 "the Linux build is in $linux"; finish; }

echo "== Imports: the system's own DLLs only"
imports() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p' | tr a-z A-Z | sort | tr '\n' ' '; }
for exe in glyphon.exe glyphon-batch.exe; do
  got=$(imports "$build/$exe")
  extra=$(echo "$got" | tr ' ' '\n' | grep -v -x -e '' -e GDI32.DLL -e KERNEL32.DLL -e USER32.DLL -e MSVCRT.DLL)
  [ -z "$extra" ]; result $? "$exe imports only GDI32, KERNEL32, USER32, msvcrt ($got)"
done
# The pad also has the system's Open and Save dialogs (COMDLG32).
got=$(imports "$build/glyphon-pad.exe")
[ "$got" = "COMDLG32.DLL GDI32.DLL KERNEL32.DLL MSVCRT.DLL USER32.DLL " ]
result $? "glyphon-pad.exe imports only COMDLG32, GDI32, KERNEL32, USER32, msvcrt ($got)"
[ "$(imports "$build/glyphon.exe")" = "GDI32.DLL KERNEL32.DLL MSVCRT.DLL USER32.DLL " ]
result $? "glyphon.exe imports all four"

echo "== Resources"
python3 tests/wine/res_test.py "$build/glyphon.res" >"$build/res.log" 2>&1
count "$build/res.log"

echo "== Wine prefix"
export WINEPREFIX=$build/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
# A server left running on an earlier prefix of the same place would outlive its files.
[ -d "$WINEPREFIX" ] && timeout 20 wineserver -k >/dev/null 2>&1
rm -rf "$WINEPREFIX"
xvfb_pid=""
cleanup() {
  timeout 20 wineserver -k >/dev/null 2>&1
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
}
trap cleanup EXIT
# Every Wine program of the run shares one desktop, made by the first one: it must have the X
# server, or later windows could not be created.
# Xvfb picks a free display itself (-displayfd: one that no other server holds, even one of
# another root on this machine) and writes its number once it listens.
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
display=""
for _ in $(seq 100); do
  # (the number is whole once its line has ended)
  [ "$(wc -l <"$display_file")" -ge 1 ] && { display=$(tr -dc 0-9 <"$display_file"); break; }
  sleep 0.1
done
rm -f "$display_file"
export DISPLAY=":$display"
timeout 120 wineboot -i >/dev/null 2>&1
timeout 60 wineserver -w
# Debian's Wine finds its own fonts only in the prefix: without them the System font would be
# an anti-aliased stand-in.
cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
# Wine draws the frames itself and places the window exactly where it asks to be.
printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\n"Decorated"="N"\n"Managed"="N"\n' \
  >"$build/x11-driver.reg"
timeout 60 wine regedit "$build/x11-driver.reg" >/dev/null 2>&1
timeout 60 wineserver -w
# A server that outlives every program, started without our output: a Wine program started
# later does not hand it the pipe of the caller, which would then never see the end of it.
wineserver -p </dev/null >/dev/null 2>&1
[ -d "$WINEPREFIX/drive_c/windows" ]; result $? "a fresh Wine prefix"

echo "== Core unit tests under Wine"
timeout 300 wine "$build/core_tests.exe" >"$build/core_tests.log" 2>&1
status=$?
tail -3 "$build/core_tests.log"
ran=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) test.*/\1/p' "$build/core_tests.log")
broke=$(sed -n 's/^ *\([0-9]*\) FAILED TEST.*/\1/p' "$build/core_tests.log")
passed=$((passed + ${ran:-0})); failed=$((failed + ${broke:-0}))
[ "$status" -eq 0 ] && [ -n "$ran" ]; result $? "core_tests.exe ends with status 0"

echo "== glyphon-batch.exe against the Linux build"
work=$build/compare
rm -rf "$work" && mkdir -p "$work"
same() {     # same NAME ARGS...: the same output and exit status from both builds
  local name=$1; shift
  (cd "$root" && timeout 300 wine "$build/glyphon-batch.exe" "$@" >"$work/windows.out" 2>/dev/null; echo "status $?" >>"$work/windows.out")
  (cd "$root" && timeout 300 "$linux/glyphon-batch" "$@" >"$work/linux.out" 2>/dev/null; echo "status $?" >>"$work/linux.out")
  cmp -s "$work/windows.out" "$work/linux.out"
  result $? "$name"
}
same "--energies on the demo files, seed 7" --seed 7 --energies
same "--energies, labels and confusions on the demo files, seed 11" --seed 11 --energies \
  --labels input/numeng.labels --confusion "$work/confusion.csv"
same "--plain on the demo files" --seed 3 --plain
# These two read the project's shared folder: its reference results and its UJI handwriting.
where="(the project's shared folder beside the repository as ../shared, or GLYPHON_SHARED=DIR)"
if [ -f "$shared/reference/energies-seed7.txt" ]; then
  same "--energies on the reference files, seed 7" --samples "$shared/reference/samples.pos" \
    --images "$shared/reference/uji100.img" --seed 7 --energies
  wine_out=$(cd "$root" && timeout 300 wine "$build/glyphon-batch.exe" --samples "$shared/reference/samples.pos" \
    --images "$shared/reference/uji100.img" --seed 7 --energies | cmp - "$shared/reference/energies-seed7.txt" && echo same)
  [ "$wine_out" = same ]; result $? "--energies on the reference files: the reference results"
else
  result 1 "the reference files: $shared/reference is missing $where"
fi
# A UJI stream of other writers, with samples of its own.
zip_file=$shared/data/uji-pen-characters/uji-pen-characters-v1.zip
if [ ! -f "$zip_file" ]; then
  result 1 "a UJI stream: $zip_file is missing $where"
elif python3 -m zipfile -e "$zip_file" "$work/uji" >/dev/null 2>&1 &&
     python3 bench/make_uji_stream.py "$work/uji" "$work/stream" 150 >/dev/null 2>&1; then
  same "--energies on a UJI stream, seed 5" --samples "$work/stream/samples.pos" \
    --images "$work/stream/stream.img" --labels "$work/stream/labels.txt" --seed 5 --energies
else
  result 1 "a UJI stream made from $zip_file"
fi
same "a missing file: the same message and status" --images "$work/no-such-file" --seed 1
same "a folder for a file: the same message and status" --images input --seed 1
same "a bad option: the same status" --seed -4
mkdir -p "$work/frames-w" "$work/frames-l"
(cd "$root" && timeout 300 wine "$build/glyphon-batch.exe" --seed 2 --frames "$work/frames-w/f" >/dev/null 2>&1)
(cd "$root" && timeout 300 "$linux/glyphon-batch" --seed 2 --frames "$work/frames-l/f" >/dev/null 2>&1)
[ "$(ls "$work/frames-w/f" 2>/dev/null)" = "$(ls "$work/frames-l/f" 2>/dev/null)" ] &&
  [ -n "$(ls "$work/frames-w/f" 2>/dev/null)" ]
result $? "--frames DIR makes the folder and the same pictures"
# Threads under Windows too: every --jobs gives the output of one thread, and of Linux.
jobs_one=$(cd "$root" && timeout 120 wine "$build/glyphon-batch.exe" --seed 1 --energies --jobs 1 2>/dev/null)
jobs_four=$(cd "$root" && timeout 120 wine "$build/glyphon-batch.exe" --seed 1 --energies --jobs 4 2>/dev/null)
jobs_linux=$(cd "$root" && timeout 120 "$linux/glyphon-batch" --seed 1 --energies --jobs 3 2>/dev/null)
[ -n "$jobs_one" ] && [ "$jobs_one" = "$jobs_four" ] && [ "$jobs_four" = "$jobs_linux" ]
result $? "--jobs 4 on Windows threads: the output of --jobs 1 and of Linux, byte for byte"

echo "== The window under Wine"
checker 600 window_test.py "$build/window.log" python3 tests/wine/window_test.py "$build" \
  "$linux/glyphon-batch" "$root"

echo "== The pad under Wine"
checker 300 pad_test.py "$build/pad.log" python3 tests/wine/pad_test.py "$build" "$linux" "$root" \
  "$build/screenshots"

echo "== The zip and the installer under Wine"
rm -f "$build"/glyphon-*-win64.zip "$build"/glyphon-*-win64.exe
(cd "$build" && cpack -G "ZIP;NSIS" >"$build/cpack.log" 2>&1)
result $? "cpack makes the zip and the installer"
# Debian's python3 (pefile is Debian's python3-pefile), whatever python3 comes first on PATH.
checker 900 package_test.py "$build/package.log" /usr/bin/python3 tests/wine/package_test.py "$build" \
  "$linux/glyphon-batch" "$root"

finish
