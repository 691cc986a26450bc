#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The save's write of a transparent GIF (the block in its place, atomic and durable) beside cp and sync,
# on files of 5 and 50 MB: builds bench_gif_patch and runs it in FOLDER (default: the build folder, on
# the disk the outputs of a user's save go to), with the machine's load before and after.
# Usage: bench/gif_patch.sh [BUILD_FOLDER] [FOLDER]   (default build/)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
folder=${2:-$build}
source "$top/bench/common.sh"
"$top/bench/build.sh" "$build" bench_gif_patch >&2
echo "At the start: $(load_note)."
"$build/bin/bench_gif_patch" "$folder"
echo
echo "At the end: $(load_note)."
