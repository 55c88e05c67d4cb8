#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, in a scratch home of their own
# (scripts/test-home.sh). Arguments go to ctest, e.g. "./test.sh -R ProgramTest" runs part of the suite.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/deps.sh
BUILD=${KELVARA_BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j "$(nproc)"
# The tests run in a scratch home of their own, never the one of who runs them.
. scripts/test-home.sh
test_home_enter
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)" --timeout 300 "$@"
