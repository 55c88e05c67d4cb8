#!/bin/bash
# The stay report end to end under a private X server: the administrator (KelvaraPlus P:<admin>)
# presses 在室時間 on the toolbar, types a month's period and a member list file (CP932, one ID in
# lower case, one not registered), builds the report, dismisses the list of missing lines, and
# exports the grid through the file-save dialog. The CSV must read back with Python's csv module
# (cp932) with the Japanese names intact and only the listed people in it.
# Usage: report_xvfb.sh <staged KelvaraPlus folder>
set -euo pipefail
source "$(dirname "$0")/../../support/stage_copy.sh"
stage=$1
here=$(cd "$(dirname "$0")" && pwd)
stage_copy "$stage" REPORTADMIN Xvfb xdotool sqlite3 xwd
cp "$here/toolbar_probe.py" "$here/../../support/test_time.sh" .
day() { date -d "$1 days ago" +%Y/%m/%d; }
sqlite3 data/kelvara.db <<SQL
UPDATE Ini SET value1 = '0' WHERE KEY1 = 'SYSTEM' AND KEY2 = 'IOSTART';
INSERT INTO Ini (KEY1, KEY2, value1, value2, note) VALUES ('SYSTEM', 'DEPT', 'D1', '営業部', '');
INSERT INTO personal (ID, Name, Dept, title, bora, stamp) VALUES ('A001', '山田太郎', 'D1', '', '', 0);
INSERT INTO personal (ID, Name, Dept, title, bora, stamp) VALUES ('A002', '佐藤花子', 'D1', '', '', 0);
INSERT INTO personal (ID, Name, Dept, title, bora, stamp) VALUES ('A003', '髙橋一郎', 'D1', '', '', 0);
INSERT INTO inout (id, in_date, out_date, prace, stamp, target) VALUES ('A001', '$(day 3) 09:00:00', '$(day 3) 10:40:00', '図書室', 1, '自習');
INSERT INTO inout (id, in_date, out_date, prace, stamp, target) VALUES ('A002', '$(day 3) 09:00:00', '$(day 3) 10:00:00', '図書室', 1, '自習');
INSERT INTO inout (id, in_date, out_date, prace, stamp, target) VALUES ('A003', '$(day 20) 13:00:00', '$(day 20) 13:30:00', '体育館', 2, '部活');
INSERT INTO inout (id, in_date, out_date, prace, stamp, target) VALUES ('A003', '$(day 45) 13:00:00', '$(day 45) 13:30:00', '体育館', 2, '部活');
SQL
# The member list: A001 written in lower case, A003, and a line whose ID is not registered.
printf 'a001,山田\r\nA003\r\nZ999\r\n' | iconv -f UTF-8 -t CP932 > members.csv
from=$(date -d '30 days ago' +%y/%m/%d)

cat > drive.sh <<'INNER'
#!/bin/bash
set -u
from=$1
export QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME=$PWD/config XDG_DATA_HOME=$PWD/share
source ./test_time.sh
./KelvaraPlus P:reportadmin > app.log 2>&1 &
app=$!
trap 'kill $app 2>/dev/null; wait $app 2>/dev/null' EXIT
windows() { xdotool search --onlyvisible --pid $app 2>/dev/null | wc -l; }
has_windows() { [ "$(windows)" = "$1" ]; }
wait_windows() {  # count, seconds: a dialog opened or closed
  wait_until "$2" has_windows "$1" && return 0
  echo "expected $1 windows of the program, there are $(windows)"
  return 1
}
timeout "$(scaled 20)" xdotool search --sync --onlyvisible --pid $app >/dev/null || { echo "no window"; cat app.log; exit 1; }
pause 1.5
main=$(xdotool search --onlyvisible --pid $app | head -1)
eval "$(xdotool getwindowgeometry --shell "$main")"
# The toolbar's sixth icon is 在室時間 (exit, log out, log in, station, presence, stay report).
read -r -a icons < <(xwd -root -silent | /usr/bin/python3 toolbar_probe.py "$Y")
[ "${#icons[@]}" -ge 6 ] || { echo "toolbar icons not found: ${icons[*]}"; exit 1; }
xdotool mousemove "${icons[5]%,*}" "${icons[5]#*,}" click 1
pause 1.5
# The screen opens with the first period box focused: period, then Tab to the member list field.
xdotool key ctrl+a; xdotool type --delay 20 "$from"
xdotool key --delay 40 Tab Tab Tab Tab Tab Tab Tab
xdotool type --delay 10 "$PWD/members.csv"
# Command1, Command4, the department list, Check2, then Command2 builds the report.
xdotool key --delay 40 Tab Tab Tab Tab Tab space
wait_windows 2 15 || exit 1   # line 3 of the list is not registered
xdotool key Return
wait_windows 1 10 || exit 1
# Command3: the file-save dialog, then the message that the file is written.
xdotool key Tab space
wait_windows 2 10 || exit 1
pause 0.5
xdotool type --delay 10 "$PWD/report.csv"; xdotool key Return
wait_windows 2 10 || exit 1  # the dialog gave way to the message
wait_until 10 [ -f report.csv ] || { echo "no CSV written"; exit 1; }
xdotool key Return
wait_windows 1 10 || exit 1
echo "driven"
INNER
chmod +x drive.sh
timeout "$(scaled 100)" "$kv_support/xvfb_run.sh" -s "-screen 0 1280x900x24" ./drive.sh "$from" || { cat app.log 2>/dev/null; exit 1; }

/usr/bin/python3 - <<'PY'
import csv, sys
with open("report.csv", encoding="cp932", newline="") as f:
    rows = list(csv.reader(f))
with open("report.csv", "rb") as f:
    raw = f.read()
assert raw.endswith(b"\r\n") and b"\n" not in raw.replace(b"\r\n", b""), "lines end with CR LF"
header, data = rows[0], rows[1:]
assert len(header) == 12 and all(h.startswith("[") and h.endswith("]") for h in header), header
got = sorted((r[0], r[1], r[2], r[6], r[8]) for r in data)
want = [("A001", "営業部", "山田太郎", "100", "図書室"), ("A003", "営業部", "髙橋一郎", "30", "体育館")]
assert got == want, "rows %r" % got
print("report ok:", got)
PY
