#!/bin/bash
# The station end to end under a private X server: KelvaraPlus P:<admin> with SYSTEM/IOSTART "1"
# opens the station; a typed code and Enter records the entry, the same code again (interval 0)
# closes the stay with its points, and an unregistered code records nothing.
# Usage: station_xvfb.sh <staged KelvaraPlus folder>
set -euo pipefail
stage=$1
for tool in xvfb-run xdotool sqlite3; do
  command -v "$tool" >/dev/null || { echo "missing $tool"; exit 1; }
done
[ -x "$stage/KelvaraPlus" ] && [ -x "$stage/kelvara-initdb" ] || { echo "build KelvaraPlus and kelvara-initdb first ($stage)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$stage"/. "$work"/
cd "$work"
rm -f data/kelvara.db*
./kelvara-initdb --admin-code STATIONADMIN data/kelvara.db >/dev/null
sqlite3 data/kelvara.db <<'SQL'
UPDATE Ini SET value1 = '1' WHERE KEY1 = 'SYSTEM' AND KEY2 = 'IOSTART';
UPDATE Ini SET value1 = '0' WHERE KEY1 = 'SYSTEM' AND KEY2 = 'INTERVAL';
UPDATE Ini SET value1 = '0' WHERE KEY1 = 'SYSTEM' AND KEY2 = 'DIGITCHK';
UPDATE Ini SET value1 = '0' WHERE KEY1 = 'STAMP' AND KEY2 = 'TIME';
INSERT INTO Ini (KEY1, KEY2, value1, value2, note) VALUES ('SYSTEM', 'DEPT', 'D1', 'Dept', '');
INSERT INTO personal (ID, Name, Dept, title, bora, stamp) VALUES ('A100', 'Visitor', 'D1', '', '', 0);
SQL

cat > drive.sh <<'INNER'
#!/bin/bash
set -u
export QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME=$PWD/config XDG_DATA_HOME=$PWD/share
./KelvaraPlus P:stationadmin > app.log 2>&1 &
app=$!
trap 'kill $app 2>/dev/null; wait $app 2>/dev/null' EXIT
q() { sqlite3 data/kelvara.db "$1"; }
wait_for() {  # query, expected, seconds
  for _ in $(seq 1 $(( $3 * 10 ))); do
    [ "$(q "$1")" = "$2" ] && return 0
    sleep 0.1
  done
  echo "timed out waiting for [$1] = [$2], got [$(q "$1")]"
  return 1
}
# The station is a child window inside the main window; typing reaches its code field only when
# the login opened it.
timeout 20 xdotool search --sync --onlyvisible --pid $app >/dev/null || { echo "no window"; cat app.log; exit 1; }
sleep 1.5
# The box is unticked: the last character is a check digit and is dropped.
xdotool type --delay 30 "a1007"; xdotool key Return
wait_for "SELECT count(*) FROM inout WHERE id = 'A100' AND out_date IS NULL" 1 10 || exit 1
sleep 1.1  # the exit is in a later second than the entry
xdotool type --delay 30 "A1007"; xdotool key Return
wait_for "SELECT count(*) FROM inout WHERE id = 'A100' AND out_date IS NOT NULL" 1 10 || exit 1
xdotool type --delay 30 "NOBODY1"; xdotool key Return
sleep 1
[ "$(q "SELECT count(*) FROM inout")" = 1 ] || { echo "an unregistered code was recorded"; exit 1; }
echo "station ok"
INNER
chmod +x drive.sh
timeout 60 xvfb-run -a -s "-screen 0 1280x900x24" ./drive.sh
