#!/bin/bash
# The barcode maker under openbox on its own display, with a listener on the accessibility bus
# (announce_xvfb.py), from a private copy of the staged program folder and a scratch home.
# Usage: announce_xvfb.sh <staged Kodrixcd folder> <driver script>
set -euo pipefail
source "$(dirname "$0")/../../support/stage_copy.sh"
driver=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
copy_stage "$(cd "$1" && pwd)" Kodrixcd Xvfb xdotool dbus-run-session openbox
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
mkdir -p -m 700 "$HOME"
run_a11y_driver 120 1366x768x24 "$driver"
