#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Each fuzz target starts, once, with the OpenMP runtime's threads set to sleep when idle and bound to no
# core, whatever the environment asks for: run directly and through the dynamic loader, the runtime
# reports what it read as it loads. Usage: thread_environment.sh TARGET...
set -eu
empty=$(mktemp -d)
trap 'rm -rf "$empty"' EXIT
loader=$(readelf -lW "$1" | sed -n 's/.*Requesting program interpreter: \(.*\)]$/\1/p')
for target in "$@"; do
  for start in "" "$loader"; do
    report=$(OMP_DISPLAY_ENV=verbose OMP_WAIT_POLICY=active GOMP_SPINCOUNT=infinite OMP_PROC_BIND=true \
      OMP_PLACES=cores $start "$target" -runs=0 "$empty" 2>&1)
    for setting in "OMP_WAIT_POLICY = 'PASSIVE'" "GOMP_SPINCOUNT = '0'" "OMP_PROC_BIND = 'FALSE'"; do
      case "$report" in
        *"$setting"*) ;;
        *) echo "$target ${start:+through the loader }lacks $setting:"; echo "$report"; exit 1 ;;
      esac
    done
  done
done
echo "every fuzz target's runtime threads sleep when idle, unbound"
