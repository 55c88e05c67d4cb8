#!/bin/bash
# The station's dialogs under a real window manager (openbox on a private Xvfb), answered by
# keyboard as at the door: after each one closes the keyboard is back on the code field (read
# from the X server's focus), and the next person's code, scanned right after, is recorded.
# - two named purposes: each entry asks by buttons (Tab, Space, then Return on the confirmation);
# - the leave-method question (Return) for people one after another, and the message window
#   (Return, Return on its confirmation) before one of them.
# Skipped (exit 77) when openbox is not installed.
# Usage: station_wm_xvfb.sh <staged KelvaraPlus folder>
set -euo pipefail
command -v openbox >/dev/null || { echo "SKIP: openbox is not installed; the dialogs' focus needs a window manager"; exit 77; }
source "$(dirname "$0")/../support/stage_copy.sh"
stage_copy "$1" STATIONADMIN Xvfb xdotool sqlite3
sqlite3 data/kelvara.db <<'SQL'
UPDATE Ini SET value1 = '1' WHERE KEY1 = 'SYSTEM' AND KEY2 = 'IOSTART';
UPDATE Ini SET value1 = '0' WHERE KEY1 = 'SYSTEM' AND KEY2 = 'INTERVAL';
UPDATE Ini SET value1 = '1' WHERE KEY1 = 'SYSTEM' AND KEY2 = 'DIGITCHK';
INSERT INTO Ini (KEY1, KEY2, value1, value2, note) VALUES ('SYSTEM', 'DEPT', 'D1', 'Dept', '');
INSERT INTO Ini (KEY1, KEY2, value1, value2, note) VALUES ('TARGET', '00001', '授業', '', '');
INSERT INTO Ini (KEY1, KEY2, value1, value2, note) VALUES ('TARGET', '00002', '部活', '', '');
SQL
for i in 1 2 3 4 5; do
  sqlite3 data/kelvara.db "INSERT INTO personal (ID, Name, Dept, title, bora, stamp) VALUES ('P0$i', 'P$i', 'D1', '', '', 0)"
done

export QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME=$PWD/config XDG_DATA_HOME=$PWD/share XDG_RUNTIME_DIR=$PWD/run
mkdir -p run && chmod 700 run
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
Xvfb -displayfd 9 -screen 0 1366x768x24 -nolisten tcp 9>display.txt 2>xvfb.log &
pids+=($!)
for _ in $(seq 1 100); do [ -s display.txt ] && break; sleep 0.1; done
[ -s display.txt ] || { echo "Xvfb did not start"; cat xvfb.log; exit 1; }
export DISPLAY=:$(head -n1 display.txt)
openbox --sm-disable > openbox.log 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done
./KelvaraPlus P:stationadmin > app.log 2>&1 &
app=$!
pids+=($app)

q() { sqlite3 data/kelvara.db "$1"; }
focused() { xdotool getwindowfocus 2>/dev/null || echo none; }
wait_until() {  # description, command...; up to 20 s
  local what=$1; shift
  for _ in $(seq 1 200); do "$@" && return 0; sleep 0.1; done
  echo "timed out: $what (focus on \"$(xdotool getwindowfocus getwindowname 2>/dev/null)\")"; cat app.log; exit 1
}
main=$(timeout 20 xdotool search --sync --onlyvisible --pid $app --name 'R593' | head -n1) || { echo "no window"; cat app.log; exit 1; }
focus_is() { [ "$(focused)" = "$1" ]; }
focus_not() { [ "$(focused)" != "$1" ]; }
focus_neither() { local f; f=$(focused); [ "$f" != "$1" ] && [ "$f" != "$2" ]; }
has() { [ "$(q "$1")" = "$2" ]; }
wait_until "the station has the keyboard at the start" focus_is "$main"
sleep 1

# Five people one after another, each asked the purpose; the next code comes 0.4 s after the
# answer, as the next person's scan does (the last one at once).
for i in 1 2 3 4 5; do
  xdotool type --delay 20 "P0$i"; xdotool key Return
  wait_until "the purpose dialog for P0$i" focus_not "$main"
  dialog=$(focused)
  xdotool key Tab space
  wait_until "the confirmation for P0$i" focus_not "$dialog"
  xdotool key Return
  # P05's code follows P04's answer at once, typed while the dialog closes.
  [ $i -ge 4 ] || sleep 0.4
done
wait_until "five entries" has "SELECT count(*) FROM inout WHERE out_date IS NULL" 5
wait_until "the keyboard back on the station after the purpose dialogs" focus_is "$main"

# The leave-method question (step out or leave): answered, then the next person's code.
sqlite3 data/kelvara.db "INSERT INTO Ini (KEY1, KEY2, value1, value2, note) VALUES ('SYSTEM', 'LEAVING', '1', '', '')"
sqlite3 data/kelvara.db "INSERT INTO MsgTable (Id, Msg, fontsize, RegDate) VALUES ('P02', 'hello', 12, '2026/01/01 00:00:00')"
kill $app; wait $app 2>/dev/null || true
./KelvaraPlus P:stationadmin > app.log 2>&1 &
app=$!
pids+=($app)
main=$(timeout 20 xdotool search --sync --onlyvisible --pid $app --name 'R593' | head -n1) || { echo "no window"; cat app.log; exit 1; }
wait_until "the station has the keyboard after the restart" focus_is "$main"
sleep 1
xdotool type --delay 20 "P01"; xdotool key Return
wait_until "the leave-method question" focus_not "$main"
xdotool key Return
sleep 0.4
# P02's message window first (Return, then its confirmation), then the question.
xdotool type --delay 20 "P02"; xdotool key Return
wait_until "the message window" focus_not "$main"
message=$(focused)
xdotool key Return
wait_until "the message's confirmation" focus_neither "$main" "$message"
confirmation=$(focused)
xdotool key Return
wait_until "the leave-method question for P02" focus_neither "$main" "$confirmation"
xdotool key Return
sleep 0.4
xdotool type --delay 20 "P03"; xdotool key Return
wait_until "the leave-method question for P03" focus_not "$main"
xdotool key Return
wait_until "the keyboard back on the station after the last question" focus_is "$main"
answered="SELECT (SELECT count(*) FROM inout WHERE out_date IS NOT NULL) + (SELECT count(*) FROM leave)"
wait_until "P01, P02 and P03 each answered" has "$answered" 3
wait_until "P02 read its message" has "SELECT count(*) FROM MsgTable WHERE ReadDate IS NOT NULL" 1
echo "station dialogs give the keyboard back"
