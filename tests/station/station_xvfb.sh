#!/bin/bash
# The station end to end under a private X server, with the installed settings except for the
# ones named below: KelvaraPlus P:<admin> with SYSTEM/IOSTART "1" opens the station.
# - a typed code records the entry and the screen shows the name and greeting in yellow on the
#   installed entry colour (read from a screenshot);
# - with DIGITCHK "1" ten people scanned one after another are all recorded;
# - after a refused entry (room full) the next scan is read alone;
# - while a notice mail waits for a silent server the clock's dot keeps blinking.
# Usage: station_xvfb.sh <staged KelvaraPlus folder>
set -euo pipefail
source "$(dirname "$0")/../support/stage_copy.sh"
stage=$1
here=$(cd "$(dirname "$0")" && pwd)
stage_copy "$stage" STATIONADMIN Xvfb xdotool sqlite3 xwd
cp "$here/xwd_probe.py" .
# A server that accepts connections and never answers.
silent_port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
sqlite3 data/kelvara.db <<SQL
UPDATE Ini SET value1 = '1' WHERE KEY1 = 'SYSTEM' AND KEY2 = 'IOSTART';
UPDATE Ini SET value1 = '0' WHERE KEY1 = 'SYSTEM' AND KEY2 = 'INTERVAL';
UPDATE Ini SET value1 = '1' WHERE KEY1 = 'SYSTEM' AND KEY2 = 'DIGITCHK';
UPDATE Ini SET value1 = '0' WHERE KEY1 = 'STAMP' AND KEY2 = 'TIME';
UPDATE Ini SET value1 = '1' WHERE KEY1 = 'INFORMATION' AND KEY2 = 'MAIL';
UPDATE Ini SET value1 = '127.0.0.1' WHERE KEY1 = 'MAIL' AND KEY2 = 'SMTPSERVER';
UPDATE Ini SET value1 = '$silent_port' WHERE KEY1 = 'MAIL' AND KEY2 = 'SMTPPORT';
UPDATE Ini SET value1 = 'station@kelvara.test' WHERE KEY1 = 'MAIL' AND KEY2 = 'ADDRESS';
DELETE FROM Ini WHERE KEY1 = 'SYSTEM' AND KEY2 IN ('MAXNUM', 'REFUSED', 'ANOTHERWINDOWS');
INSERT INTO Ini (KEY1, KEY2, value1, value2, note) VALUES ('SYSTEM', 'MAXNUM', '11', '', '');
INSERT INTO Ini (KEY1, KEY2, value1, value2, note) VALUES ('SYSTEM', 'REFUSED', '1', '', '');
INSERT INTO Ini (KEY1, KEY2, value1, value2, note) VALUES ('SYSTEM', 'ANOTHERWINDOWS', '0', '', '');
INSERT INTO Ini (KEY1, KEY2, value1, value2, note) VALUES ('SYSTEM', 'DEPT', 'D1', 'Dept', '');
INSERT INTO personal (ID, Name, Dept, title, bora, stamp) VALUES ('A100', 'Visitor', 'D1', '', '', 0);
INSERT INTO personal (ID, Name, Dept, title, bora, stamp) VALUES ('B200', 'Late', 'D1', '', '', 0);
INSERT INTO personal (ID, Name, Dept, title, bora, stamp, Mail, MailSend)
  VALUES ('C300', 'Mailed', 'D1', '', '', 0, 'parent@example.test', 'する');
SQL
for i in 01 02 03 04 05 06 07 08 09 10; do
  sqlite3 data/kelvara.db "INSERT INTO personal (ID, Name, Dept, title, bora, stamp) VALUES ('W$i', 'W', 'D1', '', '', 0)"
done

cat > drive.sh <<'INNER'
#!/bin/bash
set -u
silent_port=$1
/usr/bin/python3 -c "
import socket, time
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(('127.0.0.1', $silent_port)); s.listen(8); time.sleep(120)" &
server=$!
export QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME=$PWD/config XDG_DATA_HOME=$PWD/share
./KelvaraPlus P:stationadmin > app.log 2>&1 &
app=$!
trap 'kill $app $server 2>/dev/null; wait $app $server 2>/dev/null' EXIT
q() { sqlite3 data/kelvara.db "$1"; }
shot() { xwd -root -silent | /usr/bin/python3 xwd_probe.py "$@"; }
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
# Codes are used whole: "A100" is A100.
xdotool type --delay 30 "a100"; xdotool key Return
wait_for "SELECT count(*) FROM inout WHERE id = 'A100' AND out_date IS NULL" 1 10 || exit 1
sleep 0.5
# The name (upper half) and greeting (lower half) in yellow on the installed dark green.
read -r panel name greeting < <(shot panel 006400 ffff00)
echo "panel pixels $panel, yellow in name half $name, in greeting half $greeting"
[ "$panel" -gt 20000 ] && [ "$name" -gt 50 ] && [ "$greeting" -gt 50 ] || { echo "the entry is not shown readably"; exit 1; }
# Ten people one after another, each code ended by Enter as a scanner does.
for i in 01 02 03 04 05 06 07 08 09 10; do xdotool type --delay 15 "W$i"; xdotool key Return; done
wait_for "SELECT count(*) FROM inout WHERE id LIKE 'W%' AND out_date IS NULL" 10 20 || exit 1
# Eleven inside: the next entry is refused, and the scan after it is read alone (A100 leaves).
xdotool type --delay 30 "B200"; xdotool key Return
sleep 1
[ "$(q "SELECT count(*) FROM inout WHERE id = 'B200'")" = 0 ] || { echo "a full room let someone in"; exit 1; }
xdotool type --delay 30 "A100"; xdotool key Return
wait_for "SELECT count(*) FROM inout WHERE id = 'A100' AND out_date IS NOT NULL" 1 10 || exit 1
# C300's notice waits for the silent server (the program's own 10 s): the dot keeps blinking.
xdotool type --delay 30 "C300"; xdotool key Return
wait_for "SELECT count(*) FROM inout WHERE id = 'C300'" 1 10 || exit 1
# Samples at uneven intervals until both phases are seen: a screenshot slowed by a busy machine
# must not fall in step with the blinking.
seen_on=0; seen_off=0
deadline=$(( SECONDS + 7 ))
for pause in 0.2 0.35 0.5 0.25 0.4 0.15 0.3 0.45 0.2 0.35 0.5 0.25; do
  if [ "$(shot count ff8000)" -gt 0 ]; then seen_on=1; else seen_off=1; fi
  [ "$seen_on" = 1 ] && [ "$seen_off" = 1 ] && break
  [ $SECONDS -ge $deadline ] && break
  sleep $pause
done
[ "$seen_on" = 1 ] && [ "$seen_off" = 1 ] || { echo "the clock stood still while the mail waited"; exit 1; }
echo "station ok"
INNER
chmod +x drive.sh
timeout "$(scaled 100)" "$kv_support/xvfb_run.sh" -s "-screen 0 1280x900x24" ./drive.sh "$silent_port"
