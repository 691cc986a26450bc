#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that Vitrello needs for the named purposes, those that are missing:
#   build    compiling the program and running it (scripts/run.sh, scripts/build.sh)
#   test     the tests' libraries and tools, the package and desktop checks among them (scripts/test.sh)
#   fuzz     clang with libFuzzer, for the decoders' fuzz targets (scripts/test.sh, scripts/fuzz.sh)
#   package  making the Debian package with cpack
#   bench    the benchmarks' tools, the peer programs they are timed against, and the photographs they
#            work on (Debian's wallpaper packages) (bench/)
# It names the packages before installing them, and uses sudo when not run as root.
set -euo pipefail

declare -A purposes=(
  [build]="build-essential cmake ninja-build pkg-config gzip
           qt6-base-dev qt6-base-dev-tools libgl-dev
           libgif-dev libjpeg62-turbo-dev libtiff-dev libpng-dev libwebp-dev libimagequant-dev
           qt6-qpa-plugins fonts-dejavu-core
           qt6-tools-dev qt6-l10n-tools qt6-translations-l10n"
  [package]="dpkg-dev file"
  [test]="googletest libgtest-dev libqt6test6
          xvfb xauth x11-apps xdotool fonts-liberation2
          netpbm imagemagick gifsicle libjpeg-turbo-progs libtiff-tools webp python3 python3-pil chromium time strace
          dpkg-dev file lintian desktop-file-utils appstream librsvg2-bin man-db groff-base
          gtk-update-icon-cache libxml2-utils git"
  [fuzz]="clang libclang-rt-14-dev"
  [bench]="time imagemagick gifsicle pngquant libjpeg-turbo-progs webp python3 python3-pil chromium xvfb xauth
           xdotool ukui-wallpapers lomiri-wallpapers-16.04 lomiri-wallpapers-20.04"
)

if [ $# -eq 0 ]; then
  echo "usage: $0 build|test|fuzz|package|bench..." >&2
  exit 2
fi
packages=()
for purpose in "$@"; do
  if [ -z "${purposes[$purpose]+set}" ]; then
    echo "$0: no purpose \"$purpose\" (build, test, fuzz, package, bench)" >&2
    exit 2
  fi
  read -r -a listed <<<"$(echo ${purposes[$purpose]})"
  packages+=("${listed[@]}")
done

missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing for $*: ${missing[*]}" >&2
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
