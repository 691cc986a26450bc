#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the decoders' libFuzzer targets with clang, AddressSanitizer and UBSan into build-fuzz/ and runs
# each one on a copy of its seeds (fuzz/CMakeLists.txt); crashes land in build-fuzz/fuzz/artifacts/.
# --brief: 20 s per target (part of the tests); otherwise SECONDS per target (default 600).
# The Debug build type keeps assertions on; the fuzz flags add -O1.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=600
if [ "${1:-}" = "--brief" ]; then seconds=20; elif [ -n "${1:-}" ]; then seconds=$1; fi
shopt -s nullglob
targets=("$top"/fuzz/*_fuzz.cpp)
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no targets yet"
  exit 0
fi
"$top/scripts/install-deps.sh" build fuzz
cmake -S "$top" -B "$top/build-fuzz" -G Ninja -DVITRELLO_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVITRELLO_FUZZ_SECONDS="$seconds" >/dev/null
cmake --build "$top/build-fuzz" --parallel
(cd "$top/build-fuzz" && ctest --output-on-failure --parallel "$(nproc)")
