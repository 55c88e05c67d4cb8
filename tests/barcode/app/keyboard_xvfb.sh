#!/bin/bash
# The barcode maker by keyboard alone under a window manager (openbox) on a 1366x768 display,
# read through the accessibility bus: keyboard_xvfb.py.
# Usage: keyboard_xvfb.sh <staged Kodrixcd folder> <driver script>
set -euo pipefail
source "$(dirname "$0")/../../support/stage_copy.sh"
driver=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
copy_stage "$(cd "$1" && pwd)" Kodrixcd Xvfb xdotool dbus-run-session openbox
rm -f ./*.ini ./*.INI
run_a11y_driver 150 1366x768x24 "$driver"
