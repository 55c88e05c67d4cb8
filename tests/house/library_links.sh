#!/bin/sh
# Fails when a library reaches, through its links as the build makes them, one it must not: the
# rules libraries no window, sound or card-reader library, the screen areas not the station.
# Usage: library_links.sh <what it must not reach, an extended regex> <library>=<link>,<link>... ...
forbidden=$1
shift
[ -n "$forbidden" ] && [ $# -gt 0 ] || { echo "usage: library_links.sh REGEX LIB=LINKS..."; exit 2; }
faults=0
for entry in "$@"; do
  lib=${entry%%=*}
  bad=$(printf '%s\n' "${entry#*=}" | tr ',' '\n' | grep -Ex "$forbidden" | tr '\n' ' ')
  if [ -n "$bad" ]; then
    echo "$lib links $bad"
    faults=$((faults + 1))
  fi
done
if [ "$faults" -gt 0 ]; then
  echo "$faults librar(y/ies) link what they must not"
  exit 1
fi
echo "$# libraries link nothing matching $forbidden"
