#!/bin/bash
# The people register end to end under a private X server, with a virtual FeliCa card on a
# private pcscd. KelvaraPlus P:<admin>: the people button pressed with the mouse (found by its
# icon); the card read into the ID search key (read back from the box through the clipboard); the
# marker row picked with Space, which goes on to the ID box; the card read into the ID, a name and
# a department given, the person registered; found again by a part of the name (the grid's cell
# read back with Ctrl+C), double-clicked where its row is drawn, renamed and deleted. Then, the
# card taken away, the read button empties the ID key, an operator without departments finds
# nobody, and the departments screen (rows picked with Return, 更新 by Space or Return) adds,
# renames and deletes a department and keeps one with people.
# Controls are reached with Tab in the screens' focus order; results are read from the database.
# Usage: register_xvfb.sh <staged KelvaraPlus folder>; exit 77 when the card stack cannot run.
set -euo pipefail
source "$(dirname "$0")/../support/stage_copy.sh"
stage=$1
here=$(cd "$(dirname "$0")" && pwd)
stage_copy "$stage" REGADMIN Xvfb xdotool sqlite3 xwd xclip
cp "$here/register_probe.py" "$here/../station/xwd_probe.py" "$here/../platform/pcsc/vfelica.py" .
sqlite3 data/kelvara.db <<SQL
INSERT INTO Ini (KEY1, KEY2, value1, value2, note) VALUES ('SYSTEM', 'DEPT', 'D1', 'Sales', '');
INSERT INTO Ini (KEY1, KEY2, value1, value2) VALUES ('INFORMATION', 'TITLE', 't', 'D1');
SQL
# Only the virtual reader is polled, whatever else the private pcscd sees.
chmod u+w kelvara.conf
/usr/bin/python3 - <<'PY'
import configparser
c = configparser.ConfigParser(); c.optionxform = str
c.read("kelvara.conf", encoding="utf-8")
if not c.has_section("CardReader"): c.add_section("CardReader")
c.set("CardReader", "Reader", "Kelvara Test Reader")
with open("kelvara.conf", "w", encoding="utf-8") as f: c.write(f, space_around_delimiters=False)
PY

cat > drive.sh <<'INNER'
#!/bin/bash
set -u
idm=012E000AFF109BC3
mkfifo card.in
/usr/bin/python3 vfelica.py --dir "$PWD/pcsc" --idm $idm < card.in > card.out 2> card.err &
card=$!
exec 7> card.in
for _ in $(seq 1 300); do grep -q '^READY' card.out && break; kill -0 $card 2>/dev/null || break; sleep 0.1; done
if ! grep -q '^READY' card.out; then
  wait $card; status=$?
  cat card.err
  [ $status = 77 ] && exit 77
  echo "the card stack did not start"; exit 1
fi
export PCSCLITE_CSOCK_NAME=$(sed -n 's/^READY PCSCLITE_CSOCK_NAME=\([^ ]*\) .*/\1/p' card.out)
export QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME=$PWD/config XDG_DATA_HOME=$PWD/share
app= main=
trap 'kill $app $card 2>/dev/null; wait $app $card 2>/dev/null' EXIT
q() { sqlite3 data/kelvara.db "$1"; }
shot() { xwd -root -silent | /usr/bin/python3 register_probe.py "$@"; }
# The text of the focused box or grid cell, through the clipboard.
copied() { printf '' | xclip -selection clipboard >/dev/null 2>&1; xdotool key ctrl+a ctrl+c; sleep 0.3; xclip -o -selection clipboard 2>/dev/null; }
keys() { for k in "$@"; do xdotool key "$k"; sleep 0.08; done; }
tabs() { for _ in $(seq 1 "$1"); do xdotool key Tab; sleep 0.05; done; }
# Waits for a message box (a window of its own) and answers it with Enter (OK, or Yes to a
# question). Its text cannot be read from here; the offscreen tests check the texts.
answer() {
  local box
  for _ in $(seq 1 50); do
    box=$(xdotool search --onlyvisible --pid $app 2>/dev/null | grep -vx "$main" | head -1)
    if [ -n "$box" ]; then
      # No window manager gives it the keyboard: focus it, and the main window again after.
      sleep 0.3
      xdotool windowfocus --sync "$box"
      xdotool key Return; sleep 0.6
      xdotool windowfocus --sync "$main"; sleep 0.2
      return 0
    fi
    sleep 0.1
  done
  echo "no message box"; return 1
}
told() {  # the message box that follows, named for the reader
  answer || fail "no message box (expected [$1])"
}
# The grid's current row, double-clicked with the mouse where its selection is drawn.
dblclick_selected() {
  local gx gy
  read -r gx gy < <(shot band 308cc6)
  [ "$gx" -gt 0 ] || fail "no selected row is drawn"
  xdotool mousemove "$gx" "$gy" click --repeat 2 --delay 80 1
  sleep 0.8
}
grid_cell() { printf '' | xclip -selection clipboard >/dev/null 2>&1; xdotool key ctrl+c; sleep 0.3; xclip -o -selection clipboard 2>/dev/null; }
start_app() {
  ./KelvaraPlus "P:$1" > app.log 2>&1 &
  app=$!
  main=$(timeout 20 xdotool search --sync --onlyvisible --pid $app | head -1)
  [ -n "$main" ] || fail "no window"
  sleep 1.5
}
msg() { sed -n "s/^M$1=//p" Label.utf8 | tr -d '\r'; }
fail() { echo "$1"; cat app.log; exit 1; }

iconv -f CP932 -t UTF-8 Label.ini > Label.utf8
start_app regadmin
read -r px py dx dy < <(shot icons) || fail "toolbar not found"
echo "people button at $px,$py; departments button at $dx,$dy"
xdotool mousemove "$px" "$py" click 1
sleep 1.5

# The screen opens with the ID key focused; the read button follows it.
keys Tab space shift+Tab
got=$(copied)
[ "$got" = "$idm" ] || fail "the ID key holds [$got], not the card's IDm"
xdotool key Return   # search
sleep 1
# ID key -> read button -> name key -> department list -> search button -> grid.
tabs 5
got=$(grid_cell)
[ "$got" = "新規" ] || fail "the grid's current cell is [$got], not the marker row"
# Space picks the row as a double-click does and leaves the keys in the ID box.
keys space
sleep 0.5

# New person: the ID from the card, a name, the department, then register.
keys Tab space shift+Tab
got=$(copied)
[ "$got" = "$idm" ] || fail "the ID box holds [$got] after the card read"
keys Tab Tab
xdotool type --delay 40 "Card Holder"
# name -> second name, mail, mail notice, birthday, sex -> department
tabs 6
keys Down
# department -> title, title first, address, phone, phone 2, memo 1-5, note -> register button
tabs 12
keys space
told "$(msg 24)"
[ "$(q "SELECT Name || '|' || Dept FROM personal WHERE ID = '$idm'")" = "Card Holder|D1" ] ||
  fail "the person was not registered: [$(q "SELECT * FROM personal")]"
echo "registered"

# Found by a part of the name: back from the register button to the name key (the ID box is
# off after a save), the ID key emptied.
for _ in $(seq 1 23); do xdotool key shift+Tab; sleep 0.05; done
xdotool type --delay 40 "hold"
keys shift+Tab shift+Tab ctrl+a BackSpace Return
sleep 1
# ID key -> read button -> name key -> list -> search button -> grid; the person after the marker.
tabs 5
keys Down
got=$(grid_cell)
[ "$got" = "$idm" ] || fail "the name search found [$got]"
echo "found"

# Changed: the row double-clicked, the name retyped, registered again.
dblclick_selected
keys Tab Tab Tab ctrl+a
xdotool type --delay 40 "Card Holder Jr"
tabs 18
keys space
told "$(msg 24)"
[ "$(q "SELECT Name FROM personal WHERE ID = '$idm'")" = "Card Holder Jr" ] || fail "the change was not saved"
echo "changed"

# Deleted: the delete button follows the register button.
keys Tab space
told "$(msg 13)"
[ "$(q "SELECT count(*) FROM personal WHERE ID = '$idm'")" = 0 ] || fail "the person was not deleted"
echo "deleted"

# An operator without departments sees nobody, not even a person without a department.
q "INSERT INTO personal (ID, Name, Dept, title, bora, stamp) VALUES ('A1', 'In Sales', 'D1', '', '', 0)"
q "INSERT INTO personal (ID, Name, Dept, title, bora, stamp) VALUES ('N1', 'Nowhere', NULL, '', '', 0)"
q "INSERT INTO Ini (KEY1, KEY2, value1, value2) VALUES ('SYSTEM', 'USER', 'NODEPT', '11111111111111111111')"
kill $app; wait $app 2>/dev/null
start_app nodept
xdotool mousemove "$px" "$py" click 1
sleep 1.5
# With the card taken away, the read button empties the ID key.
echo remove >&7
for _ in $(seq 1 50); do grep -q '^OK removed' card.out && break; sleep 0.1; done
sleep 1
xdotool type --delay 40 "KEY"
got=$(copied)
[ "$got" = KEY ] || fail "the ID key is not where the keys go ([$got])"
keys Tab space shift+Tab
got=$(copied)
[ -z "$got" ] || fail "without a card the ID key holds [$got]"
xdotool key Return
sleep 1
tabs 5
keys Down Down
got=$(grid_cell)
[ "$got" = "新規" ] || fail "an operator without departments sees [$got]"
echo "nobody seen"

# Departments: the marker row picked, a department added, renamed, deleted; one with people stays.
xdotool mousemove "$dx" "$dy" click 1
sleep 1.5
dept_row() {  # moves to a row with the keys given, picks it with Return and goes to the name box
  keys Tab Tab Tab "$@" Return
  sleep 0.3
  keys Tab
}
# code -> name -> update button (beside them) -> grid (below)
dept_row ctrl+Home
keys shift+Tab ctrl+a
xdotool type --delay 40 "D9"
keys Tab
xdotool type --delay 40 "Gym"
keys Tab space
told "$(msg 24)"
[ "$(q "SELECT value2 FROM Ini WHERE KEY1 = 'SYSTEM' AND KEY2 = 'DEPT' AND value1 = 'D9'")" = Gym ] || fail "no department added"
keys shift+Tab shift+Tab
dept_row ctrl+End
keys ctrl+a
xdotool type --delay 40 "Gym Hall"
keys Tab Return
told "$(msg 12)"
[ "$(q "SELECT value2 FROM Ini WHERE KEY1 = 'SYSTEM' AND KEY2 = 'DEPT' AND value1 = 'D9'")" = "Gym Hall" ] || fail "not renamed"
keys shift+Tab shift+Tab
dept_row ctrl+End
keys ctrl+a BackSpace Tab space
told "$(msg 13)"
told "$(msg 14)"
[ "$(q "SELECT count(*) FROM Ini WHERE KEY1 = 'SYSTEM' AND KEY2 = 'DEPT' AND value1 = 'D9'")" = 0 ] || fail "not deleted"
keys shift+Tab shift+Tab
dept_row ctrl+Home Down
keys ctrl+a BackSpace Tab space
told "1 $(msg 49)"
[ "$(q "SELECT count(*) FROM Ini WHERE KEY1 = 'SYSTEM' AND KEY2 = 'DEPT' AND value1 = 'D1'")" = 1 ] || fail "a department with people was deleted"
echo "departments ok"
INNER
chmod +x drive.sh
set +e
timeout "$(scaled 420)" "$kv_support/xvfb_run.sh" -s "-screen 0 1280x900x24" ./drive.sh
status=$?
exit $status
