#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The two Debian packages that CPack makes from the build: vitrello-batch (the command, on the engine
# alone) and vitrello (the window). Their maintainer, read when they are made: from DEBFULLNAME and
# DEBEMAIL, else from git, and without either a one-line refusal. Their control fields (the runtime
# libraries alone as dependencies, no Qt or graphics stack anywhere below the command's), their layout
# unpacked with dpkg-deb -x, every installed file in one of them, hardened and stripped programs, no
# maintainer scripts, lintian without errors or warnings; and, as root, installs into scratch roots with
# dpkg --root: each alone and both together, the desktop entry and icons waking the triggers that
# refresh the desktop database and the icon cache, and purges that leave none of their files.
set -euo pipefail
trap 'echo "package test: failed at line $LINENO: $BASH_COMMAND" >&2' ERR
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
cd "$work"  # open to every user, as what runs as nobody below needs

# Makes the packages into the folder $1, cpack run through the command that follows (env and its settings).
package() {
  local out=$1
  shift
  "$@" cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$work/cpack.log" 2>&1
}
# The maintainer comes from the environment of each run, whatever the configure saw; no identity anywhere
# (git's configuration files out of reach) stops the packaging.
no_identity=(env -u DEBFULLNAME -u DEBEMAIL GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null
  GIT_DIR="$work/no-repository")
if package "$work/none" "${no_identity[@]}"; then
  echo "packages made without a maintainer"
  exit 1
fi
said=$(grep -v '^CMake Error at\|^CPack Error\|^$' "$work/cpack.log" || true)
[ "$said" = "   The packages need a maintainer: set DEBFULLNAME and DEBEMAIL, or git config user.name and user.email, to your name and e-mail address." ] || {
  cat "$work/cpack.log"
  exit 1
}
[ -z "$(find "$work/none" -name '*.deb' 2>/dev/null)" ]
printf '[user]\n\tname = Git Packager\n\temail = git.packager@example.org\n' >"$work/gitconfig"
package "$work/from-git" "${no_identity[@]}" GIT_CONFIG_GLOBAL="$work/gitconfig" || { cat "$work/cpack.log"; exit 1; }
[ "$(dpkg-deb -f "$work"/from-git/vitrello-batch_*.deb Maintainer)" = "Git Packager <git.packager@example.org>" ]
maintainer="Vitrello Tests <tests@example.org>"
package "$work/out" env DEBFULLNAME="Vitrello Tests" DEBEMAIL=tests@example.org || { cat "$work/cpack.log"; exit 1; }
[ "$(dpkg-deb -f "$work"/out/vitrello-batch_*.deb Maintainer)" = "$maintainer" ]
echo "the maintainer is read when the packages are made, and without one the packaging stops with one line"

version=$("$build/bin/vitrello-batch" --version | sed -n '1s/.* //p')
architecture=$(dpkg --print-architecture)
batch_deb=$work/out/vitrello-batch_${version}_$architecture.deb
window_deb=$work/out/vitrello_${version}_$architecture.deb
[ "$(ls "$work/out"/*.deb)" = "$(printf '%s\n' "$batch_deb" "$window_deb" | sort)" ]
homepage=$(sed -n 's/^VITRELLO_HOMEPAGE:STRING=//p' "$build/CMakeCache.txt")

field() { dpkg-deb -f "$1" "$2"; }
# The packages that a package's dependency field names, one a line, without versions.
named() { field "$1" "$2" | tr ',' '\n' | sed 's/([^)]*)//g; s/^ *//; s/ *$//' | grep . | sort || true; }
for deb in "$batch_deb" "$window_deb"; do
  [ "$(field "$deb" Version)" = "$version" ]
  [ "$(field "$deb" Section)" = graphics ]
  [ "$(field "$deb" Source)" = vitrello ]
  [ "$(field "$deb" Maintainer)" = "$maintainer" ]
  [ "$(field "$deb" Homepage)" = "$homepage" ]
  # Dependencies: shared libraries as dpkg-shlibdeps names them, no development or tool packages.
  depends=$(named "$deb" Depends)
  if grep -v '^lib' <<<"$depends" | grep -q . || grep -q -- '-dev$' <<<"$depends"; then
    echo "dependencies beyond the runtime libraries: $depends"
    exit 1
  fi
  # Nothing for the maintainer scripts to do: dpkg's triggers refresh what the files touch.
  [ "$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sort | tr "\n" " ")" = "./control ./md5sums " ]
done
[ "$(field "$batch_deb" Package)" = vitrello-batch ]
[ "$(field "$window_deb" Package)" = vitrello ]
[ "$(field "$window_deb" Recommends)" = "vitrello-batch (= $version), qt6-translations-l10n" ]
grep -q 'GIF 89a, PNG or WebP' <<<"$(field "$batch_deb" Description)"
grep -q 'GIF, BMP, JPEG, TIFF, PCX, PNG or WebP' <<<"$(field "$window_deb" Description)"
[ "$(field "$batch_deb" Description | head -n 1)" != "$(field "$window_deb" Description | head -n 1)" ]
for needed in libc6 libgif7 libimagequant0 libjpeg62-turbo libpng16-16 libtiff6 libwebp7 libwebpdemux2; do
  for deb in "$batch_deb" "$window_deb"; do
    grep -qx "$needed" <(named "$deb" Depends) || { echo "$(field "$deb" Package) does not depend on $needed"; exit 1; }
  done
done
for needed in libqt6core6 libqt6gui6 libqt6widgets6; do
  grep -qx "$needed" <(named "$window_deb" Depends) || { echo "vitrello does not depend on $needed"; exit 1; }
done

# Every package that the command's package needs, all the way down, as this machine has them installed
# (the build linked against them); of alternatives, the first one installed.
needed_below() {
  local -A seen=()
  local queue=("$@") package alternatives name
  while [ ${#queue[@]} -gt 0 ]; do
    package=${queue[0]}
    queue=("${queue[@]:1}")
    [ -z "${seen[$package]+set}" ] || continue
    seen[$package]=1
    echo "$package"
    while IFS= read -r alternatives; do
      for name in ${alternatives//|/ }; do
        if dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed'; then
          queue+=("$name")
          break
        fi
      done
    done < <(dpkg-query -W -f='${Depends}, ${Pre-Depends}\n' "$package" | tr ',' '\n' |
      sed 's/([^)]*)//g; s/:[a-z0-9]*//g; s/^ *//; s/ *$//' | grep . || true)
  done
}
mapfile -t direct < <(named "$batch_deb" Depends)
[ ${#direct[@]} -le 10 ] || { echo "vitrello-batch has ${#direct[@]} dependencies: ${direct[*]}"; exit 1; }
below=$(needed_below "${direct[@]}" | sort)
if grep -E '^(libqt|qt6|libgl|libegl|libgles|libopengl|mesa|libx11|libxcb|libdrm|libwayland|libfontconfig|libfreetype)' <<<"$below"; then
  echo "vitrello-batch pulls in the window's libraries (above)"
  exit 1
fi
echo "the packages depend on runtime libraries only; vitrello-batch on $(wc -l <<<"$below") packages in all, no Qt, no graphics stack"

# The layout, under /usr alone; the documents of each package in its own folder.
batch_files=(bin/vitrello-batch share/man/man1/vitrello-batch.1.gz)
window_files=(lib/vitrello/vitrello lib/vitrello/vitrello.hlp lib/vitrello/installed
  share/applications/vitrello.desktop share/metainfo/io.github.vitrello.vitrello.metainfo.xml
  share/icons/hicolor/scalable/apps/vitrello.svg share/man/man1/vitrello.1.gz)
for size in 16 22 24 32 48 64 128 256; do window_files+=("share/icons/hicolor/${size}x$size/apps/vitrello.png"); done
unpack() {
  local deb=$1 root=$2 name file
  shift 2
  dpkg-deb -x "$deb" "$root"
  [ "$(ls "$root")" = usr ]
  name=$(field "$deb" Package)
  for file in "$@" "share/doc/$name/copyright" "share/doc/$name/changelog.gz" "share/doc/$name/README.md.gz"; do
    test -f "$root/usr/$file" || { echo "missing in $name: /usr/$file"; exit 1; }
  done
  zcat "$root/usr/share/doc/$name/changelog.gz" | grep -qx " -- $maintainer  .*"
  zcat "$root/usr/share/doc/$name/README.md.gz" | cmp - "$source/README.md"
  cmp "$root/usr/share/doc/$name/copyright" "$source/packaging/copyright"
}
root=$work/batch-unpacked
unpack "$batch_deb" "$root" "${batch_files[@]}"
[ "$("$root/usr/bin/vitrello-batch" --version | head -n 1)" = "vitrello-batch (Vitrello) $version" ]
root=$work/window-unpacked
unpack "$window_deb" "$root" "${window_files[@]}"
[ "$(readlink "$root/usr/bin/vitrello")" = ../lib/vitrello/vitrello ]
[ "$("$root/usr/bin/vitrello" --version | head -n 1)" = "vitrello (Vitrello) $version" ]
# What a whole install writes lies in one package or the other; only the packages carry the changelog.
cmake --install "$build" --prefix "$work/whole/usr" >/dev/null
apart=$(diff <(cd "$work/whole" && find . ! -type d | sort) \
  <({ cd "$work/batch-unpacked" && find . ! -type d && cd "$work/window-unpacked" && find . ! -type d; } |
    grep -v '/changelog.gz$' | sort)) || { echo "the whole install against the packages: $apart"; exit 1; }
echo "each package has its files and documents under /usr, and together they hold the whole install"

# Stripped, position-independent, read-only relocations bound at start, stack protector and fortified calls.
# (Each tool's output is read whole: grep -q ending a pipe early would fail it under pipefail.)
for program in "$work/batch-unpacked/usr/bin/vitrello-batch" "$work/window-unpacked/usr/lib/vitrello/vitrello"; do
  kind=$(file -b "$program")
  header=$(readelf -hW "$program")
  segments=$(readelf -lW "$program")
  dynamic=$(readelf -dW "$program")
  symbols=$(readelf --dyn-syms -W "$program")
  grep -q ', stripped' <<<"$kind" || { echo "not stripped: $program"; exit 1; }
  grep -q 'Type: *DYN' <<<"$header" || { echo "not PIE: $program"; exit 1; }
  grep -q GNU_RELRO <<<"$segments" || { echo "no RELRO: $program"; exit 1; }
  grep -q 'FLAGS.*BIND_NOW' <<<"$dynamic" || { echo "no BIND_NOW: $program"; exit 1; }
  grep -q '__stack_chk_fail' <<<"$symbols" || { echo "no stack protector: $program"; exit 1; }
  grep -qE '__[a-z]+printf_chk' <<<"$symbols" || { echo "no fortified calls: $program"; exit 1; }
done

# lintian, run as an ordinary user as it asks to be.
lint=(lintian --fail-on error,warning --tag-display-limit 0)
if [ "$(id -u)" -eq 0 ]; then
  mkdir -m 777 "$work/lintian-home"
  lint=(setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$work/lintian-home" "${lint[@]}")
fi
chmod -R a+rX "$work/out"
"${lint[@]}" "$batch_deb" "$window_deb"
echo "the packages are hardened and stripped, without maintainer scripts, and lintian passes them"

if [ "$(id -u)" -ne 0 ]; then
  echo "not root: the installs into scratch roots are left out"
  exit 0
fi
# A package that takes an interest in the folders whose files wake the triggers of desktop-file-utils
# (the desktop database) and hicolor-icon-theme (the icon cache), and notes each time they wake.
mkdir -p "$work/refresher/DEBIAN"
cat >"$work/refresher/DEBIAN/control" <<EOF
Package: refresher
Version: 1
Architecture: all
Maintainer: $maintainer
Description: notes the triggers that the desktop database and the icon cache follow
EOF
printf 'interest-noawait /usr/share/applications\ninterest-noawait /usr/share/icons/hicolor\n' \
  >"$work/refresher/DEBIAN/triggers"
printf '#!/bin/sh\n[ "$1" != triggered ] || printf "%%s\\n" $2 >>"$DPKG_ROOT/refreshed"\n' >"$work/refresher/DEBIAN/postinst"
chmod 755 "$work/refresher/DEBIAN/postinst"
dpkg-deb --root-owner-group -b "$work/refresher" "$work/refresher.deb" >/dev/null

# A fresh root with the refresher; dpkg runs the scripts outside a chroot, with DPKG_ROOT naming the root.
scratch_number=0
new_root() {
  scratch_number=$((scratch_number + 1))
  scratch=$work/root$scratch_number
  mkdir -p "$scratch/var/lib/dpkg/info" "$scratch/var/lib/dpkg/updates" "$scratch/var/lib/dpkg/triggers"
  touch "$scratch/var/lib/dpkg/status"
  dpkg_root=(dpkg --root="$scratch" --force-depends --force-script-chrootless --log=/dev/null)
  in_root -i "$work/refresher.deb"
}
in_root() { "${dpkg_root[@]}" "$@" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; exit 1; }; }
# What dpkg lists as a package's files is what the package holds.
holds_its_files() {
  diff <(dpkg-deb -c "$1" | awk '{print $6}' | sed 's|^\./|/|; s|/$||' | grep -v '^/$' | sort) \
    <(sort "$scratch/var/lib/dpkg/info/$(field "$1" Package).list" | grep -v '^/\.$')
}
# The folders whose triggers woke since the last look.
woken() { sort -u "$scratch/refreshed" 2>/dev/null | tr '\n' ' '; rm -f "$scratch/refreshed"; }
# The files in the root beyond the refresher's.
files_left() { (cd "$scratch" && find usr ! -type d 2>/dev/null | sort); }

new_root
in_root -i "$batch_deb"
holds_its_files "$batch_deb"
[ "$(woken)" = "" ]
[ "$("$scratch/usr/bin/vitrello-batch" --version | head -n 1)" = "vitrello-batch (Vitrello) $version" ]
in_root -i "$window_deb"
holds_its_files "$window_deb"
[ "$(woken)" = "/usr/share/applications /usr/share/icons/hicolor " ]
in_root --purge vitrello
[ "$(woken)" = "/usr/share/applications /usr/share/icons/hicolor " ]
[ "$(files_left)" = "$(cd "$work/batch-unpacked" && find usr ! -type d | sort)" ]
in_root --purge vitrello-batch
[ -z "$(files_left)" ]
echo "the command's package installs alone; the window's beside it wakes the desktop and icon triggers; purges leave nothing"

new_root
in_root -i "$window_deb"
holds_its_files "$window_deb"
[ "$(woken)" = "/usr/share/applications /usr/share/icons/hicolor " ]
in_root --purge vitrello
[ -z "$(files_left)" ]
new_root
in_root -i "$batch_deb" "$window_deb"
holds_its_files "$batch_deb"
holds_its_files "$window_deb"
in_root --purge vitrello-batch vitrello
[ -z "$(files_left)" ]
echo "the window's package installs alone and both together, and purges leave nothing"
