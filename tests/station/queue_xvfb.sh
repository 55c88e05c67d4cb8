#!/bin/bash
# A queue at the door with a scanner, each next code scanned while the last person's window is
# up (queue_xvfb.py), under openbox ("wm", skipped without it) or without a window manager
# ("bare").
# Usage: queue_xvfb.sh <staged KelvaraPlus folder> <queue_xvfb.py> wm|bare
set -euo pipefail
if [ "$3" = wm ]; then
  command -v openbox >/dev/null || { echo "SKIP: openbox is not installed"; exit 77; }
fi
source "$(dirname "$0")/../support/stage_copy.sh"
stage=$(cd "$1" && pwd)
driver=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
stage_copy "$stage" QUEUEADMIN Xvfb xdotool dbus-run-session
run_a11y_driver 200 1366x768x24 "$driver" QUEUEADMIN "$3"
