#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Animated GIFs made transparent: vitrello-batch beside `gifsicle --transparent COLOUR IN -o OUT` on the
# same animations, frames made by ImageMagick and gifsicle, optimized and not.
#
# The animations, 480 x 270 and 24 frames of 80 ms, looping: "sprite", a 160 x 120 crop of a real
# photograph moving over a white page, written by ImageMagick as whole frames (each with a table of its
# own) and with -layers optimize (changed rectangles, transparent elsewhere), and by gifsicle as whole
# frames and with -O2; "pan", a window moving across a real photograph, written by ImageMagick as whole
# frames and with -layers optimize; and "pan-large", 960 x 540 and 48 frames of the same pan, whole frames
# by ImageMagick. White is made transparent: vitrello-batch --transparent white (which
# picks the nearest colour the first frame uses), gifsicle --transparent '#ffffff'.
#
# For each: the median wall and CPU time of RUNS runs and the peak memory (GNU time), the output's size,
# and on the sprite animations the frames that show right: as Pillow composes each frame of the output,
# transparent exactly where the same frame of the source is white and of the source's colours elsewhere.
# vitrello-batch runs as its users run it (one file has every core) and with -j 1.
# Goals: every frame right; output no larger than gifsicle's, and wall time at most twice gifsicle's
# (gifsicle marks an index in each frame and writes the frames again as they were, while every frame here
# is composed on the screen, made transparent and encoded anew).
# Usage: bench/animated_gif.sh [BUILD_FOLDER] [RUNS]   (default build/ and 5; work files in BUILD/bench-anim)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
runs=${2:-5}
batch="$build/bin/vitrello-batch"
"$top/bench/build.sh" "$build" vitrello-batch >&2
for tool in /usr/bin/time convert-im6.q16 gifsicle /usr/bin/python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "animated_gif: $tool is missing (scripts/install-deps.sh bench)" >&2
    exit 1
  fi
done
photo=/usr/share/backgrounds/Bridge_by_Sander_Klootwijk.jpg  # ukui-wallpapers
if [ ! -f "$photo" ]; then
  echo "animated_gif: $photo is missing (Debian package ukui-wallpapers)" >&2
  exit 1
fi
work="$build/bench-anim"
rm -rf "$work"
mkdir -p "$work/frames" "$work/in" "$work/out"
im() { convert-im6.q16 "$@"; }

# --- The animations -----------------------------------------------------------------------------------
im "$photo" -resize 1280x720^ -gravity center -extent 1280x720 +repage "$work/photo.ppm"
im "$work/photo.ppm" -crop 160x120+700+300 +repage "$work/sprite.ppm"
sprite_frames=() pan_frames=() sprite_gifs=()
for ((k = 0; k < 24; ++k)); do
  x=$((10 + 13 * k)) y=$((75 + (k % 6) * 8))
  im -size 480x270 xc:white "$work/sprite.ppm" -geometry "+$x+$y" -composite "$work/frames/sprite$k.ppm"
  im "$work/frames/sprite$k.ppm" "$work/frames/sprite$k.gif"
  im "$work/photo.ppm" -crop "480x270+$((20 * k))+$((10 * k))" +repage "$work/frames/pan$k.ppm"
  sprite_frames+=("$work/frames/sprite$k.ppm") sprite_gifs+=("$work/frames/sprite$k.gif")
  pan_frames+=("$work/frames/pan$k.ppm")
done
im -delay 8 -loop 0 "${sprite_frames[@]}" "$work/in/sprite-imagemagick.gif"
im "$work/in/sprite-imagemagick.gif" -layers optimize "$work/in/sprite-imagemagick-optimized.gif"
gifsicle --delay 8 --loopcount=forever "${sprite_gifs[@]}" -o "$work/in/sprite-gifsicle.gif" 2>/dev/null
gifsicle -O2 --delay 8 --loopcount=forever "${sprite_gifs[@]}" -o "$work/in/sprite-gifsicle-optimized.gif" 2>/dev/null
im -delay 8 -loop 0 "${pan_frames[@]}" "$work/in/pan-imagemagick.gif"
im "$work/in/pan-imagemagick.gif" -layers optimize "$work/in/pan-imagemagick-optimized.gif"
large_frames=()
for ((k = 0; k < 48; ++k)); do
  im "$work/photo.ppm" -crop "960x540+$((6 * k))+$((3 * k))" +repage "$work/frames/large$k.ppm"
  large_frames+=("$work/frames/large$k.ppm")
done
im -delay 8 -loop 0 "${large_frames[@]}" "$work/in/pan-large-imagemagick.gif"
animations=(sprite-imagemagick sprite-imagemagick-optimized sprite-gifsicle sprite-gifsicle-optimized
            pan-imagemagick pan-imagemagick-optimized pan-large-imagemagick)

# --- Timing -------------------------------------------------------------------------------------------
# measure NAME TOOL: the median of `runs` runs as "wall-ms cpu-ms peak-KiB".
measure() {
  local name=$1 tool=$2 in="$work/in/$1.gif" out="$work/out/$1.$2.gif" r
  local -a command
  case $tool in
    vitrello) command=("$batch" -q --force --transparent white -o "$out" "$in") ;;
    vitrello-j1) command=("$batch" -q -j 1 --force --transparent white -o "$out" "$in") ;;
    gifsicle) command=(gifsicle --transparent '#ffffff' "$in" -o "$out") ;;
  esac
  for ((r = 1; r <= runs; ++r)); do
    local start end
    start=$(date +%s%N)
    /usr/bin/time -q -f '%U %S %M' -o "$work/time" "${command[@]}" 2>/dev/null
    end=$(date +%s%N)
    read -r user sys peak <"$work/time"
    echo "$(((end - start) / 1000000)) $(echo "($user + $sys) * 1000 / 1" | bc) $peak"
  done | sort -n | sed -n "$(((runs + 1) / 2))p"
}

# right SOURCE OUTPUT: "R/N", the frames of OUTPUT that Pillow composes transparent exactly where the same
# frame of SOURCE is white, and of SOURCE's colours elsewhere.
right() {
  /usr/bin/python3 - "$1" "$2" <<'EOF'
import sys
from PIL import Image, ImageSequence
source = [f.convert("RGBA") for f in ImageSequence.Iterator(Image.open(sys.argv[1]))]
output = [f.convert("RGBA") for f in ImageSequence.Iterator(Image.open(sys.argv[2]))]
right = 0
for a, b in zip(source, output):
    good = True
    for p, q in zip(a.getdata(), b.getdata()):
        if (p[:3] == (255, 255, 255) and q[3] != 0) or (p[:3] != (255, 255, 255) and q != p):
            good = False
            break
    right += good
print("%d/%d" % (right, len(source)))
EOF
}

echo "| Animation | Source bytes | Tool | Wall (ms) | CPU (ms) | Peak memory (MB) | Output bytes | Output / gifsicle's | Wall / gifsicle's | Frames right |"
echo "|---|---:|---|---:|---:|---:|---:|---:|---:|---|"
for name in "${animations[@]}"; do
  source_bytes=$(stat -c %s "$work/in/$name.gif")
  declare -A wall=() cpu=() peak=() bytes=()
  for tool in gifsicle vitrello vitrello-j1; do
    read -r wall[$tool] cpu[$tool] peak[$tool] < <(measure "$name" "$tool")
    bytes[$tool]=$(stat -c %s "$work/out/$name.$tool.gif")
  done
  shown=$name
  for tool in vitrello vitrello-j1 gifsicle; do
    frames=
    [[ $name == sprite-* ]] && frames=$(right "$work/in/$name.gif" "$work/out/$name.$tool.gif")
    size_ratio=$(echo "scale=2; ${bytes[$tool]} / ${bytes[gifsicle]}" | bc)
    wall_ratio=$(echo "scale=2; ${wall[$tool]} / ${wall[gifsicle]}" | bc)
    [ "$tool" = gifsicle ] && size_ratio= && wall_ratio=
    label=$tool
    [ "$tool" = vitrello ] && label=vitrello-batch
    [ "$tool" = vitrello-j1 ] && label="vitrello-batch -j 1"
    printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$shown" "${shown:+$source_bytes}" "$label" \
      "${wall[$tool]}" "${cpu[$tool]}" "$(echo "scale=1; ${peak[$tool]} / 1024" | bc)" "${bytes[$tool]}" \
      "$size_ratio" "$wall_ratio" "$frames"
    shown=
  done
  unset wall cpu peak bytes
done
