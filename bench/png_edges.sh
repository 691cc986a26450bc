#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# How the edges of a transparent logo look on pages of other colours, and how fast a large PNG is written.
#
# Edges: four anti-aliased logos drawn by ImageMagick on a transparent canvas (the lossless masters),
# flattened on their background and saved as PNG. Each goes through vitrello-batch as a GIF, as a palette
# PNG and as a smooth-edge PNG (--smooth-edges), picked at 0,0 (with --connected for the logo with the
# background's colour inside it), and through `convert-im6.q16 IN -fuzz 10% -transparent COLOUR OUT.png`
# with the true background colour (written without its colour chunks, as below). Headless Chromium shows every output, and the master, over a black, a
# white and a mid-coloured page; for the master's edge pixels (alpha 1-254) the table gives the mean
# difference from the master's own rendering on the same page (0-255, the mean of red, green and blue),
# and for the master's opaque pixels the share that stays fully opaque.
# Goals: the smooth-edge PNG's error at least 4 times below the GIF's and below ImageMagick's on every
# page colour, with at least 99 % of the logo's opaque pixels fully opaque.
#
# Speed: a real 4000 x 3000 (12-megapixel) photograph as PNG (Debian's wallpaper packages) and a logo
# of that size, opened, reduced to 256 colours and written by vitrello-batch (white, or the colour
# nearest it, transparent) as a palette PNG and as a smooth-edge PNG, beside `pngquant --nofs 256` on the
# same file, which also reads, reduces and writes, run both on one thread (OMP_NUM_THREADS=1) and with
# its OpenMP threads; medians of RUNS runs. With BENCH_BEFORE naming the build folder of an earlier
# version, its vitrello-batch runs too, for the file sizes and times before. Goals: the palette PNG
# within 1.5 times of pngquant's time, the smooth-edge PNG within 1 time of it (pngquant's faster way
# each time), the smooth-edge file at most 10 % larger than before.
# Usage: [BENCH_BEFORE=OLD_BUILD] bench/png_edges.sh [BUILD_FOLDER] [RUNS]
#   (default build/ and 5; work files in BUILD/bench-png)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
runs=${2:-5}
batch="$build/bin/vitrello-batch"
source "$top/bench/common.sh"
"$top/bench/build.sh" "$build" vitrello-batch >&2
before=${BENCH_BEFORE:+$(cd "$BENCH_BEFORE" && pwd)/bin/vitrello-batch}
require_tools "scripts/install-deps.sh bench" "$batch" convert-im6.q16 /usr/bin/python3 chromium pngquant
work="$build/bench-png"
rm -rf "$work"
mkdir -p "$work/masters" "$work/inputs" "$work/out" "$work/pages" "$work/shots" "$work/large"
im() { convert-im6.q16 "$@"; }
# ImageMagick's PNG files otherwise carry gAMA and cHRM chunks, after which Chromium shifts their colours
# (by up to 6): without them every file shows its own values, as ours do.
plain=(-define png:exclude-chunks=gAMA,cHRM,bKGD,sRGB,iCCP,tIME,tEXt,zTXt,vpAg,oFFs)

# --- The masters and their flattened inputs -----------------------------------------------------------
source "$top/bench/logo_masters.sh"
make_logo_masters "$work/masters"
for master in "$work"/masters/*.png; do im "$master" "${plain[@]}" "PNG32:$master"; done
declare -A choices=([white]='' [colour]='' [inside]='--connected' [thin]='')
logos=(white colour inside thin)
for logo in "${logos[@]}"; do
  im "$work/masters/$logo.png" -background "${background[$logo]}" -flatten -alpha off "PNG24:$work/inputs/$logo.png"
done

# --- The outputs --------------------------------------------------------------------------------------
for logo in "${logos[@]}"; do
  in="$work/inputs/$logo.png"
  # shellcheck disable=SC2086
  "$batch" -q ${choices[$logo]} -o "$work/out/$logo-gif.gif" "$in"
  # shellcheck disable=SC2086
  "$batch" -q ${choices[$logo]} -o "$work/out/$logo-palette.png" "$in"
  # shellcheck disable=SC2086
  "$batch" -q ${choices[$logo]} --smooth-edges -o "$work/out/$logo-smooth.png" "$in"
  im "$in" -fuzz 10% -transparent "${background[$logo]}" "${plain[@]}" "PNG32:$work/out/$logo-imagemagick.png"
  cp "$work/masters/$logo.png" "$work/out/$logo-master.png"
done

# --- Chromium shows each over each page colour --------------------------------------------------------
# Side by side, in a window taller than the pictures: a headless window of a given height shows only its
# top rows, some 90 fewer than it has, once it is more than about 100 rows high. The pages are the bench's
# own, so Chromium runs without its sandbox, which cannot start as root nor where there are no user
# namespaces (in a chroot).
kinds=(master gif palette smooth imagemagick)
declare -A extension=([master]=png [gif]=gif [palette]=png [smooth]=png [imagemagick]=png)
pages=('#000000' '#ffffff' '#c06040')
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
for logo in "${logos[@]}"; do
  for page in "${pages[@]}"; do
    name="$logo-${page#\#}"
    {
      echo "<html><body style='margin:0;background:$page'>"
      for kind in "${kinds[@]}"; do
        echo "<img src='../out/$logo-$kind.${extension[$kind]}' style='float:left;image-rendering:pixelated'>"
      done
      echo "</body></html>"
    } >"$work/pages/$name.html"
    chromium --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking \
      --disable-component-update --disable-sync --hide-scrollbars --force-device-scale-factor=1 \
      --user-data-dir="$profile" --no-sandbox --window-size=$((480 * ${#kinds[@]})),$((320 + 200)) \
      --screenshot="$work/shots/$name.png" "file://$work/pages/$name.html" >/dev/null 2>&1
  done
done

# --- The edge error and the opaque pixels kept --------------------------------------------------------
/usr/bin/python3 - "$work" "${logos[@]}" <<'EOF'
import sys
from PIL import Image

work, logos = sys.argv[1], sys.argv[2:]
kinds = ["gif", "palette", "smooth", "imagemagick"]
names = {"gif": "GIF", "palette": "palette PNG", "smooth": "smooth-edge PNG", "imagemagick": "ImageMagick -fuzz 10% PNG"}
extension = {"gif": "gif", "palette": "png", "smooth": "png", "imagemagick": "png"}
pages = [("000000", "black"), ("ffffff", "white"), ("c06040", "mid (#c06040)")]
titles = {"white": "on white", "colour": "on a colour", "inside": "white inside, on white", "thin": "thin lines, on white"}
W, H = 480, 320

print("| Logo | Output | error over black | over white | over mid colour | opaque pixels kept |")
print("|---|---|---:|---:|---:|---:|")
verdict = []
for logo in logos:
    master = list(Image.open(f"{work}/masters/{logo}.png").convert("RGBA").getdata())
    edge = [i for i, p in enumerate(master) if 0 < p[3] < 255]
    opaque = [i for i, p in enumerate(master) if p[3] == 255]
    errors = {}
    for page, _ in pages:
        shot = Image.open(f"{work}/shots/{logo}-{page}.png").convert("RGB")
        reference = list(shot.crop((0, 0, W, H)).getdata())
        # The master as Chromium shows it is the master composited on the page: the whole page was drawn.
        rgb = tuple(int(page[i:i + 2], 16) for i in (0, 2, 4))
        composed = [tuple((p[c] * p[3] + rgb[c] * (255 - p[3])) / 255 for c in range(3)) for p in master]
        drawn = max(abs(a[c] - b[c]) for a, b in zip(reference, composed) for c in range(3))
        if drawn > 2:
            sys.exit(f"png_edges: Chromium drew {logo} over #{page} only in part (a difference of {drawn:.0f})")
        for k, kind in enumerate(kinds, start=1):
            shown = list(shot.crop((k * W, 0, (k + 1) * W, H)).getdata())
            total = sum(abs(shown[i][c] - reference[i][c]) for i in edge for c in range(3))
            errors[(kind, page)] = total / (3 * len(edge))
    for kind in kinds:
        alpha = list(Image.open(f"{work}/out/{logo}-{kind}.{extension[kind]}").convert("RGBA").getdata())
        kept = sum(1 for i in opaque if alpha[i][3] == 255) / len(opaque)
        row = " | ".join("%.2f" % errors[(kind, page)] for page, _ in pages)
        print(f"| {titles[logo]} ({len(edge)} edge pixels) | {names[kind]} | {row} | {100 * kept:.2f} % |")
        if kind == "smooth":
            smooth_kept = kept
    for page, page_name in pages:
        s, g, m = errors[("smooth", page)], errors[("gif", page)], errors[("imagemagick", page)]
        if not (4 * s <= g and s < m):
            verdict.append(f"{titles[logo]} over {page_name}: smooth {s:.2f}, GIF {g:.2f}, ImageMagick {m:.2f}")
    if smooth_kept < 0.99:
        verdict.append(f"{titles[logo]}: {100 * smooth_kept:.2f} % of the opaque pixels kept")
print()
print("goal met on every logo and page" if not verdict else "goal missed: " + "; ".join(verdict))
EOF

# --- Speed of a 12-megapixel PNG ----------------------------------------------------------------------
echo
magick_policy "$work/magick"
photograph "${photographs[0]}" 4000 3000 "$work/large/photo.png"
im "$work/masters/white.png" -resize 4000x3000! -background white -flatten -alpha off "PNG24:$work/large/logo.png"
timed() {  # prints the wall time of one run of the command, in seconds
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", e - s }'
}
tools=(palette smooth pngquant pngquant-threads)
[ -n "$before" ] && tools=(palette-before smooth-before "${tools[@]}")
declare -A label=([palette]="vitrello-batch -o OUT.png" [smooth]="vitrello-batch --smooth-edges -o OUT.png"
                  [palette-before]="vitrello-batch -o OUT.png, before" [smooth-before]="vitrello-batch --smooth-edges -o OUT.png, before"
                  [pngquant]="pngquant --nofs 256, OMP_NUM_THREADS=1" [pngquant-threads]="pngquant --nofs 256, its OpenMP threads")
load_at_start=$(load_note)
declare -A wall=() size=()
for picture in photo logo; do
  in="$work/large/$picture.png"
  cat "$in" >/dev/null
  for tool in "${tools[@]}"; do
    out="$work/large/$picture-$tool.png"
    case $tool in
      palette) command=("$batch" -q --force --transparent white -o "$out" "$in") ;;
      smooth) command=("$batch" -q --force --transparent white --smooth-edges -o "$out" "$in") ;;
      palette-before) command=("$before" -q --force --transparent white -o "$out" "$in") ;;
      smooth-before) command=("$before" -q --force --transparent white --smooth-edges -o "$out" "$in") ;;
      pngquant) command=(env OMP_NUM_THREADS=1 pngquant --nofs --force --output "$out" 256 "$in") ;;
      pngquant-threads) command=(pngquant --nofs --force --output "$out" 256 "$in") ;;
    esac
    wall[$picture.$tool]=$(for _ in $(seq "$runs"); do timed "${command[@]}"; done | median)
    size[$picture.$tool]=$(stat -c %s "$out")
  done
done
printf "Medians of %d runs; %s at the start, %s at the end.\n\n" "$runs" "$load_at_start" "$(load_note)"
echo "| Picture | Tool, as run | Wall (s) | File (MB) | Wall: ours / pngquant's faster way |"
echo "|---|---|---:|---:|---:|"
verdict=()
for picture in photo logo; do
  peer=$(awk -v a="${wall[$picture.pngquant]}" -v b="${wall[$picture.pngquant-threads]}" 'BEGIN { print (a < b ? a : b) }')
  for tool in "${tools[@]}"; do
    ratio=""
    case $tool in pngquant*) ;; *) ratio=$(awk -v a="${wall[$picture.$tool]}" -v b="$peer" 'BEGIN { printf "%.2f", a / b }') ;; esac
    printf "| 4000 x 3000 %s | %s | %.3f | %.2f | %s |\n" "$picture" "${label[$tool]}" "${wall[$picture.$tool]}" \
      "$(awk -v s="${size[$picture.$tool]}" 'BEGIN { print s / 1e6 }')" "$ratio"
  done
  verdict+=("$(awk -v p="${wall[$picture.palette]}" -v s="${wall[$picture.smooth]}" -v q="$peer" -v n="$picture" 'BEGIN {
    printf "- %s: palette PNG %.2f of pngquant'"'"'s time (at most 1.5): %s; smooth-edge PNG %.2f (at most 1): %s", n, p / q,
      (p <= 1.5 * q ? "met" : "MISSED"), s / q, (s <= q ? "met" : "MISSED") }')")
  if [ -n "$before" ]; then
    verdict+=("$(awk -v a="${size[$picture.smooth]}" -v b="${size[$picture.smooth-before]}" -v n="$picture" 'BEGIN {
      printf "- %s: smooth-edge file %.3f of its size before (at most 1.10): %s", n, a / b, (a <= 1.1 * b ? "met" : "MISSED") }')")
  fi
done
echo
echo "Goals:"
printf '%s\n' "${verdict[@]}"
