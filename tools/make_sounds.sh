#!/usr/bin/env bash
# Makes the four table sounds into assets/audio/ with sox and lame: mono, 44.1 kHz MP3s whose
# peaks stay below -1 dBFS. The outputs are committed; run this only to change a sound.
#   tools/make_sounds.sh [output folder]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-assets/audio}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rate=(-r 44100 -c 1 -b 16)

# A card laid on the cloth: a short low-passed noise burst over a soft thump, gone in 80 ms.
sox -n "${rate[@]}" "$work/slap_noise.wav" synth 0.08 pinknoise lowpass 2400 highpass 180 \
  fade q 0.002 0.08 0.07
sox -n "${rate[@]}" "$work/slap_thump.wav" synth 0.08 sine 140 fade q 0.001 0.08 0.075
sox -m -v 1.0 "$work/slap_noise.wav" -v 0.6 "$work/slap_thump.wav" "$work/move.wav" gain -n -3

# A riffle: two dozen tiny slaps, each a little brighter and closer than the last, over 0.6 s.
riffle=()
for i in $(seq 0 23); do
  cutoff=$((2200 + i * 90))
  gap=$(printf '0.%03d' $((18 - i / 3)))
  sox -n "${rate[@]}" "$work/click_$i.wav" synth 0.012 whitenoise lowpass "$cutoff" \
    highpass 400 fade q 0.001 0.012 0.009 pad 0 "$gap"
  riffle+=("$work/click_$i.wav")
done
sox "${riffle[@]}" "$work/riffle.wav"
sox "$work/riffle.wav" "$work/shuffle.wav" fade t 0.02 0.6 0.12 trim 0 0.6 gain -n -3

# Something is not allowed: two short low tones.
sox -n "${rate[@]}" "$work/beep.wav" synth 0.09 sine 220 sine 440 remix - fade q 0.005 0.09 0.03
sox -n "${rate[@]}" "$work/beep_gap.wav" trim 0 0.06
sox "$work/beep.wav" "$work/beep_gap.wav" "$work/beep.wav" "$work/alert.wav" gain -n -3

# A marriage: a bright two-note chime (E6 then A6) with bell-like overtones.
sox -n "${rate[@]}" "$work/chime_1.wav" synth 0.5 sine 1318.5 sine 2637 sine 3955.5 \
  remix - fade q 0.003 0.5 0.45
sox -n "${rate[@]}" "$work/chime_2.wav" synth 0.7 sine 1760 sine 3520 sine 5280 \
  remix - fade q 0.003 0.7 0.65 pad 0.15 0
sox -m "$work/chime_1.wav" "$work/chime_2.wav" "$work/marriage.wav" gain -n -3

# -3 dB before encoding leaves room for the MP3's own overshoot.
for name in move shuffle alert marriage; do
  lame --quiet -m m -b 96 --resample 44.1 "$work/$name.wav" "$out/$name.mp3"
done
echo "make_sounds: wrote move, shuffle, alert and marriage into $out"
