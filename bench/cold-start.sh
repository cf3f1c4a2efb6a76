#!/bin/bash
# The showcase's load with a cold Mesa shader cache against the same load
# with a warm one, in one run, pinned to two cores: on llvmpipe nearly all
# of the difference is generating the shaders' code at their first draws.
# Cold and warm loads alternate, so a change in the machine's load falls on
# both; the figure to compare between builds is the ratio of the medians.
#
#   bench/cold-start.sh LANTERN [RUNS] [CORES]
#   bench/cold-start.sh build/src/lantern 5 0,1
#
# Warm loads read a shader cache of their own (primed by one load first),
# cold ones run with the cache switched off; the user's cache is left alone.
# Prints each load (`render --at 0 --stats`), then the medians of the total
# load, of its precompute and of the first frame, and the ratio.
set -eu
lantern=$1
runs=${2:-5}
cores=${3:-0,1}
here=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cache="$scratch/cache"
mkdir -p "$cache"

# One load; prints "load precompute frame" in seconds.
load() {
    local stats
    stats=$(env "$@" LP_NUM_THREADS=2 SDL_VIDEODRIVER=offscreen taskset -c "$cores" \
        "$lantern" render "$here/examples/showcase" --at 0 --out "$scratch/frame.png" --stats 2>&1)
    local total precompute frame
    total=$(echo "$stats" | sed -n 's/^lantern: load \([0-9.]*\) s.*/\1/p')
    precompute=$(echo "$stats" | sed -n 's/.*precompute \([0-9.]*\) s.*/\1/p')
    frame=$(echo "$stats" | sed -n 's/.*frames: median \([0-9.]*\) ms.*/\1/p')
    if [ -z "$total" ] || [ -z "$precompute" ] || [ -z "$frame" ]; then
        echo "cold-start.sh: no load figures from $lantern:" >&2
        echo "$stats" >&2
        exit 1
    fi
    echo "$total $precompute $(echo "scale=3; $frame / 1000" | bc)"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
load MESA_SHADER_CACHE_DIR="$cache" > /dev/null # primes the warm cache
: > "$scratch/cold"
: > "$scratch/warm"
for i in $(seq 1 "$runs"); do
    cold=$(load MESA_SHADER_CACHE_DISABLE=true)
    warm=$(load MESA_SHADER_CACHE_DIR="$cache")
    echo "run $i: cold load/precompute/first frame $cold s, warm $warm s"
    echo "$cold" >> "$scratch/cold"
    echo "$warm" >> "$scratch/warm"
done
for column in 1 2 3; do
    c=$(cut -d' ' -f$column "$scratch/cold" | median)
    w=$(cut -d' ' -f$column "$scratch/warm" | median)
    name=$(echo "load precompute first-frame" | cut -d' ' -f$column)
    echo "median $name: cold $c s, warm $w s, cold/warm $(echo "scale=2; $c / $w" | bc), cold - warm $(echo "scale=3; $c - $w" | bc) s"
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
