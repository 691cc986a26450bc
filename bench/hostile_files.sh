#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The hostile-file set (bench/make_hostile_files.py): small files that declare pictures of up to 134
# megapixels, a sparse 1 GiB file, broken JPEGs, and large complete pictures. For each file, the wall time
# (median of RUNS) and peak memory of its decode alone (bench_decode_file) and of the batch's whole
# conversion (vitrello-batch -o), against the goals: a refused file costs at most 64 MiB and 0.5 s, a
# complete one decodes within 3 times its RGBA size. Then every refused file at once at -j 15.
# Usage: bench/hostile_files.sh [BUILD_FOLDER] [RUNS]   (default: build/, 3 runs)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
runs=${2:-3}
decode="$build/bin/bench_decode_file"
batch="$build/bin/vitrello-batch"
"$top/bench/build.sh" "$build" bench_decode_file vitrello-batch >&2
work="$build/bench-hostile"
if [ ! -s "$work/list.txt" ]; then
  echo "hostile_files: making the set in $work" >&2
  mkdir -p "$work/files"
  /usr/bin/python3 "$top/bench/make_hostile_files.py" "$work/files" --complete >"$work/list.txt.tmp"
  mv "$work/list.txt.tmp" "$work/list.txt"
fi

# Median wall time (s) and largest peak (KiB) of RUNS runs of a command; prints "SECONDS KIB EXIT".
measure() {
  local times=() peak=0 status=0
  for _ in $(seq "$runs"); do
    status=0
    /usr/bin/time -f '%e %M' -o "$work/time" "$@" >"$work/out" 2>&1 || status=$?
    read -r seconds kib < <(tail -n 1 "$work/time")
    times+=("$seconds")
    [ "$kib" -gt "$peak" ] && peak=$kib
  done
  median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  echo "$median $peak $status"
}

printf '| File | Bytes | Goal | Decode | Decode (s) | Decode peak (MiB) | Batch (s) | Batch peak (MiB) | Goal met |\n'
printf '|---|---:|---|---|---:|---:|---:|---:|---|\n'
refused=()
while IFS=$'\t' read -r name what goal; do
  file="$work/files/$name"
  read -r dsec dkib dstatus < <(measure "$decode" "$file")
  result=$(head -n 1 "$work/out" | sed "s|$file: ||" | cut -c 1-70)
  dims=$(sed -n 's/^opened \([0-9]*\) x \([0-9]*\)$/\1 \2/p' "$work/out")
  read -r width height <<<"${dims:-0 0}"
  rm -f "$work/out.gif"
  read -r bsec bkib _ < <(measure "$batch" --force -o "$work/out.gif" "$file")
  bytes=$(stat -c %s "$file")
  if [ "$goal" = refused ]; then
    refused+=("$file")
    met=$(awk -v s="$dsec" -v k="$dkib" -v st="$dstatus" 'BEGIN { print (st == 1 && s <= 0.5 && k <= 65536) ? "yes" : "NO" }')
  else
    met=$(awk -v k="$dkib" -v st="$dstatus" -v w="$width" -v h="$height" 'BEGIN {
      rgba = w * h * 4; if (rgba == 0) { print "NO"; exit }
      printf "%s (%.2f x RGBA)", (st == 0 && k * 1024 <= 3 * rgba) ? "yes" : "NO", k * 1024 / rgba }')
  fi
  printf '| %s (%s) | %s | %s | %s | %s | %.1f | %s | %.1f | %s |\n' "$name" "$what" "$bytes" "$goal" "$result" \
    "$dsec" "$((dkib / 1024))" "$bsec" "$((bkib / 1024))" "$met"
done <"$work/list.txt"

# Every refused file at once, copied up to 15 files, at -j 15.
mkdir -p "$work/many"
rm -f "$work/many/"*
i=0
while [ "$i" -lt 15 ]; do
  for file in "${refused[@]}"; do
    [ "$i" -lt 15 ] || break
    ext="${file##*.}"
    cp --sparse=always "$file" "$work/many/bomb-$i.$ext"
    i=$((i + 1))
  done
done
rm -rf "$work/many-out"
read -r sec kib _ < <(measure "$batch" -j 15 --out-dir "$work/many-out" "$work/many/"*)
printf '\n15 refused files at -j 15: %s s, peak %d MiB\n' "$sec" "$((kib / 1024))"
