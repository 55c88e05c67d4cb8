#!/bin/bash
# The installer end to end under a private X server and session bus, in a sandbox with a private
# home: the real abort button stops a slow installation, and kelvara-newdb asks in Japanese.
# Usage: setup_xvfb.sh <staged setup folder> <the tests' build of setup> <setup_xvfb.py>
set -euo pipefail
source "$(dirname "$0")/../support/test_time.sh"
stage=$(cd "$1" && pwd)
program=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
driver=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
for tool in Xvfb dbus-run-session; do
  command -v "$tool" >/dev/null || { echo "missing $tool"; exit 1; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "missing python3-pyatspi"; exit 1; }
[ -x "$program" ] && [ -x "$stage/kelvara-newdb" ] || { echo "build setup_sandboxed and kelvara-newdb first"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p package root/home/.local/share root/home/.config root/tmp root/run
chmod 700 root/run
cp "$program" package/setup
cp "$stage/kelvara-newdb" .
# Forty small files, copied a third of a second apart.
files=40
{
  printf '[Title]\r\nProgram=Slow\r\nSetup=Slow\r\n[Extend]\r\nSetupSpeed=300\r\n[DefaultFolder]\r\nFolder=(Prg)Slow\r\n[CopyFile]\r\n'
  for n in $(seq 1 $files); do
    echo "file $n" > "package/file$n"
    printf 'File%d=(App)file%d\r\n' "$n" "$n"
  done
} > package/SETUP.INI
export NO_AT_BRIDGE=0 XDG_RUNTIME_DIR="$work/root/run"
status=0
timeout "$(scaled 170)" dbus-run-session -- "$kv_support/xvfb_run.sh" -s "-screen 0 1366x768x24" /usr/bin/python3 "$driver" $files || status=$?
[ $status = 0 ] || { echo "--- installer output"; cat setup.log 2>/dev/null; }
exit $status
