#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# How much of the background becomes transparent, and how much of the logo with it: seven logos made by
# ImageMagick from lossless masters (on white, on a colour, with the background's colour inside the logo,
# with thin anti-aliased lines and small text, the first on light grey, the second on a dark background,
# and the first with an anti-aliased edge 3 pixels wide), each saved as JPEG of quality 75, 85 and 95 and
# as a GIF. vitrello-batch (picked at 0,0) runs at every tolerance from 0 to 40 % with and without
# --connected, ImageMagick's `convert IN -fuzz N% -transparent COLOUR OUT.gif` at every N from 0 to 40
# with the true background colour. For each file the table gives each tool at its best setting: the most
# background made transparent without losing a logo pixel or, when every setting loses some, the fewest
# wrong pixels (background left opaque plus logo made transparent); the lower setting on a tie. Beside
# them, vitrello-batch with no setting: --transparent auto --fuzz auto, which chooses the background, the
# tolerance and --connected itself (what it chose, as -v reports it).
# The truth comes from the masters' alpha: background where the logo covers nothing, logo where it covers
# half a pixel or more (the edge pixels between count for neither).
# Goals: at quality 85, at least 99.5 % of the background transparent with no logo pixel lost at the best
# setting; with --transparent auto --fuzz auto, on every file at least 99.5 % of the background and at
# most 0.05 % of the logo's pixels lost; and three photographs (lomiri-wallpapers), which have no
# background, refused by --transparent auto in one line each.
# Usage: bench/background_bench.sh [BUILD_FOLDER]   (default build/; work files in BUILD/bench-background)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
batch="$build/bin/vitrello-batch"
"$top/bench/build.sh" "$build" vitrello-batch >&2
for tool in "$batch" convert-im6.q16 /usr/bin/python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "background_bench: $tool is missing" >&2
    exit 1
  fi
done
work="$build/bench-background"
rm -rf "$work"
mkdir -p "$work/masters" "$work/inputs" "$work/vitrello" "$work/imagemagick" "$work/auto" "$work/photos"
jobs=$(nproc)
largest=40
photos=(/usr/share/backgrounds/Kleiber_by_Lukas_Baubkus.jpg /usr/share/backgrounds/aitzgorri_by_Aitzol_Berasategi.jpg
        /usr/share/backgrounds/Bridge_by_Sander_Klootwijk.jpg)
for photo in "${photos[@]}"; do
  if [ ! -f "$photo" ]; then
    echo "background_bench: $photo is missing (Debian package lomiri-wallpapers)" >&2
    exit 1
  fi
done

# --- The masters: the logo alone on a transparent canvas, and the colour it lies on -------------------
im() { convert-im6.q16 "$@"; }
source "$top/bench/logo_masters.sh"
make_logo_masters "$work/masters"
# The first logo on light grey, the second on a dark background, and the first with its alpha spread by a
# 4 x 4 box: an anti-aliased edge of 3 pixels (alpha 64, 128, 192).
cp "$work/masters/white.png" "$work/masters/grey.png"
cp "$work/masters/colour.png" "$work/masters/dark.png"
im "$work/masters/white.png" -channel A -define convolve:scale=! -morphology Convolve Rectangle:4x4 +channel \
  PNG32:"$work/masters/soft.png"
background+=([grey]='#e0e0e0' [dark]='#1e1e28' [soft]='#ffffff')
logos=(white colour inside thin grey dark soft)
formats=(q75 q85 q95 gif)

for logo in "${logos[@]}"; do
  flat=(-background "${background[$logo]}" -flatten)
  for q in 75 85 95; do im "$work/masters/$logo.png" "${flat[@]}" -quality $q "$work/inputs/$logo-q$q.jpg"; done
  im "$work/masters/$logo.png" "${flat[@]}" "$work/inputs/$logo-gif.gif"
done
inputs=("$work"/inputs/*)

# --- Every setting of both tools ----------------------------------------------------------------------
for n in $(seq 0 $largest); do
  for connected in "" "--connected"; do
    out="$work/vitrello/$n${connected:+c}"
    mkdir -p "$out"
    "$batch" -j "$jobs" --fuzz "$n" $connected --out-dir "$out" "${inputs[@]}" 2>/dev/null
  done
  mkdir -p "$work/imagemagick/$n"
done
for input in "${inputs[@]}"; do
  name=$(basename "$input")
  logo=${name%%-*}
  for n in $(seq 0 $largest); do
    echo "$input ${background[$logo]} $n $work/imagemagick/$n/${name%.*}.gif"
  done
done | xargs -P "$jobs" -n 4 sh -c 'convert-im6.q16 "$1" -fuzz "$3%" -transparent "$2" "$4"' _
# No setting: what the command chooses itself, as -v reports it.
"$batch" -j "$jobs" -v --transparent auto --fuzz auto --out-dir "$work/auto" "${inputs[@]}" 2>"$work/auto.log"
# Photographs of 800 x 600, which have no background: each refused in one line.
for photo in "${photos[@]}"; do
  im "$photo" -resize 800x600^ -gravity center -extent 800x600 -quality 90 "$work/photos/$(basename "$photo")"
done
"$batch" -j "$jobs" --transparent auto --fuzz auto --out-dir "$work/photos/out" "$work"/photos/*.jpg \
  2>"$work/photos.log" || true

# --- Counting against the masters ---------------------------------------------------------------------
/usr/bin/python3 - "$work" "$largest" "${logos[@]}" <<'EOF'
import os, re, sys
from PIL import Image, ImageChops

work, largest, logos = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
formats = [("q75", "JPEG 75"), ("q85", "JPEG 85"), ("q95", "JPEG 95"), ("gif", "GIF")]
titles = {"white": "on white", "colour": "on a colour", "inside": "white inside, on white",
          "thin": "thin lines, on white", "grey": "on light grey", "dark": "on a dark background",
          "soft": "3-pixel edge, on white"}
# What --fuzz auto chose for each output, from -v's lines: "IN: OUT (background ...; tolerance T %, ...)".
chosen = {}
for line in open(os.path.join(work, "auto.log")):
    found = re.search(r": (\S+)\.gif \(background [^;]*; tolerance ([0-9.]+ %), (only the connected|the whole)", line)
    if found:
        chosen[os.path.basename(found.group(1))] = found.group(2) + (", connected" if found.group(3).startswith("only") else "")

def mask(image, test):
    return image.point(lambda a: 255 if test(a) else 0).convert("1")

def count(image):
    return image.histogram()[255]

def shares(master, gif):
    alpha = Image.open(master).convert("RGBA").getchannel("A")
    background, logo = mask(alpha, lambda a: a == 0), mask(alpha, lambda a: a >= 128)
    clear = mask(Image.open(gif).convert("RGBA").getchannel("A"), lambda a: a == 0)
    total = count(background)
    taken = count(ImageChops.logical_and(background, clear))
    lost = count(ImageChops.logical_and(logo, clear))
    return taken, total, lost

def best(master, settings):
    """The setting that makes the most background transparent without losing a logo pixel; when every
    setting loses some, the one with the fewest wrong pixels. The first on a tie."""
    found = None
    for label, gif in settings:
        taken, total, lost = shares(master, gif)
        rank = (lost > 0, total - taken + lost if lost else total - taken)
        if found is None or rank < found[0]:
            found = (rank, label, 100.0 * taken / total, lost)
    return found

def cell(result):
    return "%s | %.2f %% | %d" % (result[1], result[2], result[3])

def logo_pixels(master):
    return count(mask(Image.open(master).convert("RGBA").getchannel("A"), lambda a: a >= 128))

def automatic(master, stem):
    """--transparent auto --fuzz auto: what it chose, its shares, and whether the goal is met."""
    gif = os.path.join(work, "auto", stem + ".gif")
    if not os.path.exists(gif):
        return "refused | | | MISSED"
    taken, total, lost = shares(master, gif)
    share, lost_share = 100.0 * taken / total, 100.0 * lost / logo_pixels(master)
    met = share >= 99.5 and lost_share <= 0.05
    return "%s | %.2f %% | %d (%.3f %%) | %s" % (chosen.get(stem, "?"), share, lost, lost_share,
                                                 "met" if met else "MISSED")

print("| Logo | File | Vitrello: setting | background transparent | logo pixels lost "
      "| ImageMagick: -fuzz | background transparent | logo pixels lost "
      "| auto: chosen | background transparent | logo pixels lost | goal |")
print("|---|---|---|---:|---:|---|---:|---:|---|---:|---:|---|")
fixed = []
for logo in logos:
    master = os.path.join(work, "masters", logo + ".png")
    for key, title in formats:
        stem = "%s-%s" % (logo, key)
        ours = [("%d %%%s" % (n, c and ", connected"), os.path.join(work, "vitrello", "%d%s" % (n, c), stem + ".gif"))
                for c in ("", "c") for n in range(largest + 1)]
        theirs = [("%d %%" % n, os.path.join(work, "imagemagick", str(n), stem + ".gif")) for n in range(largest + 1)]
        print("| %s | %s | %s | %s | %s |" % (titles[logo], title, cell(best(master, ours)), cell(best(master, theirs)),
                                             automatic(master, stem)))
        row = [titles[logo], title]
        for setting in ("0", "10", "10c"):
            taken, total, lost = shares(master, os.path.join(work, "vitrello", setting, stem + ".gif"))
            row.append("%.2f %% / %d" % (100.0 * taken / total, lost))
        fixed.append(row)
print()
print("Vitrello at one setting for every file (background transparent / logo pixels lost):")
print()
print("| Logo | File | default (exact colour) | --fuzz 10 | --fuzz 10 --connected |")
print("|---|---|---:|---:|---:|")
for row in fixed:
    print("| %s |" % " | ".join(row))

print()
print("Photographs, with --transparent auto --fuzz auto (each should be refused in one line):")
print()
print("| Photograph | lines | refused in one line |")
print("|---|---:|---|")
log = open(os.path.join(work, "photos.log")).read().splitlines()
for photo in sorted(os.listdir(os.path.join(work, "photos"))):
    if not photo.endswith(".jpg"):
        continue
    lines = [l for l in log if "/" + photo + ":" in l]
    refused = len(lines) == 1 and "no colour covers half of the picture's border" in lines[0]
    written = os.path.exists(os.path.join(work, "photos", "out", photo[:-4] + ".gif"))
    print("| %s | %d | %s |" % (photo, len(lines), "yes" if refused and not written else "MISSED"))
for line in log:
    print("    " + line.replace(os.path.join(work, "photos") + "/", ""))
EOF
