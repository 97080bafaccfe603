#!/usr/bin/env bash
# The library as a user gets it: `cmake --install` of this build into a scratch prefix (the
# shared library with its soname, the static one, the C and C++ headers, the CMake package and
# the pkg-config file), the examples under examples/ configured with find_package(glyphon)
# against it and built (C++ on the shared and on the static library, C on the shared one), the
# C++ and C examples built again through pkg-config, and all run from / on the installed data:
# the C example reads the demo stream in chunks and must print what the installed glyphon-batch
# prints, byte for byte.
#   example_test.sh SOURCE_DIR BUILD_DIR CXX [FLAGS] [CC]   (FLAGS: what the build compiled with)
set -uo pipefail
source=$1 build=$2 cxx=$3 flags=${4:-} cc=${5:-cc}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL $*"; exit 1; }

cmake --install "$build" --prefix "$scratch/prefix" >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log"; fail "cmake --install"; }
prefix=$scratch/prefix
for f in include/glyphon/glyphon.h include/glyphon/glyphon_c.h include/glyphon/version.h lib/libglyphon.a \
         lib/libglyphon.so lib/cmake/glyphon/glyphon-config.cmake lib/pkgconfig/glyphon.pc bin/glyphon-batch; do
  [ -e "$prefix/$f" ] || fail "installed $f"
done
soname=$(objdump -p "$prefix/lib/libglyphon.so" | awk '$1 == "SONAME" {print $2}')
[ "$soname" = "libglyphon.so.1" ] && [ -f "$prefix/lib/$soname" ] || fail "the soname libglyphon.so.1 ($soname)"
# The shared library exports glyphon's names alone, and the headers declare nothing else.
others=$(nm -D --defined-only -C "$prefix/lib/libglyphon.so" | awk '{ $1 = ""; $2 = ""; print }' |
         grep -v '^ *glyphon' | head -5)
[ -z "$others" ] || fail "libglyphon.so exports names that are not glyphon's: $others"
# (glyphon.h: nothing outside `namespace glyphon` but comments and preprocessor lines;
# glyphon_c.h: every type glyphon_*.)
outside=$(awk '/^namespace glyphon \{/ {inside = 1; next} /^\}  \/\/ namespace glyphon/ {inside = 0; next}
               !inside && !/^(\/\/|#|$)/' "$prefix/include/glyphon/glyphon.h")
[ -z "$outside" ] || fail "glyphon.h declares outside namespace glyphon: $outside"
grep -nE '^(typedef )?(struct|enum|union) [A-Za-z_]' "$prefix/include/glyphon/glyphon_c.h" | grep -vE '(struct|enum|union) glyphon_' &&
  fail "glyphon_c.h declares a type not named glyphon_"

cmake -S "$source/examples" -B "$scratch/example" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_C_COMPILER="$cc" \
      -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
      -DCMAKE_PREFIX_PATH="$prefix" >"$scratch/configure.log" 2>&1 ||
  { cat "$scratch/configure.log"; fail "configure the examples with find_package(glyphon)"; }
cmake --build "$scratch/example" >"$scratch/build.log" 2>&1 || { cat "$scratch/build.log"; fail "build the examples"; }
# (ldd's whole output first: with pipefail, grep -q leaving at its first match can end ldd with
# SIGPIPE and fail the pipe although the line was there.)
shared_libs=$(ldd "$scratch/example/read_stream")
grep -q "libglyphon.so.1 => $prefix/lib" <<<"$shared_libs" || fail "read_stream links libglyphon.so.1"
static_libs=$(ldd "$scratch/example/read_strokes_static")
grep -q libglyphon <<<"$static_libs" && fail "read_strokes_static links the static library"
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
"$cxx" -std=c++20 $flags "$source/examples/read_strokes.cpp" -o "$scratch/read_strokes_pc" \
  $(pkg-config --cflags --libs glyphon) -Wl,-rpath,"$prefix/lib" || fail "build the C++ example through pkg-config"
"$cc" -std=c99 -Wall -Wextra -pedantic -Werror $flags "$source/examples/read_stream.c" -o "$scratch/read_stream_pc" \
  $(pkg-config --cflags --libs glyphon) -Wl,-rpath,"$prefix/lib" || fail "build the C example through pkg-config"

# Run where no source tree is: the installed data files.
data="$prefix/share/glyphon"
out=$(cd / && "$scratch/example/read_strokes" "$data/data/numeng.pos" "$data/input/numeng.1") ||
  fail "run the example"
echo "$out" | head -3
grep -q '^strokes: [0-9A-Za-z] [0-9A-Za-z] [0-9A-Za-z] (rank sums ' <<<"$out" || fail "the strokes read"
images=$(echo "$out" | grep -c '^image ')
[ "$images" -ge 10 ] || fail "the demo stream's images read ($images)"
# The same program built on the static library and through pkg-config says the same.
[ "$(cd / && "$scratch/example/read_strokes_static" "$data/data/numeng.pos" "$data/input/numeng.1")" = "$out" ] ||
  fail "the static build answers the same"
[ "$(cd / && "$scratch/read_strokes_pc" "$data/data/numeng.pos" "$data/input/numeng.1")" = "$out" ] ||
  fail "the pkg-config build answers the same"

# The C example: the stream in chunks, last chunk first, = the installed glyphon-batch's run.
(cd / && "$prefix/bin/glyphon-batch" --seed 5 --jobs 1) >"$scratch/batch.txt" || fail "run the installed glyphon-batch"
for program in "$scratch/example/read_stream" "$scratch/read_stream_pc"; do
  (cd / && "$program" "$data/data/numeng.pos" "$data/input/numeng.1" 5) >"$scratch/chunks.txt" 2>"$scratch/chunks.err" ||
    { cat "$scratch/chunks.err"; fail "run $(basename "$program")"; }
  cmp -s "$scratch/batch.txt" "$scratch/chunks.txt" || fail "$(basename "$program"): the chunks' lines are glyphon-batch's"
  grep -q 'a dot: too little ink' "$scratch/chunks.err" || fail "$(basename "$program"): a dot is too little ink"
done
[ "$(grep -c '^top ' "$scratch/batch.txt")" -ge 10 ] || fail "the demo stream read"
echo "ok   the examples built and run against the installed library (shared and static, C and C++)"
