#!/usr/bin/env bash
# The sanitizer stage's judgement (sanitizer_suite in scripts/sanitizer-reports.sh) over stand-in
# tests (stage/) that write the reports a sanitizer would: a tracer breakdown gone at the second
# run leaves the stage green; one that comes back, or any other report, fails it, naming the test
# and the program; a finding is never run again. The same for GoogleTest listing a program's cases.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/sanitizer-reports.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -S "$here/stage" -B "$work/build" -DKELVARA_TEST_REPORTS="$work/reports/test" >"$work/cmake.log" 2>&1 ||
  { cat "$work/cmake.log"; exit 1; }
# shellcheck disable=SC2034  # read by sanitizer_suite
SANITIZER_CTEST=(ctest --test-dir "$work/build" --output-on-failure --repeat until-pass:2)
export ASAN_OPTIONS=log_exe_name=1 UBSAN_OPTIONS=log_exe_name=1
failures=0
fail() {
  echo "FAIL $case: $1"
  failures=$(( failures + 1 ))
}

# stage WANTED_STATUS LISTING CTEST_ARGUMENT...: runs the stage; its output is in $out.
stage() {
  local want=$1
  export STAGE_LISTING=$2 STAGE_STATE=$work/state
  shift 2
  rm -rf "$STAGE_STATE"
  mkdir -p "$STAGE_STATE"
  local status=0
  out=$(sanitizer_suite "$work/reports" "$@" 2>&1) || status=$?
  [ "$status" = "$want" ] || fail "status $status, want $want"
}
says() { grep -qF -- "$1" <<<"$out" || fail "does not say: $1"; }
never_says() { ! grep -qF -- "$1" <<<"$out" || fail "says: $1"; }
runs() { [ "$(cat "$STAGE_STATE/$1" 2>/dev/null || echo 0)" = "$2" ] || fail "$1 ran $(cat "$STAGE_STATE/$1" 2>/dev/null || echo 0) times, want $2"; }

case="a breakdown gone at the second run"
stage 0 clean -R '^Stage\.(clean|once)$'
says "=== test Stage.once, first round, program stage_once, process"
says "LeakSanitizer's tracer broke down at exit (no finding)"
says "no finding: the tracer's breakdown was gone when run again in Stage.once"
runs once 3  # the failed try, CTest's second try, the stage's own
runs clean 1

case="a program that a test starts breaks down once"
stage 0 clean -R '^Stage\.child$'
says "=== test Stage.child, first round, program KelvaraPlus, process"
runs child 2

case="a breakdown at every run"
stage 1 clean -R '^Stage\.(clean|always)$'
says "=== test Stage.always, second round, program stage_always, process"
says "the tracer broke down again in Stage.always"

case="a leak in a program that a test starts"
stage 1 clean -R '^Stage\.(once|leak)$'
says "=== test Stage.leak, program KelvaraPlus, process"
says "ERROR: LeakSanitizer: detected memory leaks"
says "sanitizer reports from test Stage.leak"
never_says "Stage.leak, first round"
runs leak 1

case="an address error in a listed case"
stage 1 clean -R '^Stage\.Param'
says "=== test Stage.Param/0, program stage_param, process"
says "heap-buffer-overflow"

case="a listing that breaks down once"
stage 0 once -R '^Stage\.clean$'
says "=== GoogleTest listing the cases of stage_list, first round, program stage_list, process"
runs clean 1

case="a listing that leaks"
stage 1 leak -R '^Stage\.clean$'
says "=== GoogleTest listing the cases of stage_list, program stage_list, process"
says "could not list the cases of every program"
runs clean 0

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed; the last stage's output:"
  echo "$out"
  exit 1
fi
echo "all checks passed"
