#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Desktop integration as the build installs it: the desktop entry passes desktop-file-validate with no
# hint, the AppStream metainfo passes appstreamcli validate with nothing to say even when pedantic (each
# when the tool is present) and names no web address unless the build is given one, and the icon is a PNG of each hicolor size with an alpha channel and an SVG
# that, drawn by librsvg, shows what the largest PNG shows.
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

entry=$source/desktop/vitrello.desktop
grep -qx 'Categories=Graphics;2DGraphics;RasterGraphics;' "$entry"
grep -q '^Keywords=.*transparent' "$entry"
if command -v desktop-file-validate >/dev/null; then
  said=$(desktop-file-validate "$entry" 2>&1) || { echo "$said"; exit 1; }
  [ -z "$said" ] || { echo "desktop-file-validate: $said"; exit 1; }
  echo "desktop-file-validate passes the desktop entry"
else
  echo "desktop-file-validate is not installed: the desktop entry is not validated"
fi

metainfo=("$build"/desktop/io.github.vitrello.vitrello.metainfo.xml)
if command -v appstreamcli >/dev/null; then
  said=$(appstreamcli validate --no-net --pedantic --no-color "${metainfo[0]}" 2>&1) || { echo "$said"; exit 1; }
  if grep -qE '^[EWIP]: ' <<<"$said"; then
    echo "appstreamcli: $said"
    exit 1
  fi
  echo "appstreamcli validates the metainfo with nothing to say"
else
  echo "appstreamcli is not installed: the metainfo is not validated"
fi
# An address only when the build is told the project's (configure_test.sh gives one).
homepage=$(sed -n 's/^VITRELLO_HOMEPAGE:STRING=//p' "$build/CMakeCache.txt")
if [ -z "$homepage" ] && grep -n 'http\|<url\|<screenshot' "${metainfo[0]}"; then
  echo "the metainfo names a web address that the build was not told (above)"
  exit 1
fi

icons=$build/icons/hicolor
for size in 16 22 24 32 48 64 128 256; do
  [ "$(identify-im6.q16 -format '%wx%h %[channels]' "$icons/${size}x$size/apps/vitrello.png")" = "${size}x$size srgba" ]
done
svg=$icons/scalable/apps/vitrello.svg
xmllint --noout "$svg"
rsvg-convert -w 256 -h 256 -o "$work/svg.png" "$svg"
# Normalised root mean square difference over the colour and alpha channels: antialiased edges differ.
# (compare exits 1 for images that are not identical.)
difference=$({ compare-im6.q16 -metric RMSE "$work/svg.png" "$icons/256x256/apps/vitrello.png" null: 2>&1 || true; } |
  sed 's/.*(\(.*\)).*/\1/')
awk -v d="$difference" 'BEGIN { exit !(d < 0.01) }' || { echo "the SVG differs from the PNG: RMSE $difference"; exit 1; }
echo "the icon has every hicolor size and an SVG that draws the same picture (RMSE $difference)"
