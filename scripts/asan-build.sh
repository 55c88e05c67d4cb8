# Sourced by scripts/sanitize.sh and scripts/fuzz.sh: one build folder (build-asan) with
# AddressSanitizer and UndefinedBehaviorSanitizer that serves both. With clang every object also
# carries libFuzzer's coverage hooks and the fuzz targets link with libFuzzer, so the sanitizer
# suite and the fuzzing share a single compile; the suite replays each target's seeds through
# libFuzzer. Without clang the suite builds with gcc and the fuzz targets replay their seeds
# through their own small main.
#   KELVARA_ASAN_BUILD_DIR  build folder (build-asan)
#   KELVARA_JOBS            parallel compile jobs (nproc)

ASAN_BUILD=${KELVARA_ASAN_BUILD_DIR:-build-asan}
JOBS=${KELVARA_JOBS:-$(nproc)}
# The sanitizer suite's reports (scripts/sanitize.sh); the build gives each test a folder of its
# own under test/, named after it.
case $ASAN_BUILD in
  /*) ASAN_REPORTS=$ASAN_BUILD/sanitizer-reports ;;
  *) ASAN_REPORTS=$PWD/$ASAN_BUILD/sanitizer-reports ;;
esac

# A clang and clang++ of one version: Debian installs them with the version in their names.
asan_find_clang() {
  CLANG_CC= CLANG_CXX=
  local v
  for v in "" -16 -15 -14; do
    if command -v "clang$v" >/dev/null && command -v "clang++$v" >/dev/null; then
      CLANG_CC=$(command -v "clang$v")
      CLANG_CXX=$(command -v "clang++$v")
      return 0
    fi
  done
  return 1
}

# Configures the build folder; ASAN_FUZZ is ON when it links the fuzz targets with libFuzzer.
asan_configure() {
  local san="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
  local compilers=() fuzz=OFF flags=$san
  if asan_find_clang; then
    compilers=(-DCMAKE_C_COMPILER="$CLANG_CC" -DCMAKE_CXX_COMPILER="$CLANG_CXX")
    fuzz=ON
    flags="$san -fsanitize=fuzzer-no-link"
  fi
  # A folder configured with the other compiler cannot be switched over: start it afresh.
  if [ -f "$ASAN_BUILD/CMakeCache.txt" ] &&
     ! grep -q "^KELVARA_FUZZ:BOOL=$fuzz$" "$ASAN_BUILD/CMakeCache.txt"; then
    rm -rf "$ASAN_BUILD"
  fi
  # -O0 with line tables only: the reports name the lines, and it compiles a third quicker than
  # -O1, which matters more for the CI time than the speed of the suite (most of it waits on Qt
  # and its peers) or of the bounded fuzzing.
  cmake -S . -B "$ASAN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELVARA_BENCH=OFF -DKELVARA_FUZZ=$fuzz \
    "${compilers[@]}" \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_C_FLAGS_DEBUG="-O0 -g1" -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" \
    -DCMAKE_EXE_LINKER_FLAGS="$san" -DCMAKE_SHARED_LINKER_FLAGS="$san" \
    -DKELVARA_TEST_REPORTS="$ASAN_REPORTS/test" >/dev/null
  ASAN_FUZZ=$fuzz
}
