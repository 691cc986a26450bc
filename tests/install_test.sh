#!/usr/bin/env bash
# Installs the build into a temporary prefix and starts the installed program as an ordinary user under
# Xvfb: it must come up, open a start-up file with its working files in the user's cache folder, and
# open its help file on F1.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
chmod 755 "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

test -L "$prefix/bin/vitrello"
test -x "$prefix/lib/vitrello/vitrello"
test -f "$prefix/lib/vitrello/vitrello.hlp"
grep -q '^Exec=vitrello %f$' "$prefix/share/applications/vitrello.desktop"
grep -q '^MimeType=.*image/gif' "$prefix/share/applications/vitrello.desktop"
[ "$(identify-im6.q16 -format '%wx%h' "$prefix/share/icons/hicolor/32x32/apps/vitrello.png")" = 32x32 ]

# An ordinary user, for whom the installed program folder is read-only.
user=(env)
if [ "$(id -u)" -eq 0 ]; then
  user=(setpriv --reuid=nobody --regid=nogroup --clear-groups env)
fi
home=$work/home
mkdir -p "$home"
chmod -R a+rwX "$home"
convert-im6.q16 -size 20x10 xc:'#3366cc' "BMP3:$home/start.bmp"
chmod a+r "$home/start.bmp"

exec 3< <(Xvfb -displayfd 1 -ac -screen 0 1024x768x24 -dpi 96 -nolisten tcp 2>/dev/null)
read -r -t 20 number <&3
export DISPLAY=:$number

"${user[@]}" HOME="$home" XDG_CACHE_HOME="$home/.cache" QT_QPA_PLATFORM=xcb \
  "$prefix/bin/vitrello" "$home/start.bmp" &
program=$!

find_window() {
  for _ in $(seq 100); do
    if id=$(xdotool search --name "$1" 2>/dev/null | head -n 1) && [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  echo "no window named $1" >&2
  return 1
}

main=$(find_window "^Vitrello v4.2  $home/start.bmp\$")
test -f "$home/.cache/vitrello/TEMP.BMP"
test ! -e "$prefix/lib/vitrello/TEMP.BMP"
xdotool windowfocus --sync "$main"
xdotool key F1
find_window '^Vitrello Help$' >/dev/null
kill "$program"
echo "installed program started, used the cache folder and found its help file"
