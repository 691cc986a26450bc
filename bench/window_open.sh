#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window's open of a real photograph (Debian's wallpaper packages) scaled to 3, 12 and 48 megapixels,
# from launch to the caption that names the file, side by side with ImageMagick's reduction of the same
# file (convert-im6.q16 IN +dither -colors 256 BMP3:OUT); then the time of one scroll step and one press
# on the opened 48-megapixel picture.
# The window runs under Xvfb (1280 x 1024, 96 DPI) and is watched with xdotool; its peak memory is read
# from /proc when the caption appears, and the toolkit's own is the peak of the same launch with a 4 x 3
# picture. Goals: the 2000 x 1500 photograph opens in at most 0.25 of ImageMagick's time; at least 3 times
# faster than ImageMagick on the 4000 x 3000 photograph; a peak of at most 3 times the 48 MB RGBA picture
# plus the toolkit's own; the 8000 x 6000 photograph opens; the 4000 x 3000 photograph in at most 0.4 s
# and at most 0.15 of ImageMagick's time.
# With BENCH_BEFORE=OLD_BUILD (a build folder of an earlier version) that version's window opens each
# photograph too, the two taking turns, for the rows "before".
# Usage: [BENCH_REPEATS=3] [BENCH_BEFORE=OLD_BUILD] bench/window_open.sh [BUILD_FOLDER]
#   (default build/, from scripts/build.sh)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
program="$build/bin/vitrello"
before=""
[ -n "${BENCH_BEFORE:-}" ] && before="$(cd "$BENCH_BEFORE" && pwd)/bin/vitrello"
steps="$build/bin/bench_view_steps"
source "$top/bench/common.sh"
"$top/bench/build.sh" "$build" vitrello bench_view_steps >&2
require_tools "Debian packages: xvfb, xdotool, time, imagemagick" Xvfb xdotool /usr/bin/time convert-im6.q16
repeats=${BENCH_REPEATS:-3}
work="$build/bench-window-open"
mkdir -p "$work"
# The window remembers the files it opens: in a settings folder of the benchmark's, not the user's.
export XDG_CONFIG_HOME="$work/config"

# ImageMagick's stock resource policy sends a picture of this size to a disk cache; give it room, so that
# it is measured at its best.
magick_policy "$work/magick"

photo() {  # WIDTH HEIGHT: the photograph at that size
  local file="$work/${photographs[0]}-$1x$2.jpg"
  photograph "${photographs[0]}" "$1" "$2" "$file"
  echo "$file"
}
small="$work/small.bmp"
[ -s "$small" ] || convert-im6.q16 -size 4x3 xc:'#336699' BMP3:"$small"
photo2k=$(photo 2000 1500)
photo4k=$(photo 4000 3000)
photo8k=$(photo 8000 6000)

exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1280x1024x24 -dpi 96 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true' EXIT
read -r -t 10 number <&"$display_fd"
export DISPLAY=":$number"

# One launch of PROGRAM: prints the seconds until the caption names FILE and the peak memory (KiB) by then.
launch() {
  local window=$1 file=$2 start end pid peak
  start=$(date +%s.%N)
  "$window" "$file" >/dev/null 2>"$work/window.err" &
  pid=$!
  for _ in $(seq 1 6000); do
    if xdotool search --name "^Vitrello v4.2  $file\$" >/dev/null 2>&1; then break; fi
    if ! kill -0 "$pid" 2>/dev/null; then
      local status=0
      wait "$pid" || status=$?
      echo "window_open: the window ended opening $file (exit status $status); what it wrote:" >&2
      cat "$work/window.err" >&2
      exit 1
    fi
    sleep 0.01
  done
  end=$(date +%s.%N)
  peak=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  awk -v end="$end" -v start="$start" -v peak="$peak" 'BEGIN { printf "%.3f %d\n", end - start, peak }'
}

medians() {  # lines of "seconds KiB" -> "median seconds, median KiB"
  local runs
  runs=$(cat)
  echo "$(awk '{print $1}' <<<"$runs" | median) $(awk '{print $2}' <<<"$runs" | median)"
}

# FILE -> "median seconds, median peak KiB" of ours, then of the version before when there is one (the
# two launched in turn).
measure_window() {
  local ours=() old=()
  for _ in $(seq 1 "$repeats"); do
    ours+=("$(launch "$program" "$1")")
    [ -n "$before" ] && old+=("$(launch "$before" "$1")")
  done
  if [ -n "$before" ]; then
    echo "$(printf '%s\n' "${ours[@]}" | medians) $(printf '%s\n' "${old[@]}" | medians)"
  else
    printf '%s\n' "${ours[@]}" | medians
  fi
}

measure_magick() {  # FILE -> "median seconds, median peak KiB"
  local runs=()
  for _ in $(seq 1 "$repeats"); do
    /usr/bin/time -f '%e %M' -o "$work/magick.time" \
      convert-im6.q16 "$1" +dither -colors 256 BMP3:"$work/magick.bmp"
    runs+=("$(cat "$work/magick.time")")
  done
  printf '%s\n' "${runs[@]}" | medians
}

load_at_start=$(load_note)
read -r base_s base_kib _ < <(before="" measure_window "$small")
read -r w2_s w2_kib b2_s _ < <(measure_window "$photo2k")
read -r m2_s m2_kib < <(measure_magick "$photo2k")
read -r w4_s w4_kib b4_s _ < <(measure_window "$photo4k")
read -r m4_s m4_kib < <(measure_magick "$photo4k")
read -r w8_s w8_kib b8_s _ < <(measure_window "$photo8k")
read -r m8_s m8_kib < <(measure_magick "$photo8k")

awk -v bs="$base_s" -v bk="$base_kib" -v w2s="$w2_s" -v w2k="$w2_kib" -v m2s="$m2_s" -v m2k="$m2_kib" -v w4s="$w4_s" -v w4k="$w4_kib" -v m4s="$m4_s" -v m4k="$m4_kib" \
    -v w8s="$w8_s" -v w8k="$w8_kib" -v m8s="$m8_s" -v m8k="$m8_kib" -v b2s="${b2_s:-}" -v b4s="${b4_s:-}" \
    -v b8s="${b8_s:-}" 'BEGIN {
  mb = 1024 / 1e6
  printf "| Picture | Tool | Wall (s) | Peak memory (MB) | Wall: ImageMagick / window | Peak less the toolkit / RGBA |\n"
  printf "|---|---|---:|---:|---:|---:|\n"
  printf "| 4 x 3 BMP | window, launch to caption | %.3f | %.1f | | (the toolkit'"'"'s own) |\n", bs, bk * mb
  printf "| 2000 x 1500 JPEG | window, launch to caption | %.3f | %.1f | %.2f | %.2f |\n", w2s, w2k * mb, m2s / w2s, (w2k - bk) * 1024 / 12e6
  printf "| | ImageMagick +dither -colors 256 | %.3f | %.1f | | |\n", m2s, m2k * mb
  if (b2s != "") printf "| | window before, launch to caption | %.3f | | (before / ours: %.2f) | |\n", b2s, b2s / w2s
  printf "| 4000 x 3000 JPEG | window, launch to caption | %.3f | %.1f | %.2f | %.2f |\n", w4s, w4k * mb, m4s / w4s, (w4k - bk) * 1024 / 48e6
  printf "| | ImageMagick +dither -colors 256 | %.3f | %.1f | | |\n", m4s, m4k * mb
  if (b4s != "") printf "| | window before, launch to caption | %.3f | | (before / ours: %.2f) | |\n", b4s, b4s / w4s
  printf "| 8000 x 6000 JPEG | window, launch to caption | %.3f | %.1f | %.2f | %.2f |\n", w8s, w8k * mb, m8s / w8s, (w8k - bk) * 1024 / 192e6
  printf "| | ImageMagick +dither -colors 256 | %.3f | %.1f | | |\n", m8s, m8k * mb
  if (b8s != "") printf "| | window before, launch to caption | %.3f | | (before / ours: %.2f) | |\n", b8s, b8s / w8s
  printf "\nGoals:\n"
  printf "- 2000 x 1500, window / ImageMagick %.2f (at most 0.25): %s\n", w2s / m2s, (w2s / m2s <= 0.25 ? "met" : "MISSED")
  printf "- 4000 x 3000, window %.3f s (at most 0.4): %s; window / ImageMagick %.2f (at most 0.15): %s\n", w4s, \
    (w4s <= 0.4 ? "met" : "MISSED"), w4s / m4s, (w4s / m4s <= 0.15 ? "met" : "MISSED")
  printf "- 8000 x 6000: peak less the toolkit %.2f x RGBA (at most 3): %s\n", (w8k - bk) * 1024 / 192e6, \
    ((w8k - bk) * 1024 / 192e6 <= 3 ? "met" : "MISSED")
}'
echo "Medians of $repeats runs; $load_at_start at the start, $(load_note) at the end."
echo
QT_QPA_PLATFORM=offscreen "$steps" "$photo8k" 2>/dev/null
