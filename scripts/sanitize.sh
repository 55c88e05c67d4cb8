#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in its own build folder
# (build-asan) and runs the whole suite there. Any report fails the run, also one from a program
# that a test starts: reports go to files in the build folder, which must stay empty. Leaks are
# checked everywhere; scripts/lsan.supp names the libraries whose own lasting allocations are not
# reported.
#   KELVARA_ASAN_BUILD_DIR  build folder (build-asan)
#   KELVARA_JOBS            parallel compile and test jobs (nproc)
# Arguments go to ctest, e.g. "scripts/sanitize.sh -R BusTest" runs part of the suite.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${KELVARA_ASAN_BUILD_DIR:-build-asan}
JOBS=${KELVARA_JOBS:-$(nproc)}

SAN="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
# -O0 -g1: line numbers in the reports; a third less to compile than -O1, which matters more
# for the CI time than the speed of the suite, most of which waits on Qt and its peers.
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELVARA_BENCH=OFF \
  -DCMAKE_C_FLAGS="$SAN" -DCMAKE_CXX_FLAGS="$SAN" \
  -DCMAKE_C_FLAGS_DEBUG="-O0 -g1" -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" \
  -DCMAKE_EXE_LINKER_FLAGS="$SAN" -DCMAKE_SHARED_LINKER_FLAGS="$SAN" >/dev/null
start=$(date +%s)
cmake --build "$BUILD" -j "$JOBS"
echo "sanitizer build: $(( $(date +%s) - start )) s"

REPORTS=$ROOT/$BUILD/sanitizer-reports
rm -rf "$REPORTS"
mkdir -p "$REPORTS"
export ASAN_OPTIONS="log_path=$REPORTS/asan:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:abort_on_error=0"
export UBSAN_OPTIONS="log_path=$REPORTS/ubsan:print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen

start=$(date +%s)
status=0
ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" --timeout 600 "$@" || status=$?
echo "sanitizer suite: $(( $(date +%s) - start )) s"

shopt -s nullglob
reports=("$REPORTS"/*)
if [ ${#reports[@]} -gt 0 ]; then
  for r in "${reports[@]}"; do
    echo "=== $(basename "$r")"
    cat "$r"
  done
  echo "sanitize: ${#reports[@]} sanitizer report(s)" >&2
  exit 1
fi
exit "$status"
