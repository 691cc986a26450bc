#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The manual pages and the texts they share with the programs: man -l formats every page without a
# warning and with the same words, in the same order, as its text in man/; the window's --help prints that
# text exactly, the batch command's a summary of at most 60 lines: the manual's synopsis and one line for
# each option the manual describes, named as the manual names it; --version prints the name and version.
# The window answers --help and --version only when one of them is the whole command line and no file of
# that name exists.
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
window=
stop() {
  if [ -n "$window" ]; then kill "$window" 2>/dev/null || true; wait "$window" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap stop EXIT

pages=("$build"/man/*.1)
[ ${#pages[@]} -eq 2 ]
version=$(sed -n 's/^project(Vitrello VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
words() { tr -s ' \t\n' '\n' | grep -v '^$'; }
for page in "${pages[@]}"; do
  program=$(basename "$page" .1)
  # As lintian checks a page: groff's warnings on standard error, the output thrown away.
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "$page: $warnings"; exit 1; }
  # The formatted page less its header and footer lines.
  MANWIDTH=200 man -E ascii -l "$page" 2>/dev/null | col -b | sed '1d;$d' | words >"$work/page-words"
  # The text less its leading comment lines, which neither the page nor --help shows.
  awk 'body || !/^#/ { body = 1; print }' "$source/man/$program.txt" >"$work/text"
  words <"$work/text" >"$work/text-words"
  diff "$work/text-words" "$work/page-words" || { echo "$page: words differ from man/$program.txt"; exit 1; }
  # The installed page is the same page, compressed.
  cmp <(gzip -dc "$page.gz") "$page"
  # The title line: the name in capitals with roff's minus, section 1, the date, the version.
  title=$(tr 'a-z' 'A-Z' <<<"$program")
  heading=$(grep '^\.TH' "$page")
  [[ "$heading" =~ ^\.TH\ ([^ ]+)\ 1\ [0-9]{4}-[0-9]{2}-[0-9]{2}\ \"Vitrello\ ([0-9.]+)\"\ \"User\ Commands\"$ ]]
  [ "${BASH_REMATCH[1]}" = "${title//-/\\-}" ]
  [ "${BASH_REMATCH[2]}" = "$version" ]
  "$build/bin/$program" --help >"$work/help"
  if [ "$program" = vitrello-batch ]; then
    sed -n '/^SYNOPSIS$/,/^$/s/^    //p' "$work/text" >"$work/forms"
    sed -n 's/^\(Usage\|   or\): //p' "$work/help" | diff "$work/forms" - ||
      { echo "$program --help: its synopsis differs from the manual's"; exit 1; }
    awk '/^[A-Z]/ { options = ($0 == "OPTIONS") } options && /^    -/ { sub(/^ +/, ""); print }' "$work/text" |
      sort >"$work/manual-options"
    grep -E '^  (-[a-z], |    )--' "$work/help" | sed -E 's/^ +//; s/  .*//' | sort >"$work/help-options"
    diff "$work/manual-options" "$work/help-options" ||
      { echo "$program --help: its options differ from the manual's"; exit 1; }
    [ "$(wc -l <"$work/help")" -le 60 ] || { echo "$program --help: more than 60 lines"; exit 1; }
    tail -n 1 "$work/help" | grep -q 'man vitrello-batch$'
  else
    cmp "$work/help" "$work/text" || { echo "$program --help differs from man/$program.txt"; exit 1; }
  fi
  [ "$("$build/bin/$program" --version | head -n 1)" = "$program (Vitrello) $version" ]
done
echo "every page formats without warnings and names what --help names"

# With a file named --help beside it, the window opens that file like any other path: it keeps running
# until it is stopped, instead of printing the text and ending.
mkdir "$work/program" "$work/here"
cp "$build/bin/vitrello" "$work/program/"
convert-im6.q16 -size 8x8 xc:white "BMP3:$work/here/--help"
(cd "$work/here" && exec env QT_QPA_PLATFORM=offscreen XDG_CACHE_HOME="$work/cache" \
  setpriv --pdeathsig KILL "$work/program/vitrello" --help >"$work/window-output" 2>/dev/null) &
window=$!
status=0
timeout 5 tail --pid="$window" -f /dev/null || status=$?
[ "$status" -eq 124 ] || { echo "vitrello ended with --help beside a file of that name"; exit 1; }
[ ! -s "$work/window-output" ]
echo "--help and --version are options only as the whole command line, with no file of that name"
