#!/usr/bin/env bash
# Installs every Debian 12 package lantern needs to build, test and run.
# This is the one place that lists them. Safe to run again.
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
RUN_PACKAGES=(
  libgl1-mesa-dri libegl-mesa0 xvfb xauth libxtst6
  fonts-dejavu-core fonts-liberation2 ffmpeg lame sox
  fonts-vlgothic fonts-symbola # Japanese, symbols and emoji: fallback glyphs, and the text tests
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for pkg in "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}"; do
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
