#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Colour quality of the reduction to 256 colours on five real photographs (Debian's wallpaper packages)
# at 1600 x 1200 (or BENCH_SIZE), side by side with pngquant and ImageMagick: the mean squared error against the source
# per channel (0-255 scale, computed with Pillow) and the time of each tool on one file. Undithered and
# dithered results are compared apart, since squared error penalises dithering's noise by construction:
# ours (which never dithers) beside `pngquant --nofs 256` and ImageMagick's +dither; and, dithered by the
# same reduction, beside pngquant's default and ImageMagick's default, which dither. Ours also at other
# settings of libimagequant's speed, of the binned passes (over the sample's colours counted in bins) and
# of the refining passes (over the pixels), to show why the default is what it is.
# The peers run as a user runs them on one file (pngquant with its OpenMP threads); ours reduces on one
# thread, as a batch worker does.
# Goal: an error no larger than pngquant --nofs's.
# Usage: [BENCH_REPEATS=3] [BENCH_SIZE=WIDTHxHEIGHT] bench/color_quality.sh [BUILD_FOLDER]
#   (default build/ and 1600x1200)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
program="$build/bin/bench_color_quality"
source "$top/bench/common.sh"
"$top/bench/build.sh" "$build" bench_color_quality >&2
require_tools "Debian packages: imagemagick, pngquant, python3-pil" convert-im6.q16 pngquant /usr/bin/python3
repeats=${BENCH_REPEATS:-3}
size=${BENCH_SIZE:-1600x1200}
width=${size%x*}
height=${size#*x}
work="$build/bench-color-quality"
[ "$size" = 1600x1200 ] || work="$work-$size"
mkdir -p "$work"

# The five photographs cropped to 4:3 and scaled to WIDTH x HEIGHT, stored as JPEG as a camera would; the
# sources are the decoded pixels, as BMP and PNG.
for i in 1 2 3 4 5; do
  if [ ! -s "$work/photo$i.png" ] || [ "$(cat "$work/photo$i.name" 2>/dev/null)" != "${photographs[$((i - 1))]}" ]; then
    echo "color_quality: making photo $i" >&2
    rm -f "$work/photo$i.jpg"
    photograph "${photographs[$((i - 1))]}" "$width" "$height" "$work/photo$i.jpg"
    convert-im6.q16 "$work/photo$i.jpg" BMP3:"$work/photo$i.bmp"
    convert-im6.q16 "$work/photo$i.jpg" "$work/photo$i.png"
    echo "${photographs[$((i - 1))]}" >"$work/photo$i.name"
  fi
done
load_at_start=$(load_note)

mse() {  # SOURCE OUTPUT
  /usr/bin/python3 - "$1" "$2" <<'PY'
import sys
from PIL import Image, ImageChops
a = Image.open(sys.argv[1]).convert("RGB")
b = Image.open(sys.argv[2]).convert("RGB")
total = 0
for band in ImageChops.difference(a, b).split():
    total += sum(count * d * d for d, count in enumerate(band.histogram()))
print("%.4f" % (total / (3 * a.size[0] * a.size[1])))
PY
}

# measure NAME OUTPUT-EXTENSION COMMAND... ({in} and {out} stand for the paths; {stem} for photoN):
# prints "NAME mean-error median-seconds-per-file errors..."
measure() {
  local name=$1 ext=$2
  shift 2
  local errors=() times=() i r
  for i in 1 2 3 4 5; do
    local in_bmp="$work/photo$i.bmp" in_png="$work/photo$i.png" out="$work/out-$name-$i.$ext"
    local runs=()
    for ((r = 1; r <= repeats; ++r)); do
      local command=("${@//\{bmp\}/$in_bmp}")
      command=("${command[@]//\{png\}/$in_png}")
      command=("${command[@]//\{out\}/$out}")
      rm -f "$out"
      local start end
      start=$(date +%s%N)
      "${command[@]}" >/dev/null
      end=$(date +%s%N)
      runs+=("$(awk -v ns=$((end - start)) 'BEGIN { printf "%.4f", ns / 1e9 }')")
    done
    times+=("$(printf '%s\n' "${runs[@]}" | median)")
    errors+=("$(mse "$in_bmp" "$out")")
  done
  local mean seconds
  mean=$(printf '%s\n' "${errors[@]}" | awk '{s += $1} END {printf "%.3f", s / NR}')
  seconds=$(printf '%s\n' "${times[@]}" | median)
  echo "$name $mean $seconds ${errors[*]}"
}

{
  measure pngquant-nofs png pngquant 256 --nofs --force --output {out} {png}
  measure imagemagick-nodither bmp convert-im6.q16 {bmp} +dither -colors 256 BMP3:{out}
  measure ours bmp "$program" {bmp} {out}
  measure pngquant-default png pngquant 256 --force --output {out} {png}
  measure imagemagick bmp convert-im6.q16 {bmp} -colors 256 BMP3:{out}
  measure ours-dithered bmp "$program" {bmp} {out} 10 12 3 dither
  # speed, binned passes, refining passes; the default is 10 12 3, the default before the binned passes
  # 10 0 3.
  for setting in "10 0 1" "10 0 3" "10 12 1" "10 12 2" "10 6 3" "10 24 3" "10 12 6" "7 12 3" "4 12 3" "4 0 1"; do
    read -r speed binned passes <<<"$setting"
    measure "ours-$speed-$binned-$passes" bmp "$program" {bmp} {out} "$speed" "$binned" "$passes"
  done
} >"$work/results"

printf "Photographs: %s, each %d x %d. Medians of %d runs; %s at the start, %s at the end.\n\n" \
  "${photographs[*]}" "$width" "$height" "$repeats" "$load_at_start" "$(load_note)"
awk '
  BEGIN {
    title["pngquant-nofs"] = "pngquant 256 --nofs (speed 4)"
    title["imagemagick-nodither"] = "ImageMagick +dither -colors 256"
    title["ours"] = "**Vitrello, its default (speed 10, 12 binned + 3 refining passes)**"
    title["pngquant-default"] = "pngquant 256 (its default: speed 4, dithered)"
    title["imagemagick"] = "ImageMagick -colors 256 (dithered)"
    title["ours-dithered"] = "Vitrello default, dithered (which the program never does)"
    dithered["pngquant-default"] = dithered["imagemagick"] = dithered["ours-dithered"] = 1
  }
  { name[NR] = $1; mean[NR] = $2; secs[NR] = $3; line[NR] = $0; byName[$1] = $2 }
  END {
    printf "| Tool and setting | Dithered | Mean squared error | Per photograph | Error / pngquant, dithered alike | Wall per file (s) |\n"
    printf "|---|---|---:|---|---:|---:|\n"
    for (i = 1; i <= NR; ++i) {
      t = (name[i] in title) ? title[name[i]] : name[i]
      if (name[i] ~ /^ours-[0-9]/) {
        split(name[i], p, "-")
        t = sprintf("Vitrello, speed %s, %s binned + %s refining pass%s", p[2], p[3], p[4], p[4] == 1 ? "" : "es")
      }
      peer = (name[i] in dithered) ? byName["pngquant-default"] : byName["pngquant-nofs"]
      n = split(line[i], f, " ")
      per = sprintf("%.2f", f[4]); for (k = 5; k <= n; ++k) per = per sprintf(" / %.2f", f[k])
      printf "| %s | %s | %.3f | %s | %.3f | %.3f |\n", t, ((name[i] in dithered) ? "yes" : "no"), mean[i], per, \
        mean[i] / peer, secs[i]
    }
    ratio = byName["ours"] / byName["pngquant-nofs"]
    printf "\nGoal: our error at most pngquant --nofs'"'"'s: %.3f of it: %s\n", ratio, (ratio <= 1 ? "met" : "MISSED")
    printf "Dithered alike, ours / pngquant'"'"'s default: %.3f\n", byName["ours-dithered"] / byName["pngquant-default"]
  }' "$work/results"
echo
echo "Wall time per file: the whole process (load, reduce, write), Vitrello's reducing on one thread as a"
echo "batch worker does, the others as they come."
