#!/bin/bash
# The people CSV import and export end to end under a private X server and session bus: an
# operator imports 500 people from a CP932 file that Python's csv module wrote, finds them in
# the register, exports them, imports the export back without any change, and a file with one
# bad record changes nothing and names the record and the field.
# Usage: csv_xvfb.sh <staged KelvaraPlus folder> <csv_xvfb.py>
set -euo pipefail
source "$(dirname "$0")/../support/stage_copy.sh"
stage=$(cd "$1" && pwd)
driver=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
stage_copy "$stage" CSVADMIN Xvfb xdotool sqlite3 dbus-run-session
sqlite3 data/kelvara.db <<'SQL'
INSERT INTO Ini (KEY1, KEY2, value1, value2, note) VALUES ('SYSTEM', 'DEPT', 'D1', '一組', '');
INSERT INTO Ini (KEY1, KEY2, value1, value2, note) VALUES ('SYSTEM', 'DEPT', 'D2', '二組', '');
SQL
run_a11y_driver 280 1280x1024x24 "$driver" CSVADMIN
