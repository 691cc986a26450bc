#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# vitrello-batch side by side with ImageMagick, pngquant and gifsicle on the same files, each tool as
# parallel as the machine: 50 views of real photographs (Debian's wallpaper packages) and 50 logos of
# 800 x 600 as JPEG, the same 100 pictures as PNG made palette PNGs, the 50 logos as GIF, and one
# 4000 x 3000 photograph as JPEG; then the JPEGs, the PNGs and the GIF logos again with one job at a
# time. Each peer runs as its users would run it best: many at once, each process on one thread
# (ImageMagick with MAGICK_THREAD_LIMIT=1, pngquant with OMP_NUM_THREADS=1, whose OpenMP threads would
# otherwise spin on the cores the other processes need); one at a time, as it comes, and pngquant both
# ways. For each set and for the whole set it prints wall time, CPU time and peak memory of each tool
# (medians of BENCH_REPEATS runs), the ratios, and whether every output is transparent where it should be
# (checked with Pillow: the top-left pixel and every pixel of the source's top-left colour).
# Goals: at least 5 times faster than ImageMagick on the whole set; at most 0.7 of gifsicle's wall time
# on the GIF logos, with every core and with one job; with one job, CPU time at most 1.5 times the wall
# time; a peak memory for the 4000 x 3000 JPEG of at most 3 times its decoded RGBA size.
# Each time is the median of BENCH_REPEATS runs (11 for the GIF logos, over in a fraction of a second),
# the tools of a set taking turns. With BENCH_BEFORE naming the build folder of an earlier version, its
# vitrello-batch runs too, on the JPEGs and the GIF logos.
# Usage: [BENCH_REPEATS=3] [BENCH_BEFORE=OLD_BUILD] bench/batch_bench.sh [BUILD_FOLDER]
#   (default build/; the inputs are made once and kept in BUILD_FOLDER/bench-batch/inputs)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
batch="$build/bin/vitrello-batch"
before=${BENCH_BEFORE:+$(cd "$BENCH_BEFORE" && pwd)/bin/vitrello-batch}
source "$top/bench/common.sh"
"$top/bench/build.sh" "$build" vitrello-batch >&2
require_tools "scripts/install-deps.sh bench" /usr/bin/time convert-im6.q16 gifsicle pngquant /usr/bin/python3
jobs=$(nproc)
repeats=${BENCH_REPEATS:-3}  # each timing is the median of this many runs
work="$build/bench-batch"
inputs="$work/inputs"
load_at_start=$(load_note)
magick_policy "$work/magick"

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
  convert-im6.q16 "$dir/logo$i.jpg" "PNG24:$dir/logo$i.png"
  convert-im6.q16 "$dir/logo$i.ppm" "$dir/glogo$i.gif"
  rm "$dir/logo$i.ppm"
}
export -f make_logo

# View i of photograph SOURCE (W x H): a 4:3 window of a size (35 to 100 % of the largest) and place of
# its own, scaled to 800 x 600, as JPEG and as PNG of the same decoded pixels.
make_view() {
  local i=$1 source=$2 w=$3 h=$4 dir=$5
  local largest=$((w * 3 < h * 4 ? w : h * 4 / 3))
  local vw=$((largest * (35 + (i * 37) % 66) / 100))
  local vh=$((vw * 3 / 4))
  local x=$(((w - vw) * ((i * 53) % 101) / 100)) y=$(((h - vh) * ((i * 71) % 101) / 100))
  convert-im6.q16 "$source" -auto-orient -strip -crop "${vw}x${vh}+$x+$y" +repage -resize 800x600! -quality 90 \
    "$dir/photo$i.jpg"
  convert-im6.q16 "$dir/photo$i.jpg" "PNG24:$dir/photo$i.png"
}
export -f make_view

if [ ! -s "$inputs/made-from-photographs" ]; then
  echo "batch_bench: making the inputs in $inputs" >&2
  rm -rf "$inputs"
  mkdir -p "$inputs"
  for i in $(seq 1 50); do
    source=$(photograph_source "${photographs[$((i % ${#photographs[@]}))]}")
    echo "$i $source $(identify-im6.q16 -format '%w %h' "$source")"
  done | xargs -P "$jobs" -L 1 bash -c 'make_view "$2" "$3" "$4" "$5" "$1"' _ "$inputs" ||
    { echo "batch_bench: the photograph views could not be made" >&2; exit 1; }
  seq 1 50 | xargs -P "$jobs" -I{} bash -c 'make_logo "$1" "$2"' _ {} "$inputs"
  photograph "${photographs[0]}" 4000 3000 "$inputs/large.jpg"
  echo "${photographs[*]}" >"$inputs/made-from-photographs"
fi

declare -A set_files
set_files[jpeg]=$(ls "$inputs"/photo*.jpg "$inputs"/logo*.jpg)
set_files[png]=$(ls "$inputs"/photo*.png "$inputs"/logo*.png)
set_files[gif]=$(ls "$inputs"/glogo*.gif)
set_files[large]="$inputs/large.jpg"
set_files[all]=$(printf '%s\n' "${set_files[jpeg]}" "${set_files[gif]}" "${set_files[large]}")
set_files[jpeg1]=${set_files[jpeg]}
set_files[png1]=${set_files[png]}
set_files[gif1]=${set_files[gif]}
declare -A set_title=([jpeg]="JPEG 800x600 to GIF" [png]="PNG 800x600 to palette PNG" [gif]="GIF logos 800x600"
                      [large]="JPEG 4000x3000 to GIF" [all]="Whole set (JPEG, GIF logos, 4000x3000)"
                      [jpeg1]="JPEG 800x600 to GIF, one job" [png1]="PNG 800x600 to palette PNG, one job"
                      [gif1]="GIF logos 800x600, one job")
sets=(jpeg png gif large all jpeg1 png1 gif1)
# How many files each tool runs at a time.
declare -A set_jobs=([jpeg]=$jobs [png]=$jobs [gif]=$jobs [large]=$jobs [all]=$jobs [jpeg1]=1 [png1]=1 [gif1]=1)
# The tools of each set, ours first.
declare -A set_tools=([jpeg]="vitrello-batch imagemagick" [png]="vitrello-batch pngquant"
                      [gif]="vitrello-batch imagemagick gifsicle" [large]="vitrello-batch imagemagick"
                      [all]="vitrello-batch imagemagick" [jpeg1]="vitrello-batch imagemagick"
                      [png1]="vitrello-batch pngquant pngquant-threads" [gif1]="vitrello-batch gifsicle")

# The colour each other tool is told to make transparent: the top-left pixel's colour in what the tool
# itself writes (ImageMagick's after its own -colors 256, which a colour of the source need not survive),
# or in the GIF (gifsicle, which keeps the colour table). Found once, outside the timings.
colors="$inputs/colors"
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

# run_once SET TOOL R: runs TOOL on SET once, outputs in out/SET/TOOL, and keeps the run's "wall user sys
# peak-KiB" in results/SET.TOOL.runR. Many files at once, each peer process runs on one thread; one at a
# time, as it comes (pngquant-threads: pngquant with its OpenMP threads). vitrello-before: the build of
# BENCH_BEFORE.
run_once() {
  local set=$1 tool=$2 r=$3 out="$work/out/$1/$2" list="$work/out/$1.$2.jobs" jobs=${set_jobs[$1]}
  local -a files command one_thread=() extension=gif
  mapfile -t files <<<"${set_files[$set]}"
  mkdir -p "$work/out"
  if [ "$jobs" -gt 1 ]; then one_thread=(env MAGICK_THREAD_LIMIT=1 OMP_NUM_THREADS=1); fi
  case $set in png | png1) extension=png ;; esac
  case $tool in
    vitrello-batch | vitrello-before)
      local format=() program=$batch
      [ $extension = png ] && format=(--png)
      [ $tool = vitrello-before ] && program=$before
      command=("$program" -j "$jobs" "${format[@]}" --flatten white --out-dir "$out" "${files[@]}")
      ;;
    imagemagick)
      for file in "${files[@]}"; do
        printf '%s\n' "$file" -colors 256 -transparent "$(cat "$colors/$(basename "$file").im")" \
          "$out/$(name_of "$file").gif"
      done >"$list"
      command=("${one_thread[@]}" xargs -a "$list" -d '\n' -n 6 -P "$jobs" convert-im6.q16)
      ;;
    pngquant | pngquant-threads)
      for file in "${files[@]}"; do
        printf '%s\n' --nofs --output "$out/$(name_of "$file").png" 256 "$file"
      done >"$list"
      [ $tool = pngquant ] && one_thread=(env OMP_NUM_THREADS=1)
      command=("${one_thread[@]}" xargs -a "$list" -d '\n' -n 5 -P "$jobs" pngquant)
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
  rm -rf "$out"
  mkdir -p "$out"
  # Every run starts with nothing of the runs before waiting to be written: what a tool that does not
  # sync leaves is not written back while the next one waits for its own outputs to reach the disk.
  sync
  # GNU time gives CPU time and peak memory; the wall clock is read to the nanosecond around it.
  local start end
  start=$(date +%s%N)
  /usr/bin/time -q -f '%U %S %M' -o "$results/$set.$tool.cpu" "${command[@]}" ||
    echo "batch_bench: $set: $tool exited with status $?" >&2
  end=$(date +%s%N)
  echo "$(((end - start) / 1000000000)).$(printf '%06d' $(((end - start) / 1000 % 1000000))) $(cat "$results/$set.$tool.cpu")" \
    >"$results/$set.$tool.run$r"
  for file in "${files[@]}"; do printf '%s\t%s\n' "$file" "$out/$(name_of "$file").$extension"; done >"$out.pairs"
}

# median_run SET TOOL RUNS: keeps the run of median wall time in results/SET.TOOL.
median_run() {
  sort -g "$results/$1.$2".run* | sed -n "$((($3 + 1) / 2))p" >"$results/$1.$2"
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

# The tools of a set take turns run by run, so that a change in the machine's load falls on each alike.
# The small sets, over in a fraction of a second, are run more often.
for set in "${sets[@]}"; do
  runs=$repeats
  case $set in gif | gif1) runs=$((repeats > 11 ? repeats : 11)) ;; esac
  [ -n "$before" ] && case $set in gif | gif1 | jpeg) set_tools[$set]="${set_tools[$set]/vitrello-batch/vitrello-batch vitrello-before}" ;; esac
  echo "batch_bench: $set: ${set_tools[$set]}, $runs runs" >&2
  for ((r = 1; r <= runs; ++r)); do
    for tool in ${set_tools[$set]}; do run_once "$set" "$tool" "$r"; done
  done
  for tool in ${set_tools[$set]}; do
    median_run "$set" "$tool" "$runs"
    echo "$runs" >"$results/$set.$tool.runs"
    case $tool in
      pngquant*) echo "- - -" ;;
      *) check "$set" "$tool" ;;
    esac >"$results/$set.$tool.check"
  done
done
load_at_end=$(load_note)

# --- Table -------------------------------------------------------------------------------------------

count() { printf '%s\n' "${set_files[$1]}" | wc -l; }
# How each tool was run in a set.
how() {
  local jobs=${set_jobs[$1]} at
  if [ "$jobs" -gt 1 ]; then at="$jobs at once"; else at="one at a time"; fi
  case $2 in
    vitrello-batch) echo "vitrello-batch -j $jobs" ;;
    vitrello-before) echo "vitrello-batch -j $jobs, before" ;;
    imagemagick) [ "$jobs" -gt 1 ] && echo "ImageMagick, $at, MAGICK_THREAD_LIMIT=1" || echo "ImageMagick, $at" ;;
    pngquant) echo "pngquant --nofs 256, $at, OMP_NUM_THREADS=1" ;;
    pngquant-threads) echo "pngquant --nofs 256, $at, its OpenMP threads" ;;
    gifsicle) echo "gifsicle, $at" ;;
  esac
}
{
  for set in "${sets[@]}"; do
    for tool in ${set_tools[$set]}; do
      read -r wall user sys kib <"$results/$set.$tool"
      read -r corner whole least <"$results/$set.$tool.check"
      printf '%s\t%s\t%s\t%s\t%s\t%s %s %s %s %s %s %s %s\n' "$set" "$tool" "${set_title[$set]}" "$(how "$set" "$tool")" \
        "$(count "$set")" "$wall" "$user" "$sys" "$kib" "$corner" "$whole" "$least" "$(cat "$results/$set.$tool.runs")"
    done
  done
} | awk -F '\t' -v jobs="$jobs" -v repeats="$repeats" -v start="$load_at_start" -v end="$load_at_end" '
  {
    set = $1; tool = $2; title[set] = $3; how[set, tool] = $4; files[set] = $5
    split($6, v, " ")
    wall[set, tool] = v[1]; cpu[set, tool] = v[2] + v[3]; mb[set, tool] = v[4] * 1024 / 1e6
    corner[set, tool] = v[5]; whole[set, tool] = v[6]; least[set, tool] = v[7]; runs[set] = v[8]
    if (!(set in seen)) { seen[set] = 1; order[++sets] = set }
    tools[set] = tools[set] " " tool
  }
  END {
    printf "%d processor cores; medians of %d runs (the GIF logos: %d); %s at the start, %s at the end.\n\n", \
      jobs, repeats, runs["gif"], start, end
    printf "| Set | Files | Tool, as run | Wall (s) | CPU (s) | Peak memory (MB) | Wall: other / ours | CPU: other / ours | Top-left pixel transparent | Top-left colour area transparent (least share) |\n"
    printf "|---|---:|---|---:|---:|---:|---:|---:|---|---|\n"
    for (i = 1; i <= sets; ++i) {
      set = order[i]
      n = split(tools[set], list, " ")
      for (k = 1; k <= n; ++k) {
        tool = list[k]
        ours = tool == "vitrello-batch"
        ratio_wall = ours ? "" : sprintf("%.2f", wall[set, tool] / wall[set, "vitrello-batch"])
        ratio_cpu = ours ? "" : sprintf("%.2f", cpu[set, tool] / cpu[set, "vitrello-batch"])
        clear = tool ~ /^pngquant/ ? "| (makes none transparent) | |" : \
          sprintf("| %s | %s (%s%%) |", corner[set, tool], whole[set, tool], least[set, tool])
        printf "| %s | %d | %s | %.4f | %.2f | %.1f | %s | %s %s\n", (k == 1 ? title[set] : ""), files[set], \
          how[set, tool], wall[set, tool], cpu[set, tool], mb[set, tool], ratio_wall, ratio_cpu, clear
      }
    }
    rgba = 4000 * 3000 * 4 / 1e6
    speed = wall["all", "imagemagick"] / wall["all", "vitrello-batch"]
    gif = wall["gif", "vitrello-batch"] / wall["gif", "gifsicle"]
    gif1 = wall["gif1", "vitrello-batch"] / wall["gif1", "gifsicle"]
    one = cpu["jpeg1", "vitrello-batch"] / wall["jpeg1", "vitrello-batch"]
    peak = mb["large", "vitrello-batch"]
    png = wall["png", "pngquant"] / wall["png", "vitrello-batch"]
    best1 = wall["png1", "pngquant"] < wall["png1", "pngquant-threads"] ? wall["png1", "pngquant"] : wall["png1", "pngquant-threads"]
    png1 = best1 / wall["png1", "vitrello-batch"]
    printf "\nPeak memory is the largest single process (one per file for the other tools). pngquant only reduces\n"
    printf "and writes: it makes no colour transparent.\n"
    printf "Goals:\n"
    printf "- whole set, ImageMagick / ours wall time: %.2f (at least 5): %s\n", speed, (speed >= 5 ? "met" : "MISSED")
    printf "- GIF logos, ours / gifsicle wall time: %.2f with %d jobs, %.2f with one (at most 0.7): %s\n", gif, jobs, gif1, \
      (gif <= 0.7 && gif1 <= 0.7 ? "met" : "MISSED")
    printf "- JPEGs with one job, our CPU / wall time: %.2f (at most 1.5): %s\n", one, (one <= 1.5 ? "met" : "MISSED")
    printf "- 4000 x 3000 JPEG, our peak memory: %.1f MB = %.2f x the %.0f MB RGBA image (at most 3): %s\n", \
      peak, peak / rgba, rgba, (peak <= 3 * rgba ? "met" : "MISSED")
    if (("gif", "vitrello-before") in wall) {
      printf "GIF logos, the build before / ours wall time: %.2f with %d jobs, %.2f with one\n", \
        wall["gif", "vitrello-before"] / wall["gif", "vitrello-batch"], jobs, \
        wall["gif1", "vitrello-before"] / wall["gif1", "vitrello-batch"]
    }
    printf "Palette PNGs, pngquant / ours wall time: %.2f with %d jobs; %.2f with one, against pngquant'"'"'s faster way\n", \
      png, jobs, png1
  }'
