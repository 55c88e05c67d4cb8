#!/bin/sh
# Fails when the database tool loads a library of windows, sound or the card reader: it is made to
# run on a machine without a display, and the data layer it is built from shows nothing.
# Usage: initdb_links.sh <kelvara-initdb>
tool=$1
[ -x "$tool" ] || { echo "no program at $tool"; exit 2; }
libs=$(ldd "$tool") || { echo "ldd failed on $tool"; exit 2; }
bad=$(printf '%s\n' "$libs" | grep -E 'libQt6(Widgets|Multimedia)|libpcsclite')
if [ -n "$bad" ]; then
  echo "$tool loads libraries it must not:"
  printf '%s\n' "$bad"
  exit 1
fi
echo "$tool loads no Qt Widgets, Qt Multimedia or PC/SC library"
