#!/bin/bash
# Runs a command with DISPLAY on an X server of its own. The server picks a free display itself
# (-displayfd); xvfb-run -a guesses one from lock files, and two tests started at once can take the
# same one, so that one's windows land on the other's screen.
# Usage: xvfb_run.sh [-s "server arguments"] command [argument...]
set -uo pipefail
server_args=""
if [ "${1:-}" = "-s" ]; then server_args=$2; shift 2; fi
dir=$(mktemp -d)
# shellcheck disable=SC2086  # the server arguments are words
Xvfb -displayfd 9 -nolisten tcp $server_args 9>"$dir/display" 2>"$dir/log" &
xvfb=$!
cleanup() { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$dir"; }
trap cleanup EXIT
trap 'exit 143' TERM INT HUP
for _ in $(seq 1 300); do
  [ -s "$dir/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.1
done
[ -s "$dir/display" ] || { echo "Xvfb did not start:"; cat "$dir/log"; exit 1; }
export DISPLAY=:$(head -n1 "$dir/display")
"$@"
