#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Vitrello needs, when it is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6test6 libgl-dev
  libgif-dev libjpeg62-turbo-dev libtiff-dev libimagequant-dev
  googletest libgtest-dev
  clang libclang-rt-14-dev
  xvfb xauth x11-apps xdotool fonts-dejavu-core fonts-liberation2
  netpbm imagemagick gifsicle python3 python3-pil chromium time
  # the benchmarks' peers (bench/): pngquant, and djpeg for the decode alone
  pngquant libjpeg-turbo-progs
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}" >&2
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
