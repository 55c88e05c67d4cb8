#!/bin/bash
# The people register end to end under a private X server, with a virtual FeliCa card on a
# private pcscd: KelvaraPlus P:<admin>, the people button pressed with the mouse (found by its
# icon), the card read into the ID search key (read back from the box through the clipboard), a
# search with Enter, the marker row double-clicked, the card read into the ID, a name typed, a
# department picked and the person registered, all with the keyboard; the grid then shows the
# new person (read back with Ctrl+C).
# Usage: register_xvfb.sh <staged KelvaraPlus folder>; exit 77 when the card stack cannot run.
set -euo pipefail
stage=$1
here=$(cd "$(dirname "$0")" && pwd)
for tool in xvfb-run xdotool sqlite3 xwd xclip; do
  command -v "$tool" >/dev/null || { echo "missing $tool"; exit 1; }
done
[ -x "$stage/KelvaraPlus" ] && [ -x "$stage/kelvara-initdb" ] || { echo "build KelvaraPlus and kelvara-initdb first ($stage)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$stage"/. "$work"/
cp "$here/register_probe.py" "$here/../station/xwd_probe.py" "$here/../pcsc/vfelica.py" "$work"/
cd "$work"
rm -f data/kelvara.db*
./kelvara-initdb --admin-code REGADMIN data/kelvara.db >/dev/null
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
./KelvaraPlus P:regadmin > app.log 2>&1 &
app=$!
trap 'kill $app 2>/dev/null; exec 7>&-; wait $app $card 2>/dev/null' EXIT
q() { sqlite3 data/kelvara.db "$1"; }
shot() { xwd -root -silent | /usr/bin/python3 register_probe.py "$@"; }
# The text of the focused box or grid cell, through the clipboard.
copied() { printf '' | xclip -selection clipboard; xdotool key ctrl+a ctrl+c; sleep 0.3; xclip -o -selection clipboard 2>/dev/null; }
keys() { for k in "$@"; do xdotool key "$k"; sleep 0.08; done; }
tabs() { for _ in $(seq 1 "$1"); do xdotool key Tab; sleep 0.05; done; }
# Waits for a message box (a window of its own) and answers it with Enter.
answer() {
  for _ in $(seq 1 50); do
    [ "$(xdotool search --onlyvisible --pid $app 2>/dev/null | wc -l)" -gt 1 ] && { sleep 0.3; xdotool key Return; sleep 0.5; return 0; }
    sleep 0.1
  done
  echo "no message box"; return 1
}
fail() { echo "$1"; cat app.log; exit 1; }

timeout 20 xdotool search --sync --onlyvisible --pid $app >/dev/null || fail "no window"
sleep 1.5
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
keys space
sleep 0.5
got=$(printf '' | xclip -selection clipboard; xdotool key ctrl+c; sleep 0.3; xclip -o -selection clipboard 2>/dev/null)
[ "$got" = "新規" ] || fail "the grid's current cell is [$got], not the marker row"
read -r gx gy < <(shot band 308cc6)
[ "$gx" -gt 0 ] || fail "the selected marker row is not drawn"
xdotool mousemove "$gx" "$gy" click --repeat 2 --delay 80 1
sleep 0.8

# New person: the ID from the card, a name, the department, then register.
keys Tab Tab space shift+Tab
got=$(copied)
[ "$got" = "$idm" ] || fail "the ID box holds [$got] after the card read"
keys Tab Tab
xdotool type --delay 40 "Card Holder"
# name -> second name, mail, birthday, sex, address, phone, phone 2, memo 1-5 -> department
tabs 13
keys Down
tabs 5
keys space
answer || fail "no answer to the register button"
[ "$(q "SELECT Name || '|' || Dept FROM personal WHERE ID = '$idm'")" = "Card Holder|D1" ] ||
  fail "the person was not registered: [$(q "SELECT * FROM personal")]"
echo "register ok"
INNER
chmod +x drive.sh
set +e
timeout 120 xvfb-run -a -s "-screen 0 1280x900x24" ./drive.sh
status=$?
exit $status
