#!/usr/bin/env bash
# Installs every Debian 12 package lantern needs to build, test and run.
# This is the one place that lists them. Safe to run again.
#
#   install-deps.sh --run-depends   prints the run-time list as a Debian
#                                   Depends field (the package's, via CPack)
set -euo pipefail

BUILD_PACKAGES=(
  g++ cmake ninja-build pkg-config
  libsdl2-dev libgl1-mesa-dev libglu1-mesa-dev libegl1-mesa-dev
  libmpg123-dev libfreetype-dev libfontconfig-dev libpng-dev zlib1g-dev
  libboost-dev libboost-regex-dev libimgui-dev libyaml-cpp-dev libgtest-dev libbenchmark-dev
  libfftw3-dev # tests only: reference for the audio spectrum
  clang-format-14 # the layout check of .ci/run (scripts/check-format.sh)
  clang-14 libclang-rt-14-dev llvm-14 # the sanitizer build and the fuzz targets (scripts/sanitize.sh)
)
# What an installed lantern needs to run: the libraries it links, the GL
# and EGL drivers it loads (the window, and render's offscreen driver), the
# fonts text falls back to, and ffmpeg for video output.
RUN_PACKAGES=(
  libsdl2-2.0-0 libopengl0 libgl1 libegl1 libgl1-mesa-dri libegl-mesa0
  libmpg123-0 libfreetype6 libfontconfig1 libpng16-16 zlib1g
  libboost-regex1.74.0 libyaml-cpp0.7 libstb0
  fonts-dejavu-core fonts-liberation2 ffmpeg
  fonts-vlgothic fonts-symbola # Japanese, symbols and emoji: fallback glyphs, and the text tests
)
# Tests and example tools only: a virtual display, X input for the player
# tests, and the encoders the examples' soundtrack scripts use.
TEST_PACKAGES=(
  xvfb xauth libxtst6 lame sox
)

if [ "${1:-}" = "--run-depends" ]; then
  (IFS=,; echo "${RUN_PACKAGES[*]}") | sed 's/,/, /g'
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for pkg in "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q "${missing[@]}"
