#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building and testing need, builds Vitrello with its tests and runs every test: the unit,
# interop, window, install and package tests through ctest, then each decoder's fuzz target briefly
# under AddressSanitizer and UBSan.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" build test fuzz
"$top/scripts/build.sh" --with-tests
jobs=$(nproc)
(cd "$top/build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$jobs" --timeout 600)
"$top/scripts/fuzz.sh" --brief
