#!/bin/bash
# The barcode maker by keyboard alone under a window manager (openbox) on a 1366x768 display,
# read through the accessibility bus: keyboard_xvfb.py.
# Usage: keyboard_xvfb.sh <staged Kodrixcd folder> <driver script>
set -euo pipefail
source "$(dirname "$0")/../../support/test_time.sh"
stage=$(cd "$1" && pwd)
driver=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
for tool in Xvfb xdotool dbus-run-session openbox; do
  command -v "$tool" >/dev/null || { echo "missing $tool"; exit 1; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "missing python3-pyatspi"; exit 1; }
[ -x "$stage/Kodrixcd" ] || { echo "build Kodrixcd first ($stage)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$stage"/. "$work"/
cd "$work"
rm -f ./*.ini ./*.INI
export XDG_RUNTIME_DIR=$work/run
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
status=0
NO_AT_BRIDGE=0 timeout "$(scaled 150)" dbus-run-session -- "$kv_support/xvfb_run.sh" -s "-screen 0 1366x768x24" \
  /usr/bin/python3 "$driver" || status=$?
[ $status = 0 ] || { echo "--- program output"; cat app.log 2>/dev/null; }
exit $status
