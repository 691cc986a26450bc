#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building and running need, and builds Vitrello into build/ as a release build (the
# program: build/bin/vitrello). --with-tests also installs what the tests need and builds them; a build
# folder configured with the tests keeps them.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
tests=OFF
if [ "${1:-}" = "--with-tests" ]; then
  tests=ON
elif [ -n "${1:-}" ]; then
  echo "usage: $0 [--with-tests]" >&2
  exit 2
elif grep -qs '^BUILD_TESTING:BOOL=ON$' "$top/build/CMakeCache.txt"; then
  tests=ON
fi
if [ "$tests" = ON ]; then
  "$top/scripts/install-deps.sh" build test
else
  "$top/scripts/install-deps.sh" build
fi
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING="$tests" >/dev/null
cmake --build "$top/build" --parallel
