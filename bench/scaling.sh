#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# How vitrello-batch grows with the picture: one real photograph (Debian's wallpaper packages) at 1, 4,
# 12, 48 and 64 megapixels as JPEG, made transparent with every core (one file, so that its reduction
# has them all) and with one job, beside djpeg's decode of the same file alone, the floor that no
# conversion of it can go below. Every size has the same detail in each pixel: the photograph scaled
# by ImageMagick to 4000 x 3000, then cropped about its centre for the smaller sizes and mirrored
# beyond its edges for the larger ones (scaled up, a picture would be smoother, and quicker to encode,
# the larger it is). Wall time, CPU time and peak memory of each, the wall time per megapixel, and the
# peak against the picture's RGBA size.
# Goals: the wall time per megapixel flat (the largest at most 1.25 times the smallest), with every core
# and with one job; a peak of at most 3 times the RGBA size at every size, never higher for a smaller
# picture.
# Usage: [BENCH_REPEATS=3] bench/scaling.sh [BUILD_FOLDER]   (default build/)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
batch="$build/bin/vitrello-batch"
source "$top/bench/common.sh"
"$top/bench/build.sh" "$build" vitrello-batch >&2
require_tools "Debian packages: time, imagemagick, libjpeg-turbo-progs" /usr/bin/time convert-im6.q16 djpeg
repeats=${BENCH_REPEATS:-3}
work="$build/bench-scaling"
mkdir -p "$work"

# name width height: about 1, 4, 12, 48 and 64 million pixels at 4:3.
sizes=("1 1155 866" "4 2309 1732" "12 4000 3000" "48 8000 6000" "64 9238 6928")
magick_policy "$work/magick"
base="$work/${photographs[0]}-4000x3000.png"
photograph "${photographs[0]}" 4000 3000 "$base"
for size in "${sizes[@]}"; do
  read -r mp width height <<<"$size"
  file="$work/${photographs[0]}-${mp}mp-tiled.jpg"
  if [ ! -s "$file" ]; then
    echo "scaling: making $file" >&2
    viewport="${width}x${height}$(printf '%+d%+d' $(((4000 - width) / 2)) $(((3000 - height) / 2)))"
    convert-im6.q16 "$base" -set option:distort:viewport "$viewport" -virtual-pixel mirror -filter point \
      -distort SRT 0 +repage -quality 90 "$file.tmp.jpg"
    mv "$file.tmp.jpg" "$file"
  fi
done
load_at_start=$(load_note)

median_run() {  # prints the run of median wall time: "wall user sys peak-KiB", the wall clock to the microsecond
  local runs=() r start end
  for ((r = 1; r <= repeats; ++r)); do
    start=$(date +%s%N)
    /usr/bin/time -f '%U %S %M' -o "$work/time" "$@" >/dev/null
    end=$(date +%s%N)
    runs+=("$(awk -v ns=$((end - start)) 'BEGIN { printf "%.6f", ns / 1e9 }') $(cat "$work/time")")
  done
  printf '%s\n' "${runs[@]}" | sort -g | sed -n "$(((repeats + 1) / 2))p"
}

{
  for size in "${sizes[@]}"; do
    read -r mp width height <<<"$size"
    file="$work/${photographs[0]}-${mp}mp-tiled.jpg"
    cat "$file" >/dev/null
    read -r dw du ds dk < <(median_run djpeg -ppm -outfile /dev/null "$file")
    rm -rf "$work/out"
    read -r vw vu vs vk < <(median_run "$batch" --force --flatten white --out-dir "$work/out" "$file")
    read -r ow ou os ok < <(median_run "$batch" -j 1 --force --flatten white --out-dir "$work/out" "$file")
    echo "$mp $width $height $vw $vu $vs $vk $dw $du $ds $dk $ow $ou $os $ok"
  done
} >"$work/results"
printf '%d processor cores; one file, so that vitrello-batch reduces it on all of them. The photograph:\n' "$(nproc)"
printf '%s. Medians of %d runs; %s at the start, %s at the end.\n\n' "${photographs[0]}" "$repeats" \
  "$load_at_start" "$(load_note)"
awk '
  function flat(name, least, most) {
    printf "- %s: wall time per megapixel from %.4f to %.4f s, the largest %.2f times the smallest (at most 1.25): %s\n", \
      name, least, most, most / least, (most <= 1.25 * least ? "met" : "MISSED")
  }
  {
    mp = $1; w = $2; h = $3; vw = $4; vu = $5; vs = $6; vk = $7; dw = $8; du = $9; ds = $10; dk = $11
    ow = $12; ou = $13; os = $14; ok = $15
    megapixels = w * h / 1e6; rgba = w * h * 4 / 1e6; peak = vk * 1024 / 1e6
    if (NR == 1) {
      printf "| Megapixels | Size | Tool | Wall (s) | CPU (s) | Peak memory (MB) | Peak / RGBA | Wall per megapixel (s) | Wall / djpeg |\n"
      printf "|---:|---|---|---:|---:|---:|---:|---:|---:|\n"
    }
    printf "| %d | %d x %d | vitrello-batch, every core | %.3f | %.2f | %.1f | %.2f | %.4f | %.2f |\n", mp, w, h, vw, vu + vs, \
      peak, peak / rgba, vw / megapixels, vw / dw
    printf "| | | vitrello-batch -j 1 | %.3f | %.2f | %.1f | %.2f | %.4f | %.2f |\n", ow, ou + os, ok * 1024 / 1e6, \
      ok * 1024 / 1e6 / rgba, ow / megapixels, ow / dw
    printf "| | | djpeg (decode alone) | %.3f | %.2f | %.1f | %.2f | %.4f | |\n", dw, du + ds, dk * 1024 / 1e6, \
      dk * 1024 / 1e6 / rgba, dw / megapixels
    every = vw / megapixels; one = ow / megapixels
    if (NR == 1 || every < leastEvery) leastEvery = every
    if (NR == 1 || every > mostEvery) mostEvery = every
    if (NR == 1 || one < leastOne) leastOne = one
    if (NR == 1 || one > mostOne) mostOne = one
    if (peak / rgba > 3 || vk < previous) memory = memory sprintf(" %d megapixels at %.2f x RGBA;", mp, peak / rgba)
    previous = vk
  }
  END {
    printf "\nGoals:\n"
    flat("every core", leastEvery, mostEvery)
    flat("one job", leastOne, mostOne)
    printf "- peak at most 3 x RGBA at every size and growing with the picture: %s\n", \
      (memory == "" ? "met" : "MISSED:" memory)
  }' "$work/results"
