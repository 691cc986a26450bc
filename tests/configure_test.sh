#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A packager's configure: without a build type the build is a release build, and BUILD_TESTING=OFF
# configures the programs without GoogleTest and the Qt test module (both are made unfindable here) and
# without any test. The support window's default for reporting problems is a section the README has. The
# project's address given to the build is the homepage of the metainfo and of the packages.
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
homepage='https://example.org/vitrello?from=a&to=b'
if ! cmake -S "$source" -B "$work/build" -G Ninja -DBUILD_TESTING=OFF -DVITRELLO_HOMEPAGE="$homepage" \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_Qt6Test=ON >"$work/log" 2>&1; then
  cat "$work/log"
  exit 1
fi
cache=$work/build/CMakeCache.txt
grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$cache"
grep -qx 'VITRELLO_HARDENING:BOOL=ON' "$cache"
if [ -e "$work/build/tests" ] || [ -e "$work/build/CTestTestfile.cmake" ]; then
  echo "BUILD_TESTING=OFF still configured tests"
  exit 1
fi
for target in vitrello vitrello-batch; do
  grep -q "^build bin/$target:" "$work/build/build.ninja" || { echo "no target $target"; exit 1; }
done
echo "a configure without a build type is a release build, and BUILD_TESTING=OFF needs no test framework"

section=$(sed -n 's/^VITRELLO_REPORT_PROBLEMS:STRING=the section "\([^"]*\)" of Vitrello.s README.*/\1/p' "$cache")
[ -n "$section" ]
grep -qx "## $section" "$source/README.md" || { echo "README.md has no section \"$section\""; exit 1; }
echo "the support window's default names the README's section \"$section\""

# The project's address, when given, is the metainfo's homepage and the base of its screenshot, one of
# docs/, and the packages' homepage.
metainfo=$work/build/desktop/io.github.vitrello.vitrello.metainfo.xml
escaped=${homepage//&/&amp;}
grep -qx "  <url type=\"homepage\">$escaped</url>" "$metainfo"
screenshot=$(sed -n "s|^ *<image>$escaped/raw/main/docs/\([^<]*\)</image>\$|\1|p" "$metainfo")
test -f "$source/docs/$screenshot"
if command -v appstreamcli >/dev/null; then
  said=$(appstreamcli validate --no-net --pedantic --no-color "$metainfo" 2>&1) || { echo "$said"; exit 1; }
  if grep -qE '^[EWIP]: ' <<<"$said"; then
    echo "appstreamcli: $said"
    exit 1
  fi
fi
grep -qx "set(CPACK_DEBIAN_PACKAGE_HOMEPAGE \"$homepage\")" "$work/build/CPackConfig.cmake"
echo "a homepage given to the build is the metainfo's and the packages'"
