#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# How vitrello-batch grows with the picture: one JPEG photograph of 1, 4, 16, 48 and 64 megapixels made
# transparent (one file, so that its reduction has every core), beside djpeg's decode of the same file
# alone, the floor that no conversion of it can go below. Wall time, CPU time and peak memory of each,
# and the peak against the picture's RGBA size.
# Goals: a peak of at most 3 times the RGBA size at every size, never higher for a smaller picture.
# Usage: [BENCH_REPEATS=3] bench/scaling.sh [BUILD_FOLDER]   (default build/)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
batch="$build/bin/vitrello-batch"
"$top/bench/build.sh" "$build" vitrello-batch >&2
for tool in /usr/bin/time convert-im6.q16 djpeg; do
  if ! command -v "$tool" >/dev/null; then
    echo "scaling: $tool is missing (Debian packages: time, imagemagick, libjpeg-turbo-progs)" >&2
    exit 1
  fi
done
repeats=${BENCH_REPEATS:-3}
work="$build/bench-scaling"
mkdir -p "$work"

# name width height: about 1, 4, 16, 48 and 64 million pixels at 4:3.
sizes=("1 1155 866" "4 2309 1732" "16 4619 3464" "48 8000 6000" "64 9238 6928")
base="$work/base-4000x3000.jpg"
if [ ! -s "$base" ]; then
  echo "scaling: making $base" >&2
  convert-im6.q16 -seed 4242 -size 4000x3000 plasma:fractal -blur 0x2 -attenuate 0.4 +noise Gaussian \
    -quality 90 "$base"
fi
for size in "${sizes[@]}"; do
  read -r mp width height <<<"$size"
  file="$work/photo-${mp}mp.jpg"
  if [ ! -s "$file" ]; then
    # The same scene at each size, with grain of its own at that size.
    echo "scaling: making $file" >&2
    convert-im6.q16 "$base" -resize "${width}x${height}!" -attenuate 0.3 +noise Gaussian -quality 90 "$file.tmp.jpg"
    mv "$file.tmp.jpg" "$file"
  fi
done

median_run() {  # prints the run of median wall time: "wall user sys peak-KiB"
  local runs=() r
  for ((r = 1; r <= repeats; ++r)); do
    /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$@" >/dev/null
    runs+=("$(cat "$work/time")")
  done
  printf '%s\n' "${runs[@]}" | sort -n | sed -n "$(((repeats + 1) / 2))p"
}

printf '%d processor cores; one file, so that vitrello-batch reduces it on all of them.\n\n' "$(nproc)"
printf '| Megapixels | Size | Tool | Wall (s) | CPU (s) | Peak memory (MB) | Peak / RGBA | Wall / djpeg |\n'
printf '|---:|---|---|---:|---:|---:|---:|---:|\n'
previous=0
verdict=met
for size in "${sizes[@]}"; do
  read -r mp width height <<<"$size"
  file="$work/photo-${mp}mp.jpg"
  cat "$file" >/dev/null
  read -r dw du ds dk < <(median_run djpeg -ppm -outfile /dev/null "$file")
  rm -rf "$work/out"
  read -r vw vu vs vk < <(median_run "$batch" --force --flatten white --out-dir "$work/out" "$file")
  awk -v mp="$mp" -v w="$width" -v h="$height" -v vw="$vw" -v vu="$vu" -v vs="$vs" -v vk="$vk" \
      -v dw="$dw" -v du="$du" -v ds="$ds" -v dk="$dk" 'BEGIN {
    rgba = w * h * 4 / 1e6
    printf "| %d | %d x %d | vitrello-batch | %.3f | %.2f | %.1f | %.2f | %.2f |\n", mp, w, h, vw, vu + vs, vk * 1024 / 1e6, vk * 1024 / 1e6 / rgba, vw / dw
    printf "| | | djpeg (decode alone) | %.3f | %.2f | %.1f | %.2f | |\n", dw, du + ds, dk * 1024 / 1e6, dk * 1024 / 1e6 / rgba
  }'
  ratio=$(awk -v k="$vk" -v w="$width" -v h="$height" 'BEGIN { printf "%.3f", k * 1024 / (w * h * 4) }')
  if awk -v r="$ratio" 'BEGIN { exit !(r > 3) }' || [ "$vk" -lt "$previous" ]; then verdict=MISSED; fi
  previous=$vk
done
echo
echo "Goal: peak at most 3 x RGBA at every size and growing with the picture: $verdict"
echo "Median of $repeats runs; the machine is shared with other work."
