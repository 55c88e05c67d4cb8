#!/bin/bash
# The program by keyboard alone under a window manager (openbox) on a 1366x768 display, driven
# by a script: keyboard_xvfb.py (after a wrong code at login the keyboard is on the login button,
# Tab runs through the toolbar's buttons in their order, Space opens the login again, Alt keys
# open screens and F6 moves between the toolbar and the open screen) or clerk_day_xvfb.py (a clerk's day on the screens).
# Usage: keyboard_xvfb.sh <staged KelvaraPlus folder> <driver script>
set -euo pipefail
source "$(dirname "$0")/../support/stage_copy.sh"
stage=$(cd "$1" && pwd)
driver=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
stage_copy "$stage" KEYADMIN Xvfb xdotool dbus-run-session openbox
run_a11y_driver 280 1366x768x24 "$driver" KEYADMIN
