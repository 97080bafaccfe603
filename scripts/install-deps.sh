#!/usr/bin/env bash
# Installs what building and testing Glyphon needs on Debian 12, as root (or through sudo).
# Only packages that are missing are installed; a second call does nothing.
#
#   bash scripts/install-deps.sh          everything: the builds, every test stage (test.sh)
#   bash scripts/install-deps.sh --run    only what the window and glyphon-batch need to be
#                                         built and run (run.sh): no tests, no cross builds
set -euo pipefail
run_only=0
case "${1:-}" in
  --run) run_only=1 ;;
  "") ;;
  *) echo "usage: install-deps.sh [--run]" >&2; exit 2 ;;
esac
# The window and glyphon-batch: compiler and build, the text rasteriser, PNG, FLTK.
run_packages=(
  build-essential cmake pkg-config              # compiler, build
  libcli11-dev                                  # command-line options of the tools
  libfreetype-dev libfontconfig-dev fonts-dejavu-core  # the text rasteriser and its face
  libpng-dev                                    # PNG pictures in and out
  libfltk1.3-dev                                # the window
)
# Everything else the test stages need (scripts/test.sh).
test_packages=(
  python3                                       # fixture scripts, test harnesses
  libgtest-dev libbenchmark-dev                 # tests and benchmarks
  hershey-fonts-data                            # single-stroke fonts for sample candidates
  clang libclang-rt-14-dev                      # fuzzing (libFuzzer), a second compiler, sanitizers
  xvfb openbox xdotool imagemagick x11-utils    # window tests in a real X server
  valgrind                                      # leak checks
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64  # the Windows programs (cross-compiled)
  libstb-dev                                    # PNG pictures of the Windows and web batch programs
  help2man                                      # the packages' man pages, from --help
  file dpkg-dev                                 # cpack -G DEB (dpkg-shlibdeps, file)
  debootstrap                                   # the Debian package's test in a fresh root
  nsis                                          # the Windows installer (makensis)
  python3-pefile                                # the Windows programs' resources, read back
  pybind11-dev python3-dev                      # the Python module
  python3-pytest python3-numpy                  # the Python module's tests
  python3-dask python3-distributed              # the runs over many workers (tests/cluster)
  emscripten                                    # the web build (WebAssembly)
  chromium chromium-driver python3-selenium     # the web pages' tests in headless Chromium
)
# Installed without their recommendations, which would bring a whole desktop along.
lean_packages=(
  wine wine64 fonts-wine                        # the Windows programs' tests
)
packages=("${run_packages[@]}")
if [ "$run_only" -eq 0 ]; then
  packages+=("${test_packages[@]}")
else
  lean_packages=()
fi
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
missing=()
for p in "${packages[@]}"; do installed "$p" || missing+=("$p"); done
lean_missing=()
for p in "${lean_packages[@]}"; do installed "$p" || lean_missing+=("$p"); done
if ((${#missing[@]} + ${#lean_missing[@]})); then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "installing: ${missing[*]} ${lean_missing[*]}"
  $SUDO apt-get update -qq
  if ((${#missing[@]})); then
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
  fi
  if ((${#lean_missing[@]})); then
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${lean_missing[@]}"
  fi
fi
