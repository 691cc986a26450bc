#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package that CPack makes from the build: its control fields (the runtime libraries alone as
# dependencies), its layout unpacked with dpkg-deb -x, hardened and stripped programs, lintian without
# errors or warnings, and, as root, an install into a scratch root with dpkg --root whose scripts refresh
# the desktop database and the icon cache there, and a purge that leaves none of the package's files.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"

if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  exit 1
fi
debs=("$work"/out/vitrello_*.deb)
[ ${#debs[@]} -eq 1 ]
deb=${debs[0]}
version=$("$build/bin/vitrello-batch" --version | sed -n '1s/.* //p')
[ "$(basename "$deb")" = "vitrello_${version}_$(dpkg --print-architecture).deb" ]

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vitrello ]
[ "$(field Version)" = "$version" ]
[ "$(field Section)" = graphics ]
# Dependencies: shared libraries as dpkg-shlibdeps names them, no development or tool packages.
depends=$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | sort)
for needed in libc6 libgif7 libimagequant0 libjpeg62-turbo libqt6core6 libqt6gui6 libqt6widgets6 libtiff6; do
  grep -qx "$needed" <<<"$depends" || { echo "no dependency on $needed: $depends"; exit 1; }
done
if grep -v '^lib' <<<"$depends" | grep -q . || grep -q -- '-dev$' <<<"$depends"; then
  echo "dependencies beyond the runtime libraries: $depends"
  exit 1
fi

# The layout, under /usr alone.
root=$work/unpacked
dpkg-deb -x "$deb" "$root"
[ "$(ls "$root")" = usr ]
[ "$(readlink "$root/usr/bin/vitrello")" = ../lib/vitrello/vitrello ]
for file in bin/vitrello-batch lib/vitrello/vitrello lib/vitrello/vitrello.hlp lib/vitrello/installed \
    share/applications/vitrello.desktop share/metainfo/io.github.vitrello.vitrello.metainfo.xml \
    share/icons/hicolor/scalable/apps/vitrello.svg share/man/man1/vitrello.1.gz \
    share/man/man1/vitrello-batch.1.gz share/doc/vitrello/copyright share/doc/vitrello/changelog.gz \
    share/doc/vitrello/README.md; do
  test -f "$root/usr/$file" || { echo "missing: /usr/$file"; exit 1; }
done
for size in 16 22 24 32 48 64 128 256; do test -f "$root/usr/share/icons/hicolor/${size}x$size/apps/vitrello.png"; done
[ "$("$root/usr/bin/vitrello" --version | head -n 1)" = "vitrello (Vitrello) $version" ]
[ "$("$root/usr/bin/vitrello-batch" --version | head -n 1)" = "vitrello-batch (Vitrello) $version" ]

# Stripped, position-independent, read-only relocations bound at start, stack protector and fortified calls.
# (Each tool's output is read whole: grep -q ending a pipe early would fail it under pipefail.)
for program in "$root/usr/bin/vitrello-batch" "$root/usr/lib/vitrello/vitrello"; do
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
"${lint[@]}" "$deb"
echo "the package has the runtime libraries as dependencies, the layout under /usr, and lintian passes it"

if [ "$(id -u)" -ne 0 ]; then
  echo "not root: the install into a scratch root is left out"
  exit 0
fi
# An install into an empty root: dpkg runs the scripts outside a chroot, with DPKG_ROOT naming the root.
scratch=$work/root
mkdir -p "$scratch/var/lib/dpkg/info" "$scratch/var/lib/dpkg/updates" "$scratch/var/lib/dpkg/triggers"
touch "$scratch/var/lib/dpkg/status"
dpkg_root=(dpkg --root="$scratch" --force-depends --force-script-chrootless --log=/dev/null)
"${dpkg_root[@]}" -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; exit 1; }
diff <(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|; s|/$||' | grep -v '^/$' | sort) \
  <(sort "$scratch/var/lib/dpkg/info/vitrello.list" | grep -v '^/\.$')
for type in image/gif image/bmp image/jpeg image/tiff image/x-pcx; do
  grep -qx "$type=vitrello.desktop;" "$scratch/usr/share/applications/mimeinfo.cache"
done
test -s "$scratch/usr/share/icons/hicolor/icon-theme.cache"
"${dpkg_root[@]}" --purge vitrello >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; exit 1; }
left=$(cd "$scratch/usr" && find . ! -type d | sort)
[ "$left" = "./share/applications/mimeinfo.cache" ] || [ "$left" = "$(printf '%s\n' ./share/applications/mimeinfo.cache ./share/icons/hicolor/icon-theme.cache)" ] || {
  echo "left after the purge: $left"
  exit 1
}
if grep -q vitrello "$scratch/usr/share/applications/mimeinfo.cache"; then
  echo "the desktop database still names vitrello after the purge"
  exit 1
fi
echo "installed into a scratch root with the desktop database and icon cache refreshed, and purged"
