#!/usr/bin/env bash
# Makes the soundtrack of the first demo from nothing but sox and lame:
# 48 seconds at 120 beats per minute in A minor (Am F C G, one chord a
# bar), a detuned saw pad, a plucked bass, an arpeggio and a small drum kit.
#
#   bash make-soundtrack.sh [OUTPUT.mp3]   (default: tamblor_-_quisset.mp3 here)
#
# The result is committed; run this again only to change the music.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
out="${1:-$here/tamblor_-_quisset.mp3}"
for tool in sox lame; do
  command -v "$tool" >/dev/null || { echo "make-soundtrack: $tool is missing (bash scripts/install-deps.sh)" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

RATE=44100
STEP=0.25          # an eighth note at 120 bpm
BARS=24            # 8 steps a bar, 2 seconds a bar
# sox -R: the noise of the drums is the same on every run.
SOX=(sox -R -V1)

# One mono clip of exactly one step (or n steps), made once and reused.
silence() { [ -f rest.wav ] || "${SOX[@]}" -n -r $RATE -c 1 rest.wav trim 0 $STEP; echo rest.wav; }

kick() {
  [ -f kick.wav ] || "${SOX[@]}" -n -r $RATE -c 1 kick.wav synth $STEP sine 150:42 fade q 0.002 $STEP 0.2 gain -7
  echo kick.wav
}
hat() {
  [ -f hat.wav ] || "${SOX[@]}" -n -r $RATE -c 1 hat.wav synth $STEP whitenoise highpass 7500 fade q 0.001 $STEP 0.22 gain -14
  echo hat.wav
}
clap() {
  [ -f clap.wav ] || "${SOX[@]}" -n -r $RATE -c 1 clap.wav synth $STEP whitenoise bandpass 1400 900 fade q 0.002 $STEP 0.2 gain 1
  echo clap.wav
}
bass() { # note
  local f="bass_$1.wav"
  [ -f "$f" ] || "${SOX[@]}" -n -r $RATE -c 1 "$f" synth $STEP pluck "$1" lowpass 900 fade q 0.003 $STEP 0.08 gain -7
  echo "$f"
}
arp() { # note
  local f="arp_$1.wav"
  [ -f "$f" ] || "${SOX[@]}" -n -r $RATE -c 1 "$f" synth $STEP pluck "$1" fade q 0.002 $STEP 0.15 gain -6
  echo "$f"
}
# Semitones from A4, the form sox takes for a detuned pitch ("%-9.04").
semitones() { # note name such as C4, F#3
  local name="${1%[0-9]}" octave="${1: -1}" i
  local names=(C C# D D# E F F# G G# A A# B)
  for ((i = 0; i < 12; i++)); do [ "${names[$i]}" = "$name" ] && break; done
  echo $(((octave - 4) * 12 + i - 9))
}
detune() { awk -v n="$1" -v d="$2" 'BEGIN { printf "%.2f", n + d }'; }
pad() { # three notes: one bar of a chord, each voice two saws a few cents apart
  local f="pad_$1_$2_$3.wav"
  if [ ! -f "$f" ]; then
    local a b c
    a=$(semitones "$1"); b=$(semitones "$2"); c=$(semitones "$3")
    # Six voices in six channels, mixed down to one.
    "${SOX[@]}" -c 6 -r $RATE -n -c 1 "$f" synth 2 sawtooth "%$a" sawtooth "%$(detune "$a" 0.05)" sawtooth "%$b" \
      sawtooth "%$(detune "$b" -0.04)" sawtooth "%$c" sawtooth "%$(detune "$c" 0.03)" \
      remix 1-6 lowpass 1100 lowpass 1800 tremolo 0.5 20 fade q 0.15 2 0.3 gain -n -6
  fi
  echo "$f"
}

# The chords of the four-bar cycle: pad voicing, bass root, arpeggio.
PAD=("A3 C4 E4" "F3 A3 C4" "G3 C4 E4" "G3 B3 D4")
ROOT=(A1 F1 C2 G1)
ARP=("A4 C5 E5 A5 E5 C5 A4 E4" "F4 A4 C5 F5 C5 A4 F4 C4"
     "C5 E5 G5 C6 G5 E5 C5 G4" "G4 B4 D5 G5 D5 B4 G4 D4")

pad_lane=(); bass_lane=(); kick_lane=(); hat_lane=(); clap_lane=(); arp_lane=()
for ((bar = 0; bar < BARS; bar++)); do
  c=$((bar % 4))
  read -r p1 p2 p3 <<< "${PAD[$c]}"
  pad_lane+=("$(pad "$p1" "$p2" "$p3")")
  read -r -a arps <<< "${ARP[$c]}"
  for ((s = 0; s < 8; s++)); do
    # Bass from bar 4 to 19: root on the beat, the octave above between.
    if ((bar >= 4 && bar < 20)); then
      if ((s % 2 == 0)); then bass_lane+=("$(bass "${ROOT[$c]}")"); else bass_lane+=("$(bass "${ROOT[$c]/1/2}")"); fi
    else bass_lane+=("$(silence)"); fi
    # Kick: half time in bars 4-7, every beat in 8-19.
    if { ((bar >= 4 && bar < 8)) && ((s % 4 == 0)); } || { ((bar >= 8 && bar < 20)) && ((s % 2 == 0)); }; then
      kick_lane+=("$(kick)"); else kick_lane+=("$(silence)"); fi
    # Hats on the off-beats and claps on two and four while the groove runs.
    if ((bar >= 8 && bar < 20 && s % 2 == 1)); then hat_lane+=("$(hat)"); else hat_lane+=("$(silence)"); fi
    if ((bar >= 8 && bar < 20 && (s == 2 || s == 6))); then clap_lane+=("$(clap)"); else clap_lane+=("$(silence)"); fi
    # Arpeggio from bar 8 to the end.
    if ((bar >= 8)); then arp_lane+=("$(arp "${arps[$s]}")"); else arp_lane+=("$(silence)"); fi
  done
done

"${SOX[@]}" "${pad_lane[@]}" pad.wav
for lane in bass kick hat clap arp; do
  eval "files=(\"\${${lane}_lane[@]}\")"
  "${SOX[@]}" "${files[@]}" "lane_$lane.wav"
done
# The arpeggio gets an echo a dotted eighth later.
"${SOX[@]}" lane_arp.wav lane_arp_echo.wav echo 0.8 0.7 375 0.35

"${SOX[@]}" -m -v 1.0 pad.wav -v 0.9 lane_bass.wav -v 1.0 lane_kick.wav -v 0.8 lane_hat.wav -v 0.7 lane_clap.wav \
  -v 0.8 lane_arp_echo.wav mix.wav
"${SOX[@]}" mix.wav -c 2 master.wav reverb 35 50 90 100 8 0 fade q 3 48 4 gain -n -1 trim 0 48
lame --quiet --noreplaygain -b 192 master.wav "$out"
echo "make-soundtrack: wrote $out"
