#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a temporary prefix and starts the installed program under Xvfb. As an ordinary
# user: it must come up, open a start-up file with its working files in the user's cache folder, open its
# help file on F1, give each window started beside it working files of its own (cleared when that
# window ends, or by a later window after a crash), paste in one window a picture copied in another
# through the X clipboard, and keep its recent files and size in the user's settings. As the user who installed it (root in CI), for whom
# the program folder is writable, it must still keep its working files out of the prefix, so that
# removing the installed files leaves nothing behind.
# Every process it starts ends with it: at its end, whether it passes or fails, and by the parent-death
# signal when the test itself is killed, as on a time-out.
set -euo pipefail
trap 'echo "install test: failed at line $LINENO: $BASH_COMMAND" >&2' ERR
build=$1
work=$(mktemp -d)
started=()
# A process that has ended and been waited for leaves the list, so that its number, free again, is never
# signalled.
ended() {
  local pid kept=()
  for pid in "${started[@]}"; do [ "$pid" = "$1" ] || kept+=("$pid"); done
  started=("${kept[@]}")
}
stop_started() {
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${started[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap stop_started EXIT
dies_with_test=(setpriv --pdeathsig KILL)
chmod 755 "$work"
cd "$work"  # open to every user, as the ordinary user's runs below need
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
cp "$build/install_manifest.txt" "$work/manifest"
find "$prefix" | sort >"$work/installed-tree"

test -L "$prefix/bin/vitrello"
test -x "$prefix/lib/vitrello/vitrello"
test -f "$prefix/lib/vitrello/vitrello.hlp"
grep -q '^Exec=vitrello %f$' "$prefix/share/applications/vitrello.desktop"
grep -q '^MimeType=.*image/gif' "$prefix/share/applications/vitrello.desktop"
for size in 16 22 24 32 48 64 128 256; do
  [ "$(identify-im6.q16 -format '%wx%h' "$prefix/share/icons/hicolor/${size}x$size/apps/vitrello.png")" = "${size}x$size" ]
done
test -f "$prefix/share/icons/hicolor/scalable/apps/vitrello.svg"
test -f "$prefix/share/metainfo/io.github.vitrello.vitrello.metainfo.xml"
for page in vitrello vitrello-batch; do gzip -t "$prefix/share/man/man1/$page.1.gz"; done
for package in vitrello vitrello-batch; do
  for doc in README.md.gz copyright; do test -f "$prefix/share/doc/$package/$doc"; done
done
# Every installed file and link is in the install's list.
[ "$(find "$prefix" ! -type d | sort)" = "$(sort "$work/manifest")" ]

# An ordinary user, for whom the installed program folder is read-only.
user=("${dies_with_test[@]}" env)
if [ "$(id -u)" -eq 0 ]; then
  # The user changes first: a change of user clears the parent-death signal.
  user=(setpriv --reuid=nobody --regid=nogroup --clear-groups "${dies_with_test[@]}" env)
fi
home=$work/home
mkdir -p "$home"
chmod -R a+rwX "$home"
# Pictures told apart by their sizes.
for picture in start:20x10 second:30x15 third:40x20 installer:50x25; do
  convert-im6.q16 -size "${picture#*:}" xc:'#3366cc' "BMP3:$home/${picture%:*}.bmp"
done
chmod a+r "$home"/*.bmp
cache=$home/.cache/vitrello

# Xvfb writes its display number into the file once it takes connections.
"${dies_with_test[@]}" Xvfb -displayfd 3 -ac -screen 0 1024x768x24 -dpi 96 -nolisten tcp \
  3>"$work/display" 2>/dev/null &
xvfb=$!
started+=("$xvfb")
for _ in $(seq 200); do
  if [ "$(wc -l <"$work/display")" -ge 1 ]; then break; fi
  kill -0 "$xvfb"
  sleep 0.1
done
read -r number <"$work/display"
export DISPLAY=:$number

# Starts the installed program as the ordinary user on a start-up file; its process id in $program.
start_as_user() {
  "${user[@]}" HOME="$home" XDG_CACHE_HOME="$home/.cache" XDG_CONFIG_HOME="$home/.config" QT_QPA_PLATFORM=xcb \
    "$prefix/bin/vitrello" "$1" &
  program=$!
  started+=("$program")
}

# Waits up to 30 s (a loaded machine starts a program slowly) for a window of that name.
find_window() {
  for _ in $(seq 300); do
    if id=$(xdotool search --name "$1" 2>/dev/null | head -n 1) && [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  echo "no window named $1" >&2
  return 1
}

# File > Exit in the window, then the program's end.
exit_program() {
  xdotool windowfocus --sync "$1"
  xdotool key alt+f x
  wait "$2"
  ended "$2"
}

size_of() { identify-im6.q16 -format '%wx%h' "$1"; }

# The working bitmaps in the windows' own folders, one a line.
own_bitmaps() { find "$cache/windows" -mindepth 2 -name TEMP.BMP | sort; }

start_as_user "$home/start.bmp"
first=$program
main=$(find_window "^Vitrello v4.2  $home/start.bmp\$")
[ "$(size_of "$cache/TEMP.BMP")" = 20x10 ]
test ! -e "$prefix/lib/vitrello/TEMP.BMP"
xdotool windowfocus --sync "$main"
xdotool key F1
find_window '^Vitrello Help$' >/dev/null
echo "installed program started, used the cache folder and found its help file"

# A second window beside the first opens its picture in a folder of its own; the first one's stays.
start_as_user "$home/second.bmp"
second=$program
find_window "^Vitrello v4.2  $home/second.bmp\$" >/dev/null
[ "$(own_bitmaps | wc -l)" -eq 1 ]
[ "$(size_of "$(own_bitmaps)")" = 30x15 ]
[ "$(size_of "$cache/TEMP.BMP")" = 20x10 ]
crashed=$(dirname "$(own_bitmaps)")
kill -KILL "$second"
wait "$second" 2>/dev/null || true
ended "$second"

# A third window clears the folder that the killed one left, and its own goes when it ends.
start_as_user "$home/third.bmp"
third=$program
window=$(find_window "^Vitrello v4.2  $home/third.bmp\$")
test ! -e "$crashed"
[ "$(size_of "$(own_bitmaps)")" = 40x20 ]
exit_program "$window" "$third"
[ -z "$(find "$cache/windows" -mindepth 1 -type d)" ]
# Edit > Copy in one window, Edit > Paste in another: the picture goes through the X clipboard.
xdotool windowfocus --sync "$main"
xdotool key ctrl+c
start_as_user ""
pasting=$program
window=$(find_window '^Vitrello v4.2$')
xdotool windowfocus --sync "$window"
xdotool key ctrl+v
window=$(find_window '^Vitrello v4.2  Pasted image$')
exit_program "$window" "$pasting"
echo "a picture copied in one window was pasted in another"
exit_program "$main" "$first"
[ "$(size_of "$cache/TEMP.BMP")" = 20x10 ]
echo "a second window used working files of its own, and its folder went when it ended"
# The files opened and the window's size are kept in the user's settings.
grep -q "^recentFiles=.*third.bmp" "$home/.config/vitrello/vitrello.conf"
grep -q "^windowSize=" "$home/.config/vitrello/vitrello.conf"
echo "the user's settings keep the recent files and the window's size"

# The user who installed the program may write its folder; its working files still go to the cache.
installer_home=$work/installer
mkdir -p "$installer_home"
HOME="$installer_home" XDG_CACHE_HOME="$installer_home/.cache" XDG_CONFIG_HOME="$installer_home/.config" QT_QPA_PLATFORM=xcb \
  "${dies_with_test[@]}" "$prefix/bin/vitrello" "$home/installer.bmp" &
installer=$!
started+=("$installer")
window=$(find_window "^Vitrello v4.2  $home/installer.bmp\$")
[ "$(size_of "$installer_home/.cache/vitrello/TEMP.BMP")" = 50x25 ]
exit_program "$window" "$installer"
find "$prefix" | sort | diff "$work/installed-tree" -

# Removing what the install wrote leaves no file in the prefix.
while IFS= read -r file || [ -n "$file" ]; do rm "$file"; done <"$work/manifest"
[ -z "$(find "$prefix" ! -type d)" ]
echo "the installer's run kept its working files out of the prefix, which the install's list clears"

# Every program has ended; the server ends with the test.
[ "${started[*]}" = "$xvfb" ]
kill "$xvfb"
wait "$xvfb" 2>/dev/null || true
ended "$xvfb"
