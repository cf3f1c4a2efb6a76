#!/usr/bin/env bash
# Soak test: scripts/soak.sh FILE SECONDS
# Renders FILE (a data.bin, scene text or a folder) headless through the
# player's own frame function for SECONDS, sampling the process's resident
# memory and its live GL objects once a second, then stops it with SIGINT.
# GL objects are counted by a small preloaded library (scripts/soak/glcount.c)
# that wraps the create and delete calls. Prints one line per sample and a
# summary: growth of RSS and of each kind of GL object after the warm-up
# (SOAK_WARMUP seconds, default 30).
# Environment: LANTERN (the program, default build/src/lantern),
# SOAK_SIZE (default 640x360), SOAK_FPS (default 240: more frames per second
# of demo, so a short demo fills the time), SOAK_WARMUP.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -ne 2 ]; then
  sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
file=$1
seconds=$2
lantern=${LANTERN:-build/src/lantern}
warmup=${SOAK_WARMUP:-30}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -shared -fPIC -o "$work/glcount.so" scripts/soak/glcount.c -ldl -lpthread

LD_PRELOAD="$work/glcount.so" LANTERN_GLCOUNT_FILE="$work/gl" SDL_VIDEODRIVER=offscreen \
  "$lantern" render "$file" --out "$work/soak.mkv" --size "${SOAK_SIZE:-640x360}" --fps "${SOAK_FPS:-240}" \
  >"$work/out" 2>"$work/err" &
pid=$!
echo "second rss_kib textures buffers programs shaders framebuffers renderbuffers"
samples=()
for ((s = 1; s <= seconds; ++s)); do
  sleep 1
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "soak: the render ended after $((s - 1)) s" >&2
    break
  fi
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
  if [ -z "$rss" ]; then break; fi # the process is ending
  # The counts file is replaced twice a second; a read that misses it
  # keeps the previous counts.
  gl=$(cat "$work/gl" 2>/dev/null || true)
  if [ -z "$gl" ]; then gl=${previous_gl:-"0 0 0 0 0 0"}; fi
  previous_gl=$gl
  line="$s $rss $gl"
  echo "$line"
  samples+=("$line")
done
kill -INT "$pid" 2>/dev/null || true
status=0
wait "$pid" || status=$?
tail -n 2 "$work/err" | tr '\r' '\n' | tail -n 1
echo "soak: lantern exited with status $status"
if [ "$status" -ne 0 ] && [ "$status" -ne 130 ]; then
  echo "soak: the render failed: $(grep -v '^frame' "$work/err" | tail -n 1)" >&2
  exit 1
fi

printf '%s\n' "${samples[@]}" | awk -v warmup="$warmup" '
  $1 == warmup { for (i = 2; i <= 8; ++i) base[i] = $i }
  $1 > warmup { for (i = 2; i <= 8; ++i) { if (!(i in hi) || $i > hi[i]) hi[i] = $i; last[i] = $i } n++ }
  END {
    if (!n) { print "soak: no samples after the warm-up"; exit 1 }
    split("rss_kib textures buffers programs shaders framebuffers renderbuffers", name, " ")
    printf "soak: after %d s of warm-up, %d samples\n", warmup, n
    for (i = 2; i <= 8; ++i)
      printf "  %-14s at warm-up %10d  last %10d  highest %10d  growth %+d\n", name[i - 1], base[i], last[i], hi[i], last[i] - base[i]
  }'
