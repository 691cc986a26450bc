#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# vitrello-batch side by side with ImageMagick and gifsicle on the same files, each tool as parallel as
# the machine: 50 photographs and 50 logos of 800 x 600 as JPEG, the 50 logos as GIF, and one
# 4000 x 3000 JPEG photograph; then the JPEGs and the GIF logos again with one job at a time. For each
# set and for the whole set it prints wall time, CPU time and peak memory of each tool, the ratios, and
# whether every output is transparent where it should be (checked with Pillow: the top-left pixel and
# every pixel of the source's top-left colour).
# Goals: at least 5 times faster than ImageMagick on the whole set; at most 0.7 of gifsicle's wall time
# on the GIF logos, with every core and with one job; with one job, CPU time at most 1.5 times the wall
# time; a peak memory for the 4000 x 3000 JPEG of at most 3 times its decoded RGBA size.
# Usage: [BENCH_REPEATS=3] bench/batch_bench.sh [BUILD_FOLDER]
#   (default build/; the inputs are made once and kept in BUILD_FOLDER/bench-batch/inputs)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
batch="$build/bin/vitrello-batch"
"$top/bench/build.sh" "$build" vitrello-batch >&2
for tool in /usr/bin/time convert-im6.q16 gifsicle /usr/bin/python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "batch_bench: $tool is missing (Debian packages: time, imagemagick, gifsicle, python3-pil)" >&2
    exit 1
  fi
done
jobs=$(nproc)
repeats=${BENCH_REPEATS:-3}  # each timing is the median of this many runs
work="$build/bench-batch"
inputs="$work/inputs"
mkdir -p "$inputs"

# --- Inputs, made once -------------------------------------------------------------------------------

# Logo i: three shapes and an ellipse in colours of its own on one of eight flat backgrounds.
make_logo() {
  local i=$1 dir=$2
  local bgs=("#3366cc" "#ffffff" "#f0e8d0" "#202830" "#88cc44" "#cc3344" "#e0e0e0" "#004488")
  local fgs=("#cc2222" "#22aa44" "#ffcc00" "#000000" "#8844cc" "#ffffff" "#ff8800" "#0088ff")
  local x=$((100 + (i * 37) % 300)) y=$((100 + (i * 53) % 200))
  convert-im6.q16 -size 800x600 xc:"${bgs[$((i % 8))]}" \
    -fill "${fgs[$((i % 8))]}" -draw "rectangle $x,$y $((x + 250)),$((y + 150))" \
    -fill "${fgs[$(((i + 3) % 8))]}" -draw "circle $((x + 350)),$((y + 200)) $((x + 350)),$((y + 300))" \
    -fill "${fgs[$(((i + 5) % 8))]}" \
    -draw "polygon $((x + 50)),$((y + 350)) $((x + 200)),$((y + 250)) $((x + 300)),$((y + 380))" \
    -fill "${fgs[$(((i + 3) % 8))]}" -draw "ellipse 650,80 90,40 0,360" \
    "$dir/logo$i.ppm"
  convert-im6.q16 "$dir/logo$i.ppm" -quality 90 "$dir/logo$i.jpg"
  convert-im6.q16 "$dir/logo$i.ppm" "$dir/glogo$i.gif"
  rm "$dir/logo$i.ppm"
}
export -f make_logo

if [ ! -s "$inputs/done" ]; then
  echo "batch_bench: making the inputs in $inputs" >&2
  seq 1 50 | xargs -P "$jobs" -I{} convert-im6.q16 -seed {} -size 800x600 plasma:fractal -blur 0x1 \
    -quality 90 "$inputs/photo{}.jpg"
  seq 1 50 | xargs -P "$jobs" -I{} bash -c 'make_logo "$1" "$2"' _ {} "$inputs"
  # Clouds of colour at every scale, softened like a lens, with sensor grain: close to a million colours.
  convert-im6.q16 -seed 4242 -size 4000x3000 plasma:fractal -blur 0x2 -attenuate 0.4 +noise Gaussian \
    -quality 90 "$inputs/large.jpg"
  touch "$inputs/done"
fi

declare -A set_files
set_files[jpeg]=$(ls "$inputs"/photo*.jpg "$inputs"/logo*.jpg)
set_files[gif]=$(ls "$inputs"/glogo*.gif)
set_files[large]="$inputs/large.jpg"
set_files[all]=$(printf '%s\n' "${set_files[jpeg]}" "${set_files[gif]}" "${set_files[large]}")
set_files[jpeg1]=${set_files[jpeg]}
set_files[gif1]=${set_files[gif]}
declare -A set_title=([jpeg]="JPEG 800x600" [gif]="GIF logos 800x600" [large]="JPEG 4000x3000" [all]="Whole set"
                      [jpeg1]="JPEG 800x600, one job" [gif1]="GIF logos 800x600, one job")
# How many files each tool runs at a time.
declare -A set_jobs=([jpeg]=$jobs [gif]=$jobs [large]=$jobs [all]=$jobs [jpeg1]=1 [gif1]=1)

# The colour each other tool is told to make transparent: the top-left pixel's colour in what the tool
# itself writes (ImageMagick's after its own -colors 256, which a colour of the source need not survive),
# or in the GIF (gifsicle, which keeps the colour table). Found once, outside the timings.
colors="$work/colors"
if [ ! -s "$colors/done" ]; then
  mkdir -p "$colors"
  echo "batch_bench: finding the top-left colours" >&2
  printf '%s\n' "${set_files[all]}" | xargs -P "$jobs" -I{} sh -c \
    'convert-im6.q16 "$1" -colors 256 -format "%[pixel:p{0,0}]" info: > "$2/$(basename "$1").im"' _ {} "$colors"
  /usr/bin/python3 - "$colors" ${set_files[gif]} <<'EOF'
import os, sys
from PIL import Image
folder = sys.argv[1]
for path in sys.argv[2:]:
    red, green, blue = Image.open(path).convert("RGB").getpixel((0, 0))
    with open(os.path.join(folder, os.path.basename(path) + ".gifsicle"), "w") as out:
        out.write("#%02x%02x%02x" % (red, green, blue))
EOF
  touch "$colors/done"
fi

# --- Runs --------------------------------------------------------------------------------------------

results="$work/results"
rm -rf "$results" "$work/out"
mkdir -p "$results"

name_of() { local base; base=$(basename "$1"); echo "${base%.*}"; }

# run SET TOOL: runs TOOL on SET `repeats` times, outputs in out/SET/TOOL, and keeps the run of median
# wall time in results/SET.TOOL as "wall user sys peak-KiB".
run() {
  local set=$1 tool=$2 out="$work/out/$1/$2" list="$work/out/$1.$2.jobs" jobs=${set_jobs[$1]}
  local -a files command
  mapfile -t files <<<"${set_files[$set]}"
  mkdir -p "$work/out"
  case $tool in
    vitrello-batch)
      command=("$batch" -j "$jobs" --flatten white --out-dir "$out" "${files[@]}")
      ;;
    imagemagick)
      for file in "${files[@]}"; do
        printf '%s\n' "$file" -colors 256 -transparent "$(cat "$colors/$(basename "$file").im")" \
          "$out/$(name_of "$file").gif"
      done >"$list"
      command=(xargs -a "$list" -d '\n' -n 6 -P "$jobs" convert-im6.q16)
      ;;
    gifsicle)
      for file in "${files[@]}"; do
        printf '%s\n' --transparent "$(cat "$colors/$(basename "$file").gifsicle")" "$file" -o \
          "$out/$(name_of "$file").gif"
      done >"$list"
      command=(xargs -a "$list" -d '\n' -n 5 -P "$jobs" gifsicle)
      ;;
  esac
  cat "${files[@]}" >/dev/null  # the same warm file cache for every tool
  for ((r = 1; r <= repeats; ++r)); do
    rm -rf "$out"
    mkdir -p "$out"
    # GNU time gives CPU time and peak memory; the wall clock is read to the nanosecond around it.
    local start end
    start=$(date +%s%N)
    /usr/bin/time -q -f '%U %S %M' -o "$results/$set.$tool.cpu" "${command[@]}" ||
      echo "batch_bench: $set: $tool exited with status $?" >&2
    end=$(date +%s%N)
    echo "$(((end - start) / 1000000000)).$(printf '%03d' $(((end - start) / 1000000 % 1000))) $(cat "$results/$set.$tool.cpu")" \
      >"$results/$set.$tool.run$r"
  done
  sort -n "$results/$set.$tool".run* | sed -n "$(((repeats + 1) / 2))p" >"$results/$set.$tool"
  for file in "${files[@]}"; do printf '%s\t%s\n' "$file" "$out/$(name_of "$file").gif"; done >"$out.pairs"
}

# check SET TOOL: "C/N A/N LEAST": of N outputs, C have a transparent top-left pixel and A have the whole
# area of the source's top-left colour transparent; LEAST is the smallest share of that area found
# transparent, in per cent.
check() {
  /usr/bin/python3 - "$work/out/$1/$2.pairs" <<'EOF'
import sys
from PIL import Image, ImageChops
corner = whole = total = 0
least = 1.0
for line in open(sys.argv[1]):
    source_path, output_path = line.rstrip("\n").split("\t")
    total += 1
    try:
        source = Image.open(source_path).convert("RGB")
        alpha = Image.open(output_path).convert("RGBA").getchannel("A")
    except Exception:
        least = 0.0
        continue
    # The area of the source's top-left colour, and the transparent pixels of the output, as 0/255 masks.
    flat = Image.new("RGB", source.size, source.getpixel((0, 0)))
    red, green, blue = ImageChops.difference(source, flat).split()
    largest = ImageChops.lighter(ImageChops.lighter(red, green), blue)
    area = largest.point(lambda v: 255 if v == 0 else 0)
    clear = alpha.point(lambda a: 255 if a == 0 else 0)
    share = ImageChops.multiply(area, clear).histogram()[255] / area.histogram()[255]
    least = min(least, share)
    corner += alpha.getpixel((0, 0)) == 0
    whole += share == 1.0
print("%d/%d %d/%d %.1f" % (corner, total, whole, total, 100 * least))
EOF
}

for set in jpeg gif large all jpeg1 gif1; do
  tools="vitrello-batch imagemagick"
  [ "$set" = gif1 ] && tools="vitrello-batch"
  case $set in gif | gif1) tools="$tools gifsicle" ;; esac
  for tool in $tools; do
    echo "batch_bench: $set: $tool" >&2
    run "$set" "$tool"
    check "$set" "$tool" >"$results/$set.$tool.check"
  done
done

# --- Table -------------------------------------------------------------------------------------------

count() { printf '%s\n' "${set_files[$1]}" | wc -l; }
{
  for set in jpeg gif large all jpeg1 gif1; do
    for tool in vitrello-batch imagemagick gifsicle; do
      [ -f "$results/$set.$tool" ] || continue
      read -r wall user sys kib <"$results/$set.$tool"
      read -r corner whole least <"$results/$set.$tool.check"
      echo "$set $tool $(count "$set") $wall $user $sys $kib $corner $whole $least"
    done
  done
} | awk -v jobs="$jobs" -v t_jpeg="${set_title[jpeg]}" -v t_gif="${set_title[gif]}" \
        -v t_large="${set_title[large]}" -v t_all="${set_title[all]}" -v t_jpeg1="${set_title[jpeg1]}" \
        -v t_gif1="${set_title[gif1]}" '
  BEGIN {
    title["jpeg"] = t_jpeg; title["gif"] = t_gif; title["large"] = t_large; title["all"] = t_all
    title["jpeg1"] = t_jpeg1; title["gif1"] = t_gif1
  }
  {
    set = $1; tool = $2; files[set] = $3
    wall[set, tool] = $4; cpu[set, tool] = $5 + $6; mb[set, tool] = $7 * 1024 / 1e6
    corner[set, tool] = $8; whole[set, tool] = $9; least[set, tool] = $10
    if (!(set in seen)) { seen[set] = 1; order[++sets] = set }
    tools[set] = tools[set] " " tool
  }
  END {
    printf "%d processor cores; every tool runs %d files at a time, one in the sets of one job.\n\n", jobs, jobs
    printf "| Set | Files | Tool | Wall (s) | CPU (s) | Peak memory (MB) | Wall: other / ours | CPU: other / ours | Top-left pixel transparent | Top-left colour area transparent (least share) |\n"
    printf "|---|---:|---|---:|---:|---:|---:|---:|---|---|\n"
    for (i = 1; i <= sets; ++i) {
      set = order[i]
      n = split(tools[set], list, " ")
      for (k = 1; k <= n; ++k) {
        tool = list[k]
        ratio_wall = tool == "vitrello-batch" ? "" : sprintf("%.2f", wall[set, tool] / wall[set, "vitrello-batch"])
        ratio_cpu = tool == "vitrello-batch" ? "" : sprintf("%.2f", cpu[set, tool] / cpu[set, "vitrello-batch"])
        printf "| %s | %d | %s | %.3f | %.2f | %.1f | %s | %s | %s | %s (%s%%) |\n", (k == 1 ? title[set] : ""), \
          files[set], tool, wall[set, tool], cpu[set, tool], mb[set, tool], ratio_wall, ratio_cpu, corner[set, tool], \
          whole[set, tool], least[set, tool]
      }
    }
    rgba = 4000 * 3000 * 4 / 1e6
    speed = wall["all", "imagemagick"] / wall["all", "vitrello-batch"]
    gif = wall["gif", "vitrello-batch"] / wall["gif", "gifsicle"]
    gif1 = wall["gif1", "vitrello-batch"] / wall["gif1", "gifsicle"]
    one = cpu["jpeg1", "vitrello-batch"] / wall["jpeg1", "vitrello-batch"]
    peak = mb["large", "vitrello-batch"]
    printf "\nPeak memory is the largest single process (one per file for ImageMagick and gifsicle).\n"
    printf "Goals:\n"
    printf "- whole set, ImageMagick / ours wall time: %.2f (at least 5): %s\n", speed, (speed >= 5 ? "met" : "MISSED")
    printf "- GIF logos, ours / gifsicle wall time: %.2f with %d jobs, %.2f with one (at most 0.7): %s\n", gif, jobs, gif1, \
      (gif <= 0.7 && gif1 <= 0.7 ? "met" : "MISSED")
    printf "- JPEGs with one job, our CPU / wall time: %.2f (at most 1.5): %s\n", one, (one <= 1.5 ? "met" : "MISSED")
    printf "- 4000 x 3000 JPEG, our peak memory: %.1f MB = %.2f x the %.0f MB RGBA image (at most 3): %s\n", \
      peak, peak / rgba, rgba, (peak <= 3 * rgba ? "met" : "MISSED")
  }'
