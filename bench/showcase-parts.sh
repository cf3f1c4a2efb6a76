#!/bin/bash
# The showcase's frame times by part and quality level, pinned to two cores,
# as medians and 95th percentiles of `lantern render --stats` over 1.5 s of
# each part at 30 fps, with the cost of one full-window copy measured just
# before and after each part (passbench, when given; their mean) to state
# them as ratios on a machine whose load changes.
#
#   bench/showcase-parts.sh LANTERN [PASSBENCH] [SIZE] [QUALITIES]
#   bench/showcase-parts.sh build/src/lantern ./passbench 1280x720 "0 1 2 3 4"
# A quality of "-" passes no --quality (for builds without it: Medium).
set -eu
lantern=$1
passbench=${2:-}
size=${3:-1280x720}
qualities=${4:-0 1 2 3 4}
here=$(cd "$(dirname "$0")/.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
pin() { LP_NUM_THREADS=2 SDL_VIDEODRIVER=offscreen taskset -c 0,1 "$@"; }
copyMs() {
    [ -n "$passbench" ] || return 0
    pin "$passbench" 3 2>/dev/null | sed -n 's/^window 1280x720 from 640x360 tex: ff copy \([0-9.]*\) ms.*/\1/p'
}
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
copy=$(copyMs)
[ -n "$copy" ] && echo "full-window copy: $copy ms"
for q in $qualities; do
    for part in "A 10" "B 40" "C 70" "D 100" "E 135"; do
        set -- $part
        before=$(copyMs)
        level=()
        [ "$q" = - ] || level=(--quality "$q")
        stats=$(pin "$lantern" render "$here/examples/showcase" --out "$out/%05d.png" --fps 30 --size "$size" \
            --from "$2" --to "$(echo "$2 + 1.5" | bc)" "${level[@]}" --stats 2>&1 | grep "frames: median")
        median=$(echo "$stats" | sed -n 's/.*median \([0-9.]*\) ms.*/\1/p')
        p95=$(echo "$stats" | sed -n 's/.*95th percentile \([0-9.]*\) ms.*/\1/p')
        ratio=""
        if [ -n "$before" ]; then
            after=$(copyMs)
            ratio=$(echo "scale=2; 2 * $median / ($before + $after)" | bc)
            ratio="$ratio copies of $(echo "scale=2; ($before + $after) / 2" | bc) ms"
        fi
        echo "quality $q part $1: median $median ms, p95 $p95 ms${ratio:+, $ratio}"
    done
done
copy2=$(copyMs)
[ -n "$copy2" ] && echo "full-window copy at the end: $copy2 ms"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
