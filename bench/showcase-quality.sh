#!/bin/bash
# The showcase's frame times by part and quality level, for two versions
# of the showcase side by side (say, the committed one and an edited
# copy), pinned to two cores, as medians and 95th percentiles of
# `lantern render --stats` over 1.5 s of each part at 30 fps and
# 1280 x 720. The two versions of one part and level run one after the
# other, between two measurements of a full-window copy (passbench), so
# that on a shared machine each figure is also given as a ratio to that
# copy, with the load average.
#
# The level is set in a scratch copy of each folder: the settings binding
# of `quality` goes to an operator nothing reads and `qualitySetting`
# holds the level, so it works with a player of any version.
#
#   bench/showcase-quality.sh LANTERN PASSBENCH BEFORE_DIR AFTER_DIR [LEVELS] [PARTS] [CORES]
#   bench/showcase-quality.sh build/src/lantern ./passbench old/showcase examples/showcase "0 1 2" "A B C D E" 0,1
# passbench: gcc -O2 passbench.c -o passbench $(pkg-config --cflags --libs sdl2) -lGL -lm
set -eu
lantern=$1
passbench=$2
before=$3
after=$4
levels=${5:-0 1 2 3 4}
parts=${6:-A B C D E}
cores=${7:-0,1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pin() { LP_NUM_THREADS=2 SDL_VIDEODRIVER=offscreen taskset -c "$cores" "$@"; }
copyMs() { pin "$passbench" 3 2>/dev/null | sed -n 's/^window 1280x720 from 640x360 tex: ff copy \([0-9.]*\) ms.*/\1/p'; }
start() { case $1 in A) echo 10 ;; B) echo 40 ;; C) echo 70 ;; D) echo 100 ;; E) echo 135 ;; esac; }
atLevel() { # DIR LEVEL OUT
    cp -r "$1" "$3"
    sed -i "s/^  - {type: FloatOperator, name: qualitySetting, value: [0-9]}/  - {type: FloatOperator, name: qualitySetting, value: $2}\n  - {type: FloatOperator, name: qualityUnread, value: 2}/; s/^  quality: qualitySetting$/  quality: qualityUnread/" "$3/showcase.yaml"
}
for q in $levels; do
    atLevel "$before" "$q" "$work/before-$q"
    atLevel "$after" "$q" "$work/after-$q"
    for part in $parts; do
        from=$(start "$part")
        c1=$(copyMs)
        line=""
        for version in before after; do
            stats=$(pin "$lantern" render "$work/$version-$q" --out "$work/out.mp4" --fps 30 --size 1280x720 \
                --from "$from" --to "$(echo "$from + 1.5" | bc)" --stats 2>&1 | grep "frames: median" || true)
            median=$(echo "$stats" | sed -n 's/.*median \([0-9.]*\) ms.*/\1/p')
            p95=$(echo "$stats" | sed -n 's/.*95th percentile \([0-9.]*\) ms.*/\1/p')
            line="$line $version ${median:-?}/${p95:-?} ms"
            eval "m_$version=${median:-0}"
        done
        c2=$(copyMs)
        copy=$(echo "scale=2; ($c1 + $c2) / 2" | bc)
        echo "level $q part $part:$line (median/p95) | copy $copy ms | ratios $(echo "scale=2; $m_before / $copy" | bc) -> $(echo "scale=2; $m_after / $copy" | bc) | load $(cut -d' ' -f1 /proc/loadavg)"
    done
done
