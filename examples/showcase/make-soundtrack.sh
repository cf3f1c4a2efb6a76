#!/usr/bin/env bash
# Makes the showcase's soundtrack from its score: score.txt becomes a MIDI
# file (score-to-midi.py), FluidSynth plays it with the General MIDI
# soundfont into a wav, sox trims, fades and levels it, lame encodes it.
# 2 min 30 s at 120 beats a minute in A minor: pad, strings, synth bass,
# electric piano, square lead, bell and drums.
#
#   bash make-soundtrack.sh [OUTPUT.mp3]   (default: tamblor_-_quisset.mp3 here)
#
# The result is committed; only remaking it needs these Debian packages:
#   fluidsynth fluid-soundfont-gm sox lame python3
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
out="${1:-$here/tamblor_-_quisset.mp3}"
soundfont=/usr/share/sounds/sf2/FluidR3_GM.sf2
for tool in python3 fluidsynth sox lame; do
  command -v "$tool" >/dev/null || { echo "make-soundtrack: $tool is missing (apt-get install fluidsynth fluid-soundfont-gm sox lame python3)" >&2; exit 1; }
done
[ -f "$soundfont" ] || { echo "make-soundtrack: $soundfont is missing (apt-get install fluid-soundfont-gm)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

length=$(python3 "$here/score-to-midi.py" "$here/score.txt" "$work/score.mid")
# -q quiet, -i no shell, -F render to a file; reverb and chorus stay on.
fluidsynth -q -i -r 44100 -g 0.5 -F "$work/raw.wav" "$soundfont" "$work/score.mid"
# Exactly the score's length (the last chord rings out in the fade), the
# last four seconds faded, peaks at -1 dB.
sox -V1 "$work/raw.wav" -r 44100 -c 2 "$work/master.wav" trim 0 "$length" fade t 0.05 "$length" 4 gain -n -1
lame --quiet --noreplaygain -b 192 "$work/master.wav" "$out"
echo "make-soundtrack: wrote $out ($length s)"
