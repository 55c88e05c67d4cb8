#!/bin/bash
# The barcode maker under openbox on its own display, with a listener on the accessibility bus
# (announce_xvfb.py), from a private copy of the staged program folder and a scratch home.
# Usage: announce_xvfb.sh <staged Kodrixcd folder> <driver script>
set -euo pipefail
kv_support=$(cd "$(dirname "$0")/../../support" && pwd)
source "$kv_support/test_time.sh"
stage=$(cd "$1" && pwd)
driver=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
for tool in Xvfb xdotool dbus-run-session openbox; do
  command -v "$tool" >/dev/null || { echo "missing $tool"; exit 1; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "missing python3-pyatspi"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$stage"/. "$work"/
cd "$work"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" -m 700 "$XDG_RUNTIME_DIR"
status=0
NO_AT_BRIDGE=0 timeout "$(scaled 120)" dbus-run-session -- "$kv_support/xvfb_run.sh" -s "-screen 0 1366x768x24" \
  /usr/bin/python3 "$driver" || status=$?
[ $status = 0 ] || { echo "--- program output"; cat app.log 2>/dev/null; }
exit $status
