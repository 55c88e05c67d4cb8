#!/bin/sh
# A stand-in test or listing: counts its runs in $STAGE_STATE/<kind>, and writes a sample report
# (../reports/) where the sanitizers would, as the program named. $STAGE_LISTING says what the
# listing does: clean, once (a breakdown the first time) or leak.
kind=$1
samples=$(dirname "$0")/../reports
path=$(printf '%s\n' "$ASAN_OPTIONS" | tr ':' '\n' | sed -n 's/^log_path=//p' | tail -n 1)
runs=$(( $(cat "$STAGE_STATE/$kind" 2>/dev/null || echo 0) + 1 ))
echo "$runs" >"$STAGE_STATE/$kind"
report() {  # sample, program
  mkdir -p "$(dirname "$path")"
  cp "$samples/$1" "$path.$2.$$"
}
case $kind in
  clean) ;;
  # A breakdown makes the process exit with 1, as the sanitizer's fatal error does.
  once) [ "$runs" = 1 ] && { report breakdown.txt stage_once; exit 1; } ;;
  always) report breakdown.txt stage_always; exit 1 ;;
  # A program the test starts breaks down; the test itself passes.
  child) [ "$runs" = 1 ] && report breakdown-unnamed.txt KelvaraPlus ;;
  # A program the test starts leaks; the test does not look at its exit status.
  leak) report leak.txt KelvaraPlus ;;
  param) report address.txt stage_param; exit 1 ;;
  listing)
    case ${STAGE_LISTING:-clean} in
      once) [ "$runs" = 1 ] && { report breakdown.txt stage_list; exit 1; } ;;
      leak) report leak.txt stage_list; exit 1 ;;
    esac ;;
esac
exit 0
