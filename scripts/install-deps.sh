#!/usr/bin/env bash
# Installs what building and testing Glyphon needs on Debian 12, as root (or through sudo).
# Only packages that are missing are installed; a second call does nothing.
set -euo pipefail
packages=(
  build-essential cmake pkg-config python3     # compiler, build, fixture scripts
  libgtest-dev libbenchmark-dev                 # tests and benchmarks
  libcli11-dev                                  # command-line options of the tools
  libfreetype-dev libfontconfig-dev fonts-dejavu-core  # the text rasteriser and its face
  libpng-dev                                    # PNG pictures in and out
  libfltk1.3-dev                                # the window
  hershey-fonts-data                            # single-stroke fonts for sample candidates
  clang libclang-rt-14-dev                      # fuzzing (libFuzzer) and a second compiler
  xvfb openbox xdotool imagemagick x11-utils    # window tests in a real X server
  valgrind                                      # leak checks
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
