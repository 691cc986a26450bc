#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the real-event window tests on an X display of their own at one display scale: Xvfb (2560 x 2048,
# 24 bits, 96 DPI, no window manager), Qt's xcb platform and QT_SCALE_FACTOR=SCALE. The tests press,
# scroll and zoom with xdotool and read the screen with ImageMagick's import; the server ends with them.
# Usage: run_on_xvfb.sh SCALE TEST_PROGRAM [GTEST_ARGUMENTS...]
set -euo pipefail
scale=$1
program=$2
shift 2
for tool in Xvfb xdotool import-im6.q16; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing (scripts/install-deps.sh test)" >&2; exit 1; }
done
work=$(mktemp -d)
setpriv --pdeathsig KILL Xvfb -displayfd 3 -ac -screen 0 2560x2048x24 -dpi 96 -nolisten tcp 3>"$work/display" \
  2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 200); do
  [ "$(wc -l <"$work/display")" -ge 1 ] && break
  kill -0 "$xvfb"
  sleep 0.1
done
read -r number <"$work/display"
DISPLAY=:$number QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale ${VITRELLO_TEST_WRAPPER:-} "$program" "$@"
