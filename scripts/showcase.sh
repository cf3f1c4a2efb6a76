#!/usr/bin/env bash
# Shows lantern's showcase on a fresh Debian 12 machine: installs what
# lantern needs, builds it, then plays examples/showcase in a window when a
# display is there, or else renders it with its sound to showcase.mp4 (in
# the current directory, or the path given as the first argument).
#
# While it plays: W turns the city into wireframe, C turns the colour
# grading off and on, Left and Right move by a second, Escape quits.
#
# LANTERN_RENDER_ARGS adds options to the render (for example "--to 10"
# for a short piece); LANTERN_BUILD_DIR chooses the build folder.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
video="$(realpath -m "${1:-showcase.mp4}")"
build="${LANTERN_BUILD_DIR:-$root/build}"

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target lantern

lantern="$build/src/lantern"
demo="$root/examples/showcase/showcase.yaml"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  # lantern exits with 0 when the demo ends or the viewer quits; any other
  # status means the display could not be used, and the video follows.
  if "$lantern" play "$demo" --windowed --size 1280x720 --aspect 16:9; then
    exit 0
  fi
  echo "showcase: no window could be opened; rendering a video instead" >&2
fi

# 30 frames a second at 720p: the frame rate the showcase is made for on
# a software rasteriser.
# shellcheck disable=SC2086
"$lantern" render "$demo" --size 1280x720 --fps 30 --out "$video" ${LANTERN_RENDER_ARGS:-}
echo "showcase: the demo is in $video (play it with any video player)"
