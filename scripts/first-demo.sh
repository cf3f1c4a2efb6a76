#!/usr/bin/env bash
# Shows lantern's first demo on a fresh Debian 12 machine: installs what
# lantern needs, builds it, then plays examples/first in a window when a
# display is there, or else renders it with its sound to first.mp4 (in the
# current directory, or the path given as the first argument).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
video="$(realpath -m "${1:-first.mp4}")"

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
cmake --build "$root/build" --target lantern

lantern="$root/build/src/lantern"
demo="$root/examples/first/first.yaml"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  # lantern exits with 0 when the demo ends or the viewer quits; any other
  # status means the display could not be used, and the video follows.
  if "$lantern" play "$demo" --windowed --size 1280x720 --aspect 16:9; then
    exit 0
  fi
  echo "first-demo: no window could be opened; rendering a video instead" >&2
fi

# 30 frames a second keeps a software-rendered 720p video faster than the
# music on two cores.
"$lantern" render "$demo" --size 1280x720 --fps 30 --out "$video"
echo "first-demo: the demo is in $video (play it with any video player)"
