#!/usr/bin/env bash
# The library as a user gets it: `cmake --install` of this build into a scratch prefix, the
# example under examples/ configured with find_package(glyphon) against it and built, a second
# build of it through pkg-config, and both run on the shipped samples and the demo stream.
#   example_test.sh SOURCE_DIR BUILD_DIR CXX [FLAGS]   (FLAGS: what the build compiled with)
set -uo pipefail
source=$1 build=$2 cxx=$3 flags=${4:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL $*"; exit 1; }

cmake --install "$build" --prefix "$scratch/prefix" >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log"; fail "cmake --install"; }
for f in include/glyphon/glyphon.h lib/libglyphon.a lib/cmake/glyphon/glyphon-config.cmake lib/pkgconfig/glyphon.pc; do
  [ -f "$scratch/prefix/$f" ] || fail "installed $f"
done
cmake -S "$source/examples" -B "$scratch/example" -DCMAKE_CXX_COMPILER="$cxx" \
      -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
      -DCMAKE_PREFIX_PATH="$scratch/prefix" >"$scratch/configure.log" 2>&1 ||
  { cat "$scratch/configure.log"; fail "configure the example with find_package(glyphon)"; }
cmake --build "$scratch/example" >"$scratch/build.log" 2>&1 || { cat "$scratch/build.log"; fail "build the example"; }
PKG_CONFIG_PATH="$scratch/prefix/lib/pkgconfig" \
  "$cxx" -std=c++20 $flags "$source/examples/read_strokes.cpp" -o "$scratch/read_strokes_pc" \
  $(PKG_CONFIG_PATH="$scratch/prefix/lib/pkgconfig" pkg-config --cflags --libs glyphon) ||
  fail "build the example through pkg-config"

# Run where no source tree is: the installed data files.
data="$scratch/prefix/share/glyphon"
out=$(cd / && "$scratch/example/read_strokes" "$data/data/numeng.pos" "$data/input/numeng.1") ||
  fail "run the example"
echo "$out" | head -3
echo "$out" | grep -q '^strokes: [0-9A-Za-z] [0-9A-Za-z] [0-9A-Za-z] (rank sums ' || fail "the strokes read"
images=$(echo "$out" | grep -c '^image ')
[ "$images" -ge 10 ] || fail "the demo stream's images read ($images)"
# The same program built through pkg-config says the same.
[ "$(cd / && "$scratch/read_strokes_pc" "$data/data/numeng.pos" "$data/input/numeng.1")" = "$out" ] ||
  fail "the pkg-config build answers the same"
echo "ok   the example built and run against the installed library"
