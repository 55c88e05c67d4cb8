#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz/ with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan (scripts/asan-build.sh: the folder scripts/sanitize.sh
# builds, so after it nothing is compiled again) and runs each for a bounded time, as many at
# once as there are processors. A crash, a sanitizer report or a failed property fails the run;
# the input that caused it is left in build-asan/fuzz-artifacts/.
#   FUZZ_SECONDS        seconds per target (60)
#   FUZZ_STAGE_SECONDS  wall-clock budget for all targets together (300): on a machine with
#                       few processors each target gets less, budget x processors / targets
#   FUZZ_TARGETS        the targets to run, by name (all), e.g. "cp932 qr"
#   KELVARA_ASAN_BUILD_DIR  build folder (build-asan); KELVARA_JOBS  parallel jobs (nproc)
# New inputs the fuzzer finds go to build-asan/fuzz-corpus/<name>/, never into the seeds.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
. scripts/asan-build.sh
SECONDS_EACH=${FUZZ_SECONDS:-60}
STAGE=${FUZZ_STAGE_SECONDS:-300}

if ! asan_find_clang; then
  echo "fuzz: clang is not installed (bash scripts/deps.sh installs it)" >&2
  exit 1
fi
asan_configure
start=$(date +%s)
cmake --build "$ASAN_BUILD" -j "$JOBS" --target fuzz_targets
echo "fuzz build: $(( $(date +%s) - start )) s"
BUILD=$ASAN_BUILD

targets=(${FUZZ_TARGETS:-$(cd tests/fuzz && ls fuzz_*.cpp | sed 's/^fuzz_//; s/\.cpp$//')})
rounds=$(( (${#targets[@]} + JOBS - 1) / JOBS ))
each=$SECONDS_EACH
if [ $(( rounds * each )) -gt "$STAGE" ]; then each=$(( STAGE / rounds )); fi
[ "$each" -ge 5 ] || each=5
echo "fuzz: ${#targets[@]} targets, $JOBS at a time, $each s each"

OUT=$ROOT/$BUILD/fuzz-logs
ART=$ROOT/$BUILD/fuzz-artifacts
mkdir -p "$OUT" "$ART"
# intercept_tls_get_addr=0: as in scripts/sanitize.sh, which says why.
export ASAN_OPTIONS="intercept_tls_get_addr=0:detect_stack_use_after_return=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1"
export QT_QPA_PLATFORM=offscreen
# Several targets write small files on every input; in memory that costs no disk flushes.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
# The targets, like the tests, run in a scratch home (scripts/test-home.sh).
. scripts/test-home.sh
test_home_enter

run_target() {
  local name=$1
  local work=$ROOT/$BUILD/fuzz-corpus/$name
  mkdir -p "$work"
  local leaks=1
  # The DDE macro runs on the barcode maker's window: a target that starts Qt's user interface
  # runs without leak detection, as the sanitizer suite does.
  [ "$name" = ddemacro ] && leaks=0
  local rc=0
  ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=$leaks" \
  "$ROOT/$BUILD/tests/fuzz/fuzz_$name" -max_total_time="$each" -timeout=30 -rss_limit_mb=2560 \
    -detect_leaks=$leaks -print_final_stats=1 -artifact_prefix="$ART/$name-" \
    "$work" "$ROOT/tests/fuzz/corpus/$name" >"$OUT/$name.log" 2>&1 || rc=$?
  echo "$rc" >"$OUT/$name.rc"
}

start=$(date +%s)
rm -f "$OUT"/*.rc
for name in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do wait -n || true; done
  run_target "$name" &
done
wait
failed=()
for name in "${targets[@]}"; do
  if [ "$(cat "$OUT/$name.rc" 2>/dev/null)" = 0 ]; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$OUT/$name.log" | grep -o '[0-9]*$' || echo "?")
    echo "fuzz $name: ok, $runs runs"
  else
    failed+=("$name")
    echo "fuzz $name: FAILED"
    tail -n 60 "$OUT/$name.log"
  fi
done
echo "fuzz stage: $(( $(date +%s) - start )) s"
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]} (inputs in $ART; replay one with $BUILD/tests/fuzz/fuzz_<name> <file>)" >&2
  exit 1
fi
