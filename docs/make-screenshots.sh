#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the screenshots in docs/ from the real program: build/bin/vitrello under Xvfb, driven by
# xdotool as a person would drive it, each window taken with ImageMagick's import and cropped to it.
#   docs/make-screenshots.sh [BUILD_FOLDER]
# Needs Xvfb, xdotool and ImageMagick (scripts/install-deps.sh test installs them).
#   main-window.png     a small logo on a blue background, clicked on the background, with Options > Detail
#   start-window.png    the window at start with the File menu open (its top 300 rows)
#   help-window.png     F1's help window
#   support-window.png  Help > Technical Support
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
out=$top/docs
work=$(mktemp -d)
xvfb=
app=
finish() {
  [ -n "$app" ] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT

# A copy of the program and its help file, so that its working files stay in the temporary folder.
mkdir "$work/bin"
cp "$build/bin/vitrello" "$build/bin/vitrello.hlp" "$work/bin/"
export HOME=$work XDG_RUNTIME_DIR=$work LANG=C.UTF-8

# The logo: a red square, a yellow disc and a word on one blue, drawn away from where the detail
# panel opens (over the picture's top right).
convert-im6.q16 -size 420x300 xc:'#2f6fb0' -stroke none \
  -fill '#d8282a' -draw 'roundrectangle 24,24 150,150 14,14' \
  -fill '#ffcc00' -draw 'circle 90,230 90,275' \
  -fill white -font DejaVu-Sans-Bold -pointsize 44 -draw "text 196,262 'ACME'" \
  -depth 8 "$work/logo.png"

Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")

# The one visible window whose title matches, once it is there.
window() { timeout 20 xdotool search --sync --onlyvisible --name "$1" | head -1; }

# Takes the root window and keeps the part that window $1 covers, or its top $3 rows.
shoot() {
  local id=$1 name=$2 rows=${3:-}
  eval "$(xdotool getwindowgeometry --shell "$id")"
  [ -n "$rows" ] && HEIGHT=$rows
  sleep 0.5
  import-im6.q16 -window root "$work/root.png"
  convert-im6.q16 "$work/root.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -strip "$out/$name"
  echo "docs/$name: ${WIDTH} x ${HEIGHT}"
}

start() {
  "$work/bin/vitrello" "$@" >"$work/vitrello.log" 2>&1 &
  app=$!
}

stop() {
  kill "$app"
  wait "$app" 2>/dev/null || true
  app=
}

# At start, with the File menu open.
start
main=$(window '^Vitrello v4\.2')
xdotool mousemove 600 500
xdotool windowfocus --sync "$main" key alt+f
sleep 0.5
shoot "$main" start-window.png 300
xdotool key Escape
stop

# The logo opened and clicked on its background; the question to save answered Cancel; the detail panel.
start "$work/logo.png"
main=$(window 'logo\.png')
sleep 0.5
xdotool mousemove --window "$main" 286 114 click 1
question=$(window '^Vitrello$')
xdotool windowfocus --sync "$question" key Escape
sleep 0.3
xdotool windowfocus --sync "$main" key alt+o key d
xdotool mousemove 1000 740
shoot "$main" main-window.png

# F1's help window.
xdotool windowfocus --sync "$main" key F1
help=$(window '^Vitrello Help$')
shoot "$help" help-window.png

# Help > Technical Support.
xdotool windowfocus --sync "$main" key alt+h key s
sleep 0.5
support=$(window '^Technical Support$')
shoot "$support" support-window.png
stop
