#!/bin/bash
# The program by keyboard alone under a window manager (openbox) on a 1366x768 display, driven
# by a script: keyboard_xvfb.py (after a wrong code at login the keyboard is on the login button,
# Tab runs through the toolbar's buttons in their order, Space opens the login again and Alt keys
# open screens) or clerk_day_xvfb.py (a clerk's day on the screens).
# Usage: keyboard_xvfb.sh <staged KelvaraPlus folder> <driver script>
set -euo pipefail
source "$(dirname "$0")/../support/stage_copy.sh"
stage=$(cd "$1" && pwd)
driver=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
stage_copy "$stage" KEYADMIN Xvfb xdotool dbus-run-session openbox
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "missing python3-pyatspi"; exit 1; }
export NO_AT_BRIDGE=0
status=0
timeout "$(scaled 280)" dbus-run-session -- "$kv_support/xvfb_run.sh" -s "-screen 0 1366x768x24" /usr/bin/python3 "$driver" KEYADMIN || status=$?
[ $status = 0 ] || { echo "--- program output"; cat app.log 2>/dev/null; }
exit $status
