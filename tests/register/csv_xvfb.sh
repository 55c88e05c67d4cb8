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
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "missing python3-pyatspi"; exit 1; }
sqlite3 data/kelvara.db <<'SQL'
INSERT INTO Ini (KEY1, KEY2, value1, value2, note) VALUES ('SYSTEM', 'DEPT', 'D1', '一組', '');
INSERT INTO Ini (KEY1, KEY2, value1, value2, note) VALUES ('SYSTEM', 'DEPT', 'D2', '二組', '');
SQL
export NO_AT_BRIDGE=0
status=0
timeout "$(scaled 280)" dbus-run-session -- "$kv_support/xvfb_run.sh" -s "-screen 0 1280x1024x24" /usr/bin/python3 "$driver" CSVADMIN || status=$?
[ $status = 0 ] || { echo "--- program output"; cat app.log 2>/dev/null; }
exit $status
