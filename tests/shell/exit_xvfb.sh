#!/bin/bash
# KelvaraPlus ends through its real main with exit status 0, under a private X server: from the
# End button, and from a window-manager close request (which is refused without the end right);
# a start that fails ends with 1 once its error box is answered.
# Usage: exit_xvfb.sh <staged KelvaraPlus folder> <wm_close.py>
set -euo pipefail
source "$(dirname "$0")/../support/stage_copy.sh"
stage=$1
close=$2
stage_copy "$stage" EXITADMIN Xvfb xdotool sqlite3
sqlite3 data/kelvara.db "INSERT INTO Ini (KEY1, KEY2, value1, value2) VALUES ('SYSTEM', 'USER', 'NOEND', '10110100000000000000')"

cat > drive.sh <<INNER
#!/bin/bash
set -u
export QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME=\$PWD/config XDG_DATA_HOME=\$PWD/share
# Starts the program with the arguments and prints its window.
start() {
  ./KelvaraPlus "\$@" >> app.log 2>&1 &
  app=\$!
  win=\$(timeout 20 xdotool search --sync --onlyvisible --pid \$app | head -1)
  sleep 1
}
# Waits for the program to end and checks its status.
ended() {  # expected status, case
  for _ in \$(seq 100); do kill -0 \$app 2>/dev/null || break; sleep 0.1; done
  if kill -0 \$app 2>/dev/null; then echo "\$2: still running"; kill \$app; exit 1; fi
  wait \$app
  local status=\$?
  [ \$status = \$1 ] || { echo "\$2: status \$status, expected \$1"; cat app.log; exit 1; }
}

# The End button: the first button of the toolbar at the window's top left.
start P:EXITADMIN
xdotool mousemove --window \$win 30 40 click 1
ended 0 "End button"

start P:exitadmin
$close \$win
ended 0 "window close"

start P:NOEND
$close \$win
sleep 1
kill -0 \$app || { echo "closed without the end right"; exit 1; }
kill \$app; wait \$app

mv data/kelvara.db data/moved.db
start P:EXITADMIN
xdotool key Return
ended 1 "failed start"
echo "exit ok"
INNER
chmod +x drive.sh
timeout "$(scaled 90)" "$kv_support/xvfb_run.sh" -s "-screen 0 1280x900x24" ./drive.sh
