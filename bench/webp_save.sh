#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The lossless WebP save beside the PNG of the same pixels: file size and time.
#
# Pictures: three photographs of the lomiri-wallpapers-16.04 and -20.04 packages (a dragonfly against the
# sky, a bridge's cables against the sky, a bird on a tree before a blurred background), each at 1600 x
# 1200 and 4000 x 3000, the sky or background around the colour of pixel 0,0 picked with --transparent
# COLOUR --fuzz 8 --connected (a photograph's neighbouring pixels differ, so a press there finds two
# colours); the four logos of bench/logo_masters.sh flattened on their background (480 x 320), with the
# first also at 4000 x 3000, picked at 0,0 (--connected for the logo with its background's colour inside).
# Each goes through vitrello-batch as a palette PNG, a smooth-edge PNG (--smooth-edges), a WebP (-o
# OUT.webp: the palette PNG's pixels) and a smooth-edge WebP (the smooth-edge PNG's pixels); and the
# smooth-edge PNG through `cwebp -lossless`, as its users run it, the peer for the RGBA WebP.
# vitrello-batch's times are a whole run (open, reduction, pick, save); cwebp's reads the PNG and writes
# the WebP. Medians of RUNS runs.
# Goals: each WebP smaller than the PNG of the same pixels; the smooth-edge WebP within 1 % of cwebp's
# file (which may change the colours under transparent pixels, ours keeps them) and its whole run no
# slower than cwebp's. The WebP's time beside the PNG's is shown, not a goal: see the effort table.
#
# Effort: libwebp's method and quality (webp_encode.cpp takes method 4, quality 60) measured with cwebp
# -lossless -exact on the palette and smooth-edge PNGs of a 4000 x 3000 photograph, of the large logo
# and of a small one, which is what our save hands libwebp.
# Usage: bench/webp_save.sh [BUILD_FOLDER] [RUNS]   (default build/ and 3; work files in BUILD/bench-webp)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
runs=${2:-3}
source "$top/bench/common.sh"
batch="$build/bin/vitrello-batch"
"$top/bench/build.sh" "$build" vitrello-batch >&2
photos=/usr/share/backgrounds
require_tools "scripts/install-deps.sh bench" "$batch" convert-im6.q16 cwebp dwebp /usr/bin/python3
for photo in Dragonfly_by_Bolly Bridge_by_Sander_Klootwijk Kleiber_by_Lukas_Baubkus; do
  if [ ! -s "$photos/$photo.jpg" ]; then
    echo "webp_save: $photos/$photo.jpg is missing (scripts/install-deps.sh bench installs the wallpaper packages)" >&2
    exit 1
  fi
done
work="$build/bench-webp"
rm -rf "$work"
mkdir -p "$work/masters" "$work/in" "$work/out"
im() { convert-im6.q16 "$@"; }

# --- The pictures ---------------------------------------------------------------------------------------
declare -A choices=()
pictures=()
declare -A photo=([dragonfly]=Dragonfly_by_Bolly [bridge]=Bridge_by_Sander_Klootwijk [bird]=Kleiber_by_Lukas_Baubkus)
for name in dragonfly bridge bird; do
  for size in 1600x1200 4000x3000; do
    im "$photos/${photo[$name]}.jpg" -resize "$size^" -gravity center -extent "$size" -quality 92 \
      "$work/in/$name-$size.jpg"
    pictures+=("$name-$size")
    corner=$(im "$work/in/$name-$size.jpg" -format \
      '%[fx:int(255*p{0,0}.r+0.5)],%[fx:int(255*p{0,0}.g+0.5)],%[fx:int(255*p{0,0}.b+0.5)]' info:)
    choices[$name-$size]="--transparent $corner --fuzz 8 --connected"
  done
done
source "$top/bench/logo_masters.sh"
make_logo_masters "$work/masters"
for logo in white colour inside thin; do
  im "$work/masters/$logo.png" -background "${background[$logo]}" -flatten -alpha off "PNG24:$work/in/logo-$logo.png"
  pictures+=("logo-$logo")
  choices[logo-$logo]=''
done
choices[logo-inside]='--connected'
im "$work/masters/white.png" -resize 4000x3000! -background white -flatten -alpha off "PNG24:$work/in/logo-4000x3000.png"
pictures+=(logo-4000x3000)
choices[logo-4000x3000]=''
input() { ls "$work/in/$1".*; }

# --- The runs -------------------------------------------------------------------------------------------
seconds() {  # the wall time of one run of the command, in seconds
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", e - s }'
}
kinds=(palette-png smooth-png palette-webp smooth-webp cwebp)
declare -A label=([palette-png]='palette PNG (-o OUT.png)' [smooth-png]='smooth-edge PNG (--smooth-edges)'
  [palette-webp]='WebP (-o OUT.webp)' [smooth-webp]='smooth-edge WebP (--smooth-edges -o OUT.webp)'
  [cwebp]='cwebp -lossless of the smooth-edge PNG')
command_of() {  # the command line of one kind on one picture, into the array `command`
  local picture=$1 kind=$2 out="$work/out/$1-$2"
  # shellcheck disable=SC2206
  local picked=(${choices[$picture]})
  case $kind in
    palette-png) command=("$batch" -q -f "${picked[@]}" -o "$out.png" "$(input "$picture")") ;;
    smooth-png) command=("$batch" -q -f "${picked[@]}" --smooth-edges -o "$out.png" "$(input "$picture")") ;;
    palette-webp) command=("$batch" -q -f "${picked[@]}" -o "$out.webp" "$(input "$picture")") ;;
    smooth-webp) command=("$batch" -q -f "${picked[@]}" --smooth-edges -o "$out.webp" "$(input "$picture")") ;;
    cwebp) command=(cwebp -quiet -lossless "$work/out/$picture-smooth-png.png" -o "$out.webp") ;;
  esac
}
output_of() { case $2 in *-png) echo "$work/out/$1-$2.png" ;; *) echo "$work/out/$1-$2.webp" ;; esac; }

printf "| Picture | Output | File (kB) | File / PNG of the same pixels | Wall (s), median of %d | Wall / PNG's |\n" "$runs"
echo "|---|---|---:|---:|---:|---:|"
verdict=()
for picture in "${pictures[@]}"; do
  declare -A wall=() bytes=()
  for kind in "${kinds[@]}"; do
    command_of "$picture" "$kind"
    wall[$kind]=$(for _ in $(seq "$runs"); do seconds "${command[@]}"; done | median)
    bytes[$kind]=$(stat -c %s "$(output_of "$picture" "$kind")")
  done
  # The WebP's pixels are the PNG's, as dwebp and Pillow read them.
  for pair in palette smooth; do
    same=$(/usr/bin/python3 -c 'import sys; from PIL import Image
a, b = (list(Image.open(p).convert("RGBA").getdata()) for p in sys.argv[1:])
print("yes" if a == b else "no")' "$(output_of "$picture" "$pair-png")" "$(output_of "$picture" "$pair-webp")")
    [ "$same" = yes ] || verdict+=("$picture: the $pair WebP's pixels differ from the PNG's")
  done
  for kind in "${kinds[@]}"; do
    case $kind in palette-*) png=palette-png ;; *) png=smooth-png ;; esac
    size_ratio=$(awk -v a="${bytes[$kind]}" -v b="${bytes[$png]}" 'BEGIN { printf "%.2f", a / b }')
    wall_ratio=""
    if [ "$kind" = palette-webp ] || [ "$kind" = smooth-webp ]; then
      wall_ratio=$(awk -v a="${wall[$kind]}" -v b="${wall[$png]}" 'BEGIN { printf "%.2f", a / b }')
      awk -v r="$size_ratio" 'BEGIN { exit !(r < 1) }' || verdict+=("$picture: $kind is $size_ratio of the PNG")
    fi
    printf "| %s | %s | %.1f | %s | %.3f | %s |\n" "$picture" "${label[$kind]}" \
      "$(awk -v s="${bytes[$kind]}" 'BEGIN { print s / 1000 }')" "$size_ratio" "${wall[$kind]}" "$wall_ratio"
  done
  awk -v a="${bytes[smooth-webp]}" -v b="${bytes[cwebp]}" 'BEGIN { exit !(a <= 1.01 * b) }' ||
    verdict+=("$picture: the smooth-edge WebP is $(awk -v a="${bytes[smooth-webp]}" -v b="${bytes[cwebp]}" \
      'BEGIN { printf "%.3f", a / b }') of cwebp's")
  awk -v a="${wall[smooth-webp]}" -v b="${wall[cwebp]}" 'BEGIN { exit !(a <= b) }' ||
    verdict+=("$picture: the smooth-edge WebP's run takes ${wall[smooth-webp]} s, cwebp ${wall[cwebp]} s")
  unset wall bytes
done
echo
if [ ${#verdict[@]} -eq 0 ]; then echo "goals met on every picture"; else printf 'MISSED: %s\n' "${verdict[@]}"; fi

# --- libwebp's effort -----------------------------------------------------------------------------------
echo
printf "| Picture | What libwebp is handed | cwebp -lossless -exact | File (kB) | Wall (s), median of %d |\n" "$runs"
echo "|---|---|---|---:|---:|"
for picture in dragonfly-4000x3000 logo-4000x3000 logo-white; do
  for pair in palette smooth; do
    for effort in "-m 0 -q 25" "-m 1 -q 25" "-m 2 -q 50" "-m 4 -q 50" "-m 4 -q 60" "-m 4 -q 75"; do
      out="$work/out/effort.webp"
      # shellcheck disable=SC2206
      options=($effort)
      time=$(for _ in $(seq "$runs"); do
        seconds cwebp -quiet -lossless -exact "${options[@]}" "$(output_of "$picture" "$pair-png")" -o "$out"
      done | median)
      printf "| %s | %s PNG | %s | %.1f | %.3f |\n" "$picture" "$pair" "$effort" \
        "$(awk -v s="$(stat -c %s "$out")" 'BEGIN { print s / 1000 }')" "$time"
    done
  done
done
