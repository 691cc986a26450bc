#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Open image's heavy path on a real 4000 x 3000 photograph as JPEG (Debian's wallpaper packages), ours
# against ImageMagick: load, reduce to 256 colours, write a BMP. Prints each one's wall time and peak memory, the ratios, and the size of the
# decoded image as RGBA for reference. Goals: a third of ImageMagick's time at most, and a peak memory of
# at most three times the RGBA image.
# Usage: bench/reduce_jpeg.sh [BUILD_FOLDER]   (default: build/, made by scripts/build.sh)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
program="$build/bin/bench_reduce_jpeg"
source "$top/bench/common.sh"
"$top/bench/build.sh" "$build" bench_reduce_jpeg >&2
require_tools "Debian packages: time, imagemagick" /usr/bin/time convert-im6.q16

work="$build/bench-reduce-jpeg"
mkdir -p "$work"
magick_policy "$work/magick"
photo="$work/${photographs[0]}-4000x3000.jpg"
photograph "${photographs[0]}" 4000 3000 "$photo"
echo "At the start: $(load_note)."

width=4000
height=3000
rgba_bytes=$((width * height * 4))

/usr/bin/time -f '%e %M' -o "$work/ours.time" "$program" "$photo" "$work/ours.bmp" >"$work/ours.log"
/usr/bin/time -f '%e %M' -o "$work/imagemagick.time" \
  convert-im6.q16 "$photo" -colors 256 BMP3:"$work/imagemagick.bmp"

# /usr/bin/time gives seconds and peak resident memory in KiB; memory is shown in MB (10^6 bytes).
read -r our_seconds our_kib <"$work/ours.time"
read -r im_seconds im_kib <"$work/imagemagick.time"
cat "$work/ours.log"
awk -v os="$our_seconds" -v ok="$our_kib" -v is="$im_seconds" -v ik="$im_kib" -v rgba="$rgba_bytes" 'BEGIN {
  om = ok * 1024 / 1e6; im = ik * 1024 / 1e6; rm = rgba / 1e6
  printf "%-28s %10s %14s\n", "", "wall (s)", "peak RSS (MB)"
  printf "%-28s %10.2f %14.1f\n", "bench_reduce_jpeg", os, om
  printf "%-28s %10.2f %14.1f\n", "convert-im6.q16 -colors 256", is, im
  printf "time:   ours / ImageMagick = %.2f (goal at most 0.33)\n", os / is
  printf "memory: ours / ImageMagick = %.2f; ours / RGBA image = %.2f (goal at most 3)\n", om / im, om / rm
  printf "decoded RGBA image: %d x %d x 4 = %.1f MB\n", 4000, 3000, rm
}'
