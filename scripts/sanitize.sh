#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (scripts/asan-build.sh:
# build-asan, shared with scripts/fuzz.sh) and runs the whole suite there. Every report goes to a
# file in build-asan/sanitizer-reports/test/<test>/, named after the program and process that made
# it (also a program that a test starts), and is printed at the end under the test's name. Any
# report fails the run, except LeakSanitizer's own tracer breaking down at a process's exit with
# nothing else reported: that test runs once more, and fails the run only if it reports anything
# then (scripts/sanitizer-reports.sh). Leaks are checked everywhere; scripts/lsan.supp names the
# libraries whose own lasting allocations are not reported.
#   KELVARA_ASAN_BUILD_DIR  build folder (build-asan)
#   KELVARA_JOBS            parallel compile jobs (nproc)
#   KELVARA_TEST_JOBS       parallel tests (twice KELVARA_JOBS: most tests wait on Qt, a server
#                           or a timer rather than compute)
#   KELVARA_TEST_TIME_SCALE how many times longer the tests wait for what they wait for (5)
# Arguments go to ctest, e.g. "scripts/sanitize.sh -R BusTest" runs part of the suite.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
. scripts/asan-build.sh
TEST_JOBS=${KELVARA_TEST_JOBS:-$(( JOBS * 2 ))}

asan_configure
start=$(date +%s)
cmake --build "$ASAN_BUILD" -j "$JOBS"
echo "sanitizer build: $(( $(date +%s) - start )) s ($( [ "$ASAN_FUZZ" = ON ] && echo clang with libFuzzer || echo gcc))"

# log_exe_name puts the program's name in each report file's name. intercept_tls_get_addr=0: up to
# LLVM 16 and GCC 13 the runtime takes a thread's dynamic TLS block (a dlopen'ed library's
# thread-locals) that happens to start 16 bytes into a page for glibc 2.19's layout, and reads the
# allocator's header before it as the block's bounds; scanning those at exit kills LeakSanitizer's
# tracer ("Tracer caught signal 11"). Here that was the barcode maker's main thread, which encodes
# its picture as JPEG for a clipboard manager as it ends (libjpeg, loaded with Qt's plugin, has an
# 8-byte thread-local): about one such exit in 200. Since glibc 2.25 the blocks are heap blocks that
# LeakSanitizer reaches anyway, so the leak check loses nothing.
export ASAN_OPTIONS="log_exe_name=1:intercept_tls_get_addr=0:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:abort_on_error=0"
export UBSAN_OPTIONS="log_exe_name=1:print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen
# A scratch home for the tests; instrumented programs run several times slower, and so may wait longer.
. scripts/test-home.sh
export KELVARA_TEST_TIME_SCALE=${KELVARA_TEST_TIME_SCALE:-5}
test_home_enter

. scripts/sanitizer-reports.sh
start=$(date +%s)
status=0
# Instrumented code runs several times slower, which can push a test that waits on a clock past its
# margin: a failed test gets one more try. Reports from either try stay in the test's folder.
SANITIZER_CTEST=(ctest --test-dir "$ASAN_BUILD" --output-on-failure -j "$TEST_JOBS" --timeout 600 --repeat until-pass:2)
sanitizer_suite "$ASAN_REPORTS" "$@" || status=$?
echo "sanitizer suite: $(( $(date +%s) - start )) s"
exit "$status"
