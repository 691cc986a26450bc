#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# One 12-megapixel photograph from JPEG to GIF at one job, and where its time goes: the five photographs
# of bench/common.sh (Debian's wallpaper packages) at 4000 x 3000 as JPEG of quality 90, and a plasma of
# every colour with sensor grain as the hardest case.
#
# 1. The whole conversion, `vitrello-batch -j 1 --flatten white -o OUT.gif IN.jpg` (open, reduce, press,
#    save with its sync), beside djpeg's decode alone (the floor), Pillow's whole conversion (a Python
#    process that opens the JPEG, takes an adaptive palette of 256 colours and saves the GIF) and
#    ImageMagick's (`convert-im6.q16 IN -colors 256 OUT.gif`, one file with its OpenMP threads, as a user
#    converts one file); the tools take turns run by run. The same bytes with every core (-j 15, one
#    file) as with one job is checked with cmp.
# 2. The LZW encoder alone on each picture brought to 256 colours (bench_gif_encode, median of 7), beside
#    Pillow's GIF save of the very same picture (the GIF bench_gif_encode writes, opened and loaded, then
#    saved with optimize=False, median of 7 in one process).
# 3. The remap alone (bench_remap: one pass to the picture's palette, one thread and every core, median
#    of 5), in milliseconds a megapixel.
# 4. The kernel's share: user and system CPU time of one photograph at one job (means of 7 runs) and of
#    a batch of 20 photographs of 12 megapixels at one job (the five, each also mirrored, flipped and
#    turned; means of 3), with their page faults; and by samples (perf record, 2 kHz) of the same batch,
#    the share of the samples in the kernel, with the symbols that take the most of one photograph's
#    conversion.
# With BENCH_BEFORE naming the build folder of an earlier version (bench/build.sh BEFORE vitrello-batch
# bench_gif_encode bench_remap), its programs run too, for the "before" columns.
# Goals: each photograph in at most 0.5 s at one job, the same bytes on any number of jobs; the LZW
# encoder within 1.5 times Pillow's save of the same picture; the kernel's share under 4 %.
# Usage: [BENCH_REPEATS=5] [BENCH_BEFORE=OLD_BUILD] bench/jpeg_to_gif.sh [BUILD_FOLDER]   (default build/)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
before=${BENCH_BEFORE:+$(cd "$BENCH_BEFORE" && pwd)}
source "$top/bench/common.sh"
"$top/bench/build.sh" "$build" vitrello-batch bench_gif_encode bench_remap >&2
require_tools "scripts/install-deps.sh bench; perf: linux-perf" /usr/bin/time convert-im6.q16 djpeg /usr/bin/python3 perf
repeats=${BENCH_REPEATS:-5}
work="$build/bench-jpeg-to-gif"
mkdir -p "$work/in" "$work/out" "$work/batch"
magick_policy "$work/magick"

# --- Inputs ------------------------------------------------------------------------------------------
names=()
for name in "${photographs[@]}"; do
  short=${name%%_*}
  photograph "$name" 4000 3000 "$work/in/$short.jpg"
  names+=("$short")
done
if [ ! -s "$work/in/plasma.jpg" ]; then
  convert-im6.q16 -seed 4242 -size 4000x3000 plasma:fractal -blur 0x2 -attenuate 0.4 +noise Gaussian \
    -quality 90 "$work/in/plasma.jpg.tmp.jpg"
  mv "$work/in/plasma.jpg.tmp.jpg" "$work/in/plasma.jpg"
fi
names+=(plasma)
if [ ! -s "$work/batch/done" ]; then
  for short in "${names[@]:0:5}"; do
    cp "$work/in/$short.jpg" "$work/batch/$short.jpg"
    for turn in flop flip "rotate 180"; do
      convert-im6.q16 "$work/in/$short.jpg" -${turn} -quality 90 "$work/batch/$short-${turn// /}.jpg"
    done
  done
  touch "$work/batch/done"
fi
cat "$work"/in/*.jpg "$work"/batch/*.jpg >/dev/null
load_at_start=$(load_note)

# timed FILE COMMAND...: appends "wall user sys peak-KiB minor-faults" of one run to FILE.
timed() {
  local file=$1 start end
  shift
  start=$(date +%s%N)
  /usr/bin/time -q -f '%U %S %M %R' -o "$work/time" "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo "$(awk -v ns=$((end - start)) 'BEGIN { printf "%.4f", ns / 1e9 }') $(cat "$work/time")" >>"$file"
}
# table_head BEFORE-COLUMNS BEFORE-RULE COLUMNS RULE: a table's header and rule, the picture's column
# first, then the before build's columns when there is one.
table_head() {
  local header="| Picture |" rule="|---|"
  if [ -n "$before" ]; then
    header="$header $1"
    rule="$rule$2"
  fi
  echo "$header $3"
  echo "$rule$4"
}
column_median() { awk -v c="$1" '{ print $c }' "$2" | median; }
column_mean() { awk -v c="$1" '{ s += $c } END { printf "%.4f", s / NR }' "$2"; }

pillow_convert='
import sys
from PIL import Image
Image.open(sys.argv[1]).convert("RGB").convert("P", palette=Image.Palette.ADAPTIVE, colors=256).save(sys.argv[2])
'
pillow_encode='
import io, sys, time
from PIL import Image
picture = Image.open(sys.argv[1])
picture.load()
seconds = []
for _ in range(7):
    out = io.BytesIO()
    start = time.perf_counter()
    picture.save(out, "GIF", optimize=False)
    seconds.append(time.perf_counter() - start)
print("%.4f" % sorted(seconds)[3])
'

# --- 1. The whole conversion at one job -----------------------------------------------------------------
tools=(ours djpeg pillow imagemagick)
[ -n "$before" ] && tools=(before "${tools[@]}")
rm -f "$work"/runs.*
for short in "${names[@]}"; do
  in="$work/in/$short.jpg"
  for ((r = 1; r <= repeats; ++r)); do
    for tool in "${tools[@]}"; do
      out="$work/out/$short-$tool.gif"
      rm -f "$out"
      case $tool in
        ours) timed "$work/runs.$short.$tool" "$build/bin/vitrello-batch" -j 1 -q --force --flatten white -o "$out" "$in" ;;
        before) timed "$work/runs.$short.$tool" "$before/bin/vitrello-batch" -j 1 -q --force --flatten white -o "$out" "$in" ;;
        djpeg) timed "$work/runs.$short.$tool" djpeg -ppm -outfile /dev/null "$in" ;;
        pillow) timed "$work/runs.$short.$tool" /usr/bin/python3 -c "$pillow_convert" "$in" "$out" ;;
        imagemagick) timed "$work/runs.$short.$tool" convert-im6.q16 "$in" -colors 256 "$out" ;;
      esac
    done
  done
  "$build/bin/vitrello-batch" -j "$(nproc)" -q --force --flatten white -o "$work/out/$short-every-core.gif" "$in"
  if cmp -s "$work/out/$short-ours.gif" "$work/out/$short-every-core.gif"; then
    echo yes >"$work/same.$short"
  else
    echo NO >"$work/same.$short"
  fi
done

echo "Photographs of 4000 x 3000 as JPEG: ${photographs[*]}; and a plasma of every colour (not a photograph)."
echo "Medians of $repeats runs, the tools taking turns; $load_at_start at the start, $(load_note) at the end."
echo
table_head "before (s) |" "---:|" \
  "ours, -j 1 (s) | djpeg, decode alone (s) | Pillow: open, adaptive palette, GIF (s) | ImageMagick -colors 256 GIF (s) | ours / Pillow | ours / ImageMagick | same bytes at -j $(nproc) |" "---:|---:|---:|---:|---:|---:|---|"
worst=0
for short in "${names[@]}"; do
  row="| $short |"
  [ -n "$before" ] && row="$row $(column_median 1 "$work/runs.$short.before") |"
  ours=$(column_median 1 "$work/runs.$short.ours")
  pillow=$(column_median 1 "$work/runs.$short.pillow")
  magick=$(column_median 1 "$work/runs.$short.imagemagick")
  row="$row $ours | $(column_median 1 "$work/runs.$short.djpeg") | $pillow | $magick |"
  row="$row $(awk -v a="$ours" -v b="$pillow" -v c="$magick" 'BEGIN { printf " %.2f | %.2f |", a / b, a / c }')"
  echo "$row $(cat "$work/same.$short") |"
  [ "$short" != plasma ] && worst=$(awk -v a="$ours" -v w="$worst" 'BEGIN { print (a > w ? a : w) }')
done
same=$(cat "$work"/same.* | sort -u | tr '\n' ' ')
echo
echo "Goals:"
awk -v w="$worst" 'BEGIN { printf "- every photograph at one job in at most 0.5 s: the slowest %.3f s: %s\n", w, (w <= 0.5 ? "met" : "MISSED") }'
awk -v p="$(column_median 1 "$work/runs.plasma.ours")" 'BEGIN { printf "  (the plasma, not a photograph: %.3f s: %s)\n", p, (p <= 0.5 ? "within it" : "over it") }'
echo "- the same bytes with every core as with one job: $([ "$same" = "yes " ] && echo met || echo MISSED)"

# --- 2. The LZW encoder alone ---------------------------------------------------------------------------
echo
echo "The LZW encoder alone ($(load_note) at its start):"
echo
table_head "before (s) |" "---:|" \
  "ours (s) | Pillow's GIF save of the same picture (s) | ours / Pillow | image data (bytes) |" "---:|---:|---:|---:|"
most=0
for short in "${names[@]}"; do
  in="$work/in/$short.jpg"
  row="| $short |"
  if [ -n "$before" ]; then
    row="$row $("$before/bin/bench_gif_encode" "$in" "$work/out/$short-lzw-before.gif" 7 | sed -n 's/.*LZW \([0-9.]*\) s.*/\1/p') |"
  fi
  line=$("$build/bin/bench_gif_encode" "$in" "$work/out/$short-lzw.gif" 7)
  ours=$(sed -n 's/.*LZW \([0-9.]*\) s.*/\1/p' <<<"$line")
  bytes=$(sed -n 's/.*, \([0-9]*\) bytes.*/\1/p' <<<"$line")
  pillow=$(/usr/bin/python3 -c "$pillow_encode" "$work/out/$short-lzw.gif")
  ratio=$(awk -v a="$ours" -v b="$pillow" 'BEGIN { printf "%.2f", a / b }')
  most=$(awk -v a="$ratio" -v m="$most" 'BEGIN { print (a > m ? a : m) }')
  echo "$row $ours | $pillow | $ratio | $bytes |"
done
echo
awk -v m="$most" 'BEGIN { printf "Goal: the LZW encoder within 1.5 times of Pillow'"'"'s save: at most %.2f of it: %s\n", m, (m <= 1.5 ? "met" : "MISSED") }'

# --- 3. The remap alone -----------------------------------------------------------------------------------
echo
echo "The remap alone, one pass to the picture's palette, median of 5 ($(load_note) at its start):"
echo
table_head "before, one thread (ms a megapixel) | before, $(nproc) threads |" "---:|---:|" \
  "ours, one thread (ms a megapixel) | ours, $(nproc) threads |" "---:|---:|"
for short in "${names[@]}"; do
  in="$work/in/$short.jpg"
  row="| $short |"
  for program in ${before:+"$before/bin/bench_remap"} "$build/bin/bench_remap"; do
    for threads in 1 "$(nproc)"; do
      row="$row $("$program" "$in" 1 "$threads" 5 | sed -n 's/.* \([0-9.]*\) ms a megapixel.*/\1/p') |"
    done
  done
  echo "$row"
done

# --- 4. The kernel's share ------------------------------------------------------------------------------
echo
echo "The kernel's share ($(load_note) at its start):"
programs=(ours)
[ -n "$before" ] && programs=(before ours)
rm -f "$work"/cpu.*
for ((r = 1; r <= 7; ++r)); do
  for program in "${programs[@]}"; do
    folder=$build
    [ "$program" = before ] && folder=$before
    timed "$work/cpu.one.$program" "$folder/bin/vitrello-batch" -j 1 -q --force --flatten white \
      -o "$work/out/kernel-$program.gif" "$work/in/${names[0]}.jpg"
  done
done
for ((r = 1; r <= 3; ++r)); do
  for program in "${programs[@]}"; do
    folder=$build
    [ "$program" = before ] && folder=$before
    rm -rf "$work/out/batch-$program"
    timed "$work/cpu.batch.$program" "$folder/bin/vitrello-batch" -j 1 -q --force --flatten white \
      --out-dir "$work/out/batch-$program" "$work"/batch/*.jpg
  done
done
# kernel_samples PROGRAM-FOLDER: the share of perf's samples of the 20-photograph batch in the kernel.
kernel_samples() {
  rm -rf "$work/out/perf-batch"
  perf record -q -F 2000 -e cpu-clock -o "$work/perf.data" -- "$1/bin/vitrello-batch" -j 1 -q --force \
    --flatten white --out-dir "$work/out/perf-batch" "$work"/batch/*.jpg >/dev/null 2>&1
  perf report -i "$work/perf.data" --stdio --sort dso 2>/dev/null |
    awk '/^ *[0-9.]+%/ { share = $1; sub(/%/, "", share); if ($2 ~ /^\[kernel/) k += share } END { printf "%.1f", k }'
}
echo
echo "| Work | Build | user (s) | system (s) | kernel, by CPU time | minor page faults | kernel, by samples |"
echo "|---|---|---:|---:|---:|---:|---:|"
for work_kind in one batch; do
  for program in "${programs[@]}"; do
    folder=$build
    [ "$program" = before ] && folder=$before
    user=$(column_mean 2 "$work/cpu.$work_kind.$program")
    system=$(column_mean 3 "$work/cpu.$work_kind.$program")
    faults=$(column_median 5 "$work/cpu.$work_kind.$program")
    samples=""
    [ "$work_kind" = batch ] && samples="$(kernel_samples "$folder") %"
    title="one photograph (${names[0]}), -j 1, mean of 7"
    [ "$work_kind" = batch ] && title="20 photographs of 12 megapixels, -j 1, mean of 3"
    awk -v t="$title" -v p="$program" -v u="$user" -v s="$system" -v f="$faults" -v k="$samples" \
      'BEGIN { printf "| %s | %s | %.3f | %.3f | %.1f %% | %d | %s |\n", t, p, u, s, 100 * s / (u + s), f, k }'
  done
done
echo
echo "Where one photograph's conversion goes (${names[0]}, -j 1, perf record over 5 runs): each program and"
echo "library's share of the samples, then the symbols over 1 %:"
echo
perf record -q -F 4000 -e cpu-clock -o "$work/perf-one.data" -- bash -c \
  'for i in 1 2 3 4 5; do "$0" -j 1 -q --force --flatten white -o "$1" "$2"; done' \
  "$build/bin/vitrello-batch" "$work/out/perf-one.gif" "$work/in/${names[0]}.jpg" >/dev/null 2>&1
echo '```'
perf report -i "$work/perf-one.data" --stdio --sort dso 2>/dev/null | awk '/^ *[0-9.]+%/ { print "  " $1, $2 }'
echo
perf report -i "$work/perf-one.data" --stdio --sort dso,sym 2>/dev/null | awk '/^ *[0-9.]+%/ { v = $1; sub(/%/, "", v); if (v + 0 >= 1) print }' |
  sed 's/  */ /g' | cut -c1-110
echo '```'
echo
echo "At the end: $(load_note)."
