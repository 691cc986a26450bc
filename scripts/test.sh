#!/usr/bin/env bash
# Installs what is missing, builds Vitrello and runs every test: the unit, interop and window tests
# through ctest, then each decoder's fuzz target briefly under AddressSanitizer and UBSan.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh"
jobs=$(nproc)
(cd "$top/build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$jobs" --timeout 600)
"$top/scripts/fuzz.sh" --brief
