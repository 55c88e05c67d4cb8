#!/usr/bin/env bash
# Watches the home of who runs the checks: every entry's name, kind, size and modification time,
# recursively, listed before and after; a change is named and fails. Sourced by .ci/run; run on its
# own it wraps one command and watches HOME, e.g.
#   scripts/home-watch.sh ./test.sh
# The tests themselves run in a scratch home (scripts/test-home.sh), so whatever changes here was
# written past it: a program that takes the home from the password database, or a path cached
# before the scratch home was set.
#   home_watch_start folder...    lists the folders (none there are skipped)
#   home_watch_check              lists them again; prints what changed and fails if anything did

home_watch_list() {
  local f
  for f in "${HOME_WATCH_FOLDERS[@]}"; do
    # Directories without their size (a file system's own business); times to the second.
    find "$f" -xdev -path "$HOME_WATCH_SKIP" -prune -o \( -type d -printf '%p\td\t-\t%TY-%Tm-%Td %TT\n' \) -o \
      -printf '%p\t%y\t%s\t%TY-%Tm-%Td %TT\n' 2>/dev/null
  done | LC_ALL=C sort
}

home_watch_start() {
  HOME_WATCH_FOLDERS=()
  # The checkout being tested may lie in the home: its build folders are the run's own.
  HOME_WATCH_SKIP=$(git rev-parse --show-toplevel 2>/dev/null || pwd -P)
  local f
  for f in "$@"; do
    [ -n "$f" ] && [ -d "$f" ] || continue
    f=$(cd "$f" && pwd -P)
    [[ " ${HOME_WATCH_FOLDERS[*]} " == *" $f "* ]] || HOME_WATCH_FOLDERS+=("$f")
  done
  HOME_WATCH_BEFORE=$(mktemp)
  home_watch_list >"$HOME_WATCH_BEFORE"
}

home_watch_check() {
  local now status=0
  now=$(mktemp)
  home_watch_list >"$now"
  if ! cmp -s "$HOME_WATCH_BEFORE" "$now"; then
    echo "home changed by the run (${HOME_WATCH_FOLDERS[*]}): path, kind, size, time"
    diff "$HOME_WATCH_BEFORE" "$now" | sed -n 's/^< /  before: /p; s/^> /  after:  /p'
    status=1
  fi
  rm -f "$HOME_WATCH_BEFORE" "$now"
  return "$status"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  [ $# -gt 0 ] || { echo "usage: $0 command [argument...]" >&2; exit 2; }
  home_watch_start "$HOME"
  status=0
  "$@" || status=$?
  home_watch_check || status=1
  exit "$status"
fi
