# Sourced by the end-to-end scripts. stage_copy checks the tools a script needs and the staged
# program folder, then lays a private copy of the program in a temporary folder (removed on exit)
# with a fresh database whose administrator has the given code; the copy becomes the working
# folder ($work).
#   stage_copy <staged KelvaraPlus folder> <administrator code> <tool>...
# It brings tests/support/test_time.sh along (scaled bounds for the waits).
source "$(dirname "${BASH_SOURCE[0]}")/test_time.sh"
stage_copy() {
  local from=$1 admin=$2
  shift 2
  copy_stage "$from" KelvaraPlus "$@"
  [ -x kelvara-initdb ] || { echo "build kelvara-initdb first ($from)"; exit 1; }
  rm -f data/kelvara.db*
  ./kelvara-initdb --admin-code "$admin" data/kelvara.db >/dev/null
}

# The copy alone, of any staged program folder (the barcode maker's too).
#   copy_stage <staged folder> <program> <tool>...
copy_stage() {
  local from=$1 program=$2 tool
  shift 2
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "missing $tool"; exit 1; }
  done
  [ -x "$from/$program" ] || { echo "build $program first ($from)"; exit 1; }
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cp -r "$from"/. "$work"/
  cd "$work"
  # A runtime folder of its own: the session and accessibility buses put their sockets there, and
  # another test may run beside this one.
  export XDG_RUNTIME_DIR=$work/run
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
}

# Runs a python driver that acts through the accessibility bus, inside a session bus of its own and
# on an X server of its own, from the staged copy; on a failure the program's output follows.
#   run_a11y_driver <bound in seconds, scaled> <screen WxHxD> <driver> <argument>...
run_a11y_driver() {
  local bound=$1 screen=$2 status=0
  shift 2
  /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "missing python3-pyatspi"; exit 1; }
  NO_AT_BRIDGE=0 timeout "$(scaled "$bound")" dbus-run-session -- "$kv_support/xvfb_run.sh" -s "-screen 0 $screen" \
    /usr/bin/python3 "$@" || status=$?
  [ $status = 0 ] || { echo "--- program output"; cat app.log 2>/dev/null; }
  return $status
}
