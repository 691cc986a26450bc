#!/usr/bin/env bash
# Installs what is missing, builds Vitrello and starts it; an image path given here is opened at start.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh"
exec "$top/build/bin/vitrello" "$@"
