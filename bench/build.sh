#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds what a benchmark runs into BUILD_FOLDER: the named targets, with VITRELLO_BENCH on so that the
# bench_<name> programs are part of the build (the default build makes the program and its tests only).
# A folder without a build is configured as scripts/build.sh configures one; an existing one keeps its
# other settings. The benchmarks' scripts call it first; run it by hand for the programs that are run
# directly (bench/build.sh build bench_gif_patch bench_similar_colors).
# Usage: bench/build.sh BUILD_FOLDER TARGET...
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 2 ]; then
  echo "usage: $0 BUILD_FOLDER TARGET..." >&2
  exit 2
fi
build=$1
shift
if [ -f "$build/CMakeCache.txt" ]; then
  cmake -S "$top" -B "$build" -DVITRELLO_BENCH=ON >/dev/null
else
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVITRELLO_BENCH=ON >/dev/null
fi
cmake --build "$build" --parallel --target "$@"
