#!/usr/bin/env bash
# Measures Blur against libvips convsep side by side (see BlurVipsCompare.cpp).
# Needs libvips-dev (for measuring only) and a build of lantern.
# Usage: bench/vips/compare-blur.sh [BUILD_DIR] [RUNS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build}"
runs="${2:-41}"
if ! pkg-config --exists vips; then
  echo "compare-blur: libvips-dev is not installed (apt-get install libvips-dev); nothing measured" >&2
  exit 0
fi
cmake --build "$build" --target lantern_bitmap >/dev/null
out="$(mktemp -d)/blur-vips-compare"
g++ -std=c++20 -O2 -ffp-contract=off -I"$root/src" "$here/BlurVipsCompare.cpp" \
  "$build/src/liblantern_bitmap.a" "$build/src/liblantern_text_raster.a" "$build/src/liblantern_core.a" \
  "$build/src/liblantern_math.a" $(pkg-config --cflags --libs vips freetype2 fontconfig libpng) -pthread -o "$out"
"$out" "$runs"
