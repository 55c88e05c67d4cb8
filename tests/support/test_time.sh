# Sourced by the end-to-end scripts: bounds on waits for something that takes its time, scaled by
# KELVARA_TEST_TIME_SCALE (1 unless set; scripts/sanitize.sh raises it), as tests/support/TestTime.h
# does for the C++ tests.
#   scaled <seconds>            the bound for this run, in whole seconds (at least 1)
#   wait_until <seconds> cmd…   runs cmd every 0.1 s until it succeeds; fails after the bound
#   pause <seconds>             sleeps for the scaled time
scaled() {
  awk -v s="$1" -v k="${KELVARA_TEST_TIME_SCALE:-1}" 'BEGIN { if (k + 0 < 1) k = 1; v = s * k; printf "%d\n", (v < 1 ? 1 : v + 0.5) }'
}
wait_until() {
  local until=$(( $(date +%s) + $(scaled "$1") ))
  shift
  until "$@"; do
    [ "$(date +%s)" -lt "$until" ] || return 1
    sleep 0.1
  done
}
# A pause for what has no event to wait for (a menu or a screen settling after a key), scaled the
# same way; prefer wait_until where something can be seen.
pause() {
  sleep "$(awk -v s="$1" -v k="${KELVARA_TEST_TIME_SCALE:-1}" 'BEGIN { if (k + 0 < 1) k = 1; printf "%.2f\n", s * k }')"
}

# The folder of these helpers, for the scripts that run them after changing folder.
kv_support=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
