#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window's zoom on an 8000 x 6000 photograph: each View command's time with the viewport repainted,
# under Xvfb at the display scales 1 and 2 (a 1280 x 1024 and a 2560 x 2048 screen, so that the viewport
# is 980 x 780 screen pixels in both, 0.76 and 3.06 million device pixels), as the medians of RUNS;
# beside Pillow's making of the same fit view from the decoded picture (Image.resize, nearest pixel and
# the mean of the pixels, as the view draws above and below 1:1). The photograph is Debian's
# lomiri-wallpapers Kleiber_by_Lukas_Baubkus.jpg (6028 x 3391), scaled and cropped to 8000 x 6000 with
# convert-im6.q16. Goal: a zoom step and Fit to Window under 50 ms.
# Usage: [BENCH_RUNS=21] bench/window_zoom.sh [BUILD_FOLDER]   (default build/, from scripts/build.sh)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
"$top/bench/build.sh" "$build" bench_view_zoom >&2
for tool in Xvfb convert-im6.q16 /usr/bin/python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "window_zoom: $tool is missing (scripts/install-deps.sh bench)" >&2
    exit 1
  fi
done
source_photo=/usr/share/backgrounds/Kleiber_by_Lukas_Baubkus.jpg
if [ ! -s "$source_photo" ]; then
  echo "window_zoom: $source_photo is missing (Debian package lomiri-wallpapers: scripts/install-deps.sh bench)" >&2
  exit 1
fi
runs=${BENCH_RUNS:-21}
work="$build/bench-window-zoom"
mkdir -p "$work/magick"
photo="$work/photo-8000x6000.jpg"
if [ ! -s "$photo" ]; then
  echo "window_zoom: making $photo" >&2
  # The stock resource policy would send the 64-megapixel step to a disk cache.
  printf '<policymap>\n  <policy domain="resource" name="memory" value="4GiB"/>\n  <policy domain="resource" name="map" value="4GiB"/>\n</policymap>\n' \
    >"$work/magick/policy.xml"
  MAGICK_CONFIGURE_PATH="$work/magick" convert-im6.q16 "$source_photo" -resize '8000x6000^' -gravity center \
    -extent 8000x6000 -quality 92 "$photo.tmp.jpg"
  mv "$photo.tmp.jpg" "$photo"
fi
echo "window_zoom: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the start" >&2

# One run of the window's steps at a scale on a screen of its own: lines "step<TAB>milliseconds".
window_steps() {  # SCALE SCREEN
  local fd number xvfb
  exec {fd}<> <(:)
  Xvfb -displayfd "$fd" -screen 0 "$2x24" -dpi 96 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  read -r -t 10 number <&"$fd"
  DISPLAY=":$number" QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$1 "$build/bin/bench_view_zoom" "$photo" "$runs" 2>/dev/null |
    tail -n +2
  kill "$xvfb"
  wait "$xvfb" 2>/dev/null || true
}
window_steps 1 1280x1024 >"$work/scale1.txt"
window_steps 2 2560x2048 >"$work/scale2.txt"

# Pillow, in one process: the decoded picture resized to the fit at each scale's device pixels.
/usr/bin/python3 - "$photo" "$runs" >"$work/pillow.txt" <<'PY'
import statistics, sys, time
from PIL import Image
picture = Image.open(sys.argv[1]).convert("RGB")
runs = int(sys.argv[2])
for name, method in (("nearest pixel", Image.NEAREST), ("mean of the pixels", Image.BOX)):
    times = []
    for size in ((980, 735), (1960, 1470)):
        spent = []
        for _ in range(runs):
            start = time.perf_counter()
            picture.resize(size, method)
            spent.append((time.perf_counter() - start) * 1000)
        times.append(statistics.median(spent))
    print(f"Pillow: the decoded picture resized to the fit, {name}\t{times[0]:.2f}\t{times[1]:.2f}")
PY

echo "| Step (8000 x 6000 photograph) | Scale 1 (ms) | Scale 2 (ms) |"
echo "|---|---:|---:|"
paste "$work/scale1.txt" "$work/scale2.txt" | awk -F'\t' '{ printf "| %s | %.2f | %.2f |\n", $1, $2, $4 }'
awk -F'\t' '{ printf "| %s | %.2f | %.2f |\n", $1, $2, $3 }' "$work/pillow.txt"
paste "$work/scale1.txt" "$work/scale2.txt" | awk -F'\t' '
  { if ($2 > most) most = $2; if ($4 > most) most = $4 }
  END { printf "\nGoal: every zoom step and Fit to Window under 50 ms at both scales (slowest %.2f ms): %s\n", most,
        most < 50 ? "met" : "MISSED" }'
echo "window_zoom: load average $(cut -d' ' -f1-3 /proc/loadavg) at the end" >&2
