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
run_a11y_driver 200 1366x768x24 "$driver" SOUNDADMIN
