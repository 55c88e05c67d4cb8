#!/usr/bin/env bash
# The tests never see the home of the person who runs them. Sourced by test.sh, scripts/sanitize.sh
# and scripts/fuzz.sh right before their tests run (after the build, so a compiler cache configured
# in that home still serves); run on its own it runs one command the same way, e.g.
#   scripts/test-home.sh ctest --test-dir build -R ProgramTest
# test_home_enter makes a scratch folder for the run (removed when the script exits) and points
#   HOME            <scratch>/home
#   XDG_CONFIG_HOME <scratch>/home/.config        XDG_DATA_HOME  <scratch>/home/.local/share
#   XDG_CACHE_HOME  <scratch>/home/.cache         XDG_STATE_HOME <scratch>/home/.local/state
#   XDG_RUNTIME_DIR <scratch>/runtime (0700)
#   ODBCINI         <scratch>/home/.odbc.ini: unixODBC takes the user file from the password
#                   database, not from HOME, unless this names it
# there, and unsets DBUS_SESSION_BUS_ADDRESS, DISPLAY, WAYLAND_DISPLAY and XAUTHORITY: a test that
# needs a bus or a display starts its own. Tests that need a home of their own (the installer's
# sandbox, ODBC, file dialogs) still make one inside their own temporary folders.
# KELVARA_TEST_TIME_SCALE (1 unless set) multiplies the bounds the tests wait within
# (tests/support/TestTime.h, tests/support/test_time.sh); scripts/sanitize.sh raises it.

test_home_enter() {
  TEST_HOME_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/kelvara-test-home.XXXXXX")
  # shellcheck disable=SC2064  # the folder's name is fixed now
  trap "rm -rf '$TEST_HOME_ROOT'" EXIT
  local h=$TEST_HOME_ROOT/home
  mkdir -p "$h/.config" "$h/.local/share" "$h/.local/state" "$h/.cache"
  mkdir -m 0700 "$TEST_HOME_ROOT/runtime"
  export HOME=$h
  export XDG_CONFIG_HOME=$h/.config XDG_DATA_HOME=$h/.local/share XDG_STATE_HOME=$h/.local/state
  export XDG_CACHE_HOME=$h/.cache XDG_RUNTIME_DIR=$TEST_HOME_ROOT/runtime
  export ODBCINI=$h/.odbc.ini
  unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY XAUTHORITY
  export KELVARA_TEST_TIME_SCALE=${KELVARA_TEST_TIME_SCALE:-1}
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  [ $# -gt 0 ] || { echo "usage: $0 command [argument...]" >&2; exit 2; }
  test_home_enter
  status=0
  "$@" || status=$?
  exit "$status"
fi
