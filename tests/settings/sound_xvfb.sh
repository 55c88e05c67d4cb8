#!/bin/bash
# The settings screen's sounds end to end under a private X server and session bus, through the
# real file dialog: a text file named .wav is refused, and a playable sound named like a shipped
# one is copied into sound/ on the save under a name of its own, which the setting then names.
# Usage: sound_xvfb.sh <staged KelvaraPlus folder> <sound_xvfb.py>
set -euo pipefail
source "$(dirname "$0")/../support/stage_copy.sh"
stage=$(cd "$1" && pwd)
driver=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
stage_copy "$stage" SOUNDADMIN Xvfb xdotool dbus-run-session
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "missing python3-pyatspi"; exit 1; }
export NO_AT_BRIDGE=0
status=0
timeout "$(scaled 200)" dbus-run-session -- "$kv_support/xvfb_run.sh" -s "-screen 0 1366x768x24" /usr/bin/python3 "$driver" SOUNDADMIN || status=$?
[ $status = 0 ] || { echo "--- program output"; cat app.log 2>/dev/null; }
exit $status
