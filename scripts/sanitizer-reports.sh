#!/usr/bin/env bash
# The sanitizer stage's reports, read and judged. Sourced by scripts/sanitize.sh; run on its own it
#   kind FILE...     prints each report file's kind and name: "finding" or "breakdown"
#   show FOLDER      prints every report under a reports folder, each named, and fails if one is
#                    a finding or a breakdown that came back (.ci/run, for a sanitizer stage that
#                    its time limit cut short)
# A reports folder (build-asan/sanitizer-reports) holds a file for each process that reported,
# report.<program>.<process> (log_exe_name=1 puts the program in the name), in
#   test/<test>/        each test's, and those of the programs it starts (the sanitizer build names
#                       the folder after the test: tests/support/report_names.cmake)
#   first-try/<test>/   the breakdowns of a test that then ran again
#   listing/            GoogleTest listing the programs' cases (listing-first-try/: ran again)
#   outside/            any other process's
#
# A breakdown is LeakSanitizer's own stop-the-world tracer failing at the process's exit, so that
# the leak check never ran: the file holds its fatal error and nothing else but the tracer's signal
# and the two hints. It is no finding, and the test that met it runs once more; any other text is
# a finding and fails the stage at once.

# The lines of a breakdown; "==<program>==<process>==" with log_exe_name=1, "==<process>==" without.
REPORT_PREFIX='==([^ =]+==)?[0-9]+=='
REPORT_BREAKDOWN_LINE="^(Tracer caught signal [0-9]+: addr=0x[0-9a-f]+ pc=0x[0-9a-f]+ sp=0x[0-9a-f]+|\
${REPORT_PREFIX}LeakSanitizer has encountered a fatal error\\.|\
${REPORT_PREFIX}HINT: For debugging, try setting environment variable LSAN_OPTIONS=verbosity=1:log_threads=1|\
${REPORT_PREFIX}HINT: LeakSanitizer does not work under ptrace \\(strace, gdb, etc\\)|)\$"

report_kind() {
  if grep -q 'LeakSanitizer has encountered a fatal error\.$' "$1" && ! grep -qvE "$REPORT_BREAKDOWN_LINE" "$1"; then
    echo breakdown
  else
    echo finding
  fi
}

# The test's name from its folder's (characters outside A-Z a-z 0-9 . _ + - are written %XX).
report_test_name() {
  local folder=${1//\\/\\\\}
  printf '%b' "${folder//%/\\x}"
}

# Who made a report, from where it lies in the reports folder.
report_origin() {
  local reports=$1 file=$2
  local rel=${file#"$reports"/} base=${file##*/}
  local pid=${base##*.} program=${base#report.}
  program=${program%.*}
  local who
  case $rel in
    test/*/*)
      local folder
      folder=$(basename "$(dirname "$rel")")
      who="test $(report_test_name "$folder")"
      [ -d "$reports/first-try/$folder" ] && who+=", second round"
      ;;
    first-try/*/*) who="test $(report_test_name "$(basename "$(dirname "$rel")")"), first round" ;;
    listing/*) who="GoogleTest listing the cases of $program" ;;
    listing-first-try/*) who="GoogleTest listing the cases of $program, first round" ;;
    *) who="no test (outside the suite's tests)" ;;
  esac
  echo "$who, program $program, process $pid"
}

# Prints one report under its origin and kind.
report_print() {
  local reports=$1 file=$2 kind
  kind=$(report_kind "$file")
  if [ "$kind" = breakdown ]; then
    echo "=== $(report_origin "$reports" "$file"): LeakSanitizer's tracer broke down at exit (no finding)"
  else
    echo "=== $(report_origin "$reports" "$file")"
  fi
  cat "$file"
}

# Its arguments, joined with "; ".
joined() {
  local IFS=$'\x1f'
  local all="$*"
  echo "${all//$'\x1f'/; }"
}

# The report files under a folder, in a stable order.
report_files() {
  [ -d "$1" ] || return 0
  find "$1" -type f | LC_ALL=C sort
}

# Prints every report under the reports folder; fails if one is a finding. REPORT_FINDINGS names
# where each finding came from, once each.
reports_show() {
  local reports=$1 file who
  REPORT_FINDINGS=()
  while IFS= read -r file; do
    report_print "$reports" "$file"
    if [ "$(report_kind "$file")" = finding ]; then
      who=$(report_origin "$reports" "$file")
      who=${who%, program *}
      [[ " ${REPORT_FINDINGS[*]/%/;} " == *" $who; "* ]] || REPORT_FINDINGS+=("$who")
    fi
  done < <(report_files "$reports")
  [ ${#REPORT_FINDINGS[@]} = 0 ]
}

# Runs a command with every sanitizer report of it going to <folder>/report.<program>.<process>
# (a test's own folder, which CTest appends for each test, comes after and wins).
with_reports_in() {
  local folder=$1
  shift
  ASAN_OPTIONS="${ASAN_OPTIONS:-}:log_path=$folder/report" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}:log_path=$folder/report" "$@"
}

# Whether every report under a folder is a breakdown (and there is one).
reports_only_breakdowns() {
  local file any=1
  while IFS= read -r file; do
    [ "$(report_kind "$file")" = breakdown ] || return 1
    any=0
  done < <(report_files "$1")
  return "$any"
}

# The folders (test names as written in them) under test/ that hold only breakdowns.
tests_only_broken_down() {
  local folder
  for folder in "$1"/test/*/; do
    [ -d "$folder" ] || continue
    folder=${folder%/}
    if reports_only_breakdowns "$folder"; then basename "$folder"; fi
  done
}

# GoogleTest lists each program's cases when CTest first reads the tests, and a listing that fails
# stops CTest from running any: it is done in a pass of its own, once more after a breakdown.
sanitizer_listing() {
  local reports=$1 status=0
  shift
  local listing=$reports/listing log=$reports/../sanitizer-listing.log
  with_reports_in "$listing" "${SANITIZER_CTEST[@]}" -N "$@" >"$log" 2>&1 || status=$?
  if reports_only_breakdowns "$listing"; then
    mv "$listing" "$reports/listing-first-try"
    status=0
    with_reports_in "$listing" "${SANITIZER_CTEST[@]}" -N "$@" >"$log" 2>&1 || status=$?
  fi
  [ "$status" = 0 ] && [ -z "$(report_files "$listing")" ] && return 0
  cat "$log"
  reports_show "$reports" || true
  echo "sanitize: failed: GoogleTest could not list the cases of every program (see above)" >&2
  return 1
}

# sanitizer_suite REPORTS CTEST_ARGUMENT...: the suite under the sanitizers, judged by its reports.
# SANITIZER_CTEST (an array) is the ctest command with the options of every run; the arguments
# choose the tests. A test whose reports are all breakdowns runs once more, its first reports kept
# in first-try/. The stage fails on a failed test, on any finding, or when a breakdown comes back;
# every report is printed under the test's name.
sanitizer_suite() {
  local reports=$1
  shift
  rm -rf "$reports"
  mkdir -p "$reports"
  sanitizer_listing "$reports" "$@" || return 1

  local status=0 failed=()
  with_reports_in "$reports/outside" "${SANITIZER_CTEST[@]}" "$@" || status=$?
  [ "$status" = 0 ] || failed+=("a test failed")

  local folder name pattern='' names=() again=() back=() gone=()
  mapfile -t again < <(tests_only_broken_down "$reports")
  if [ ${#again[@]} -gt 0 ]; then
    mkdir -p "$reports/first-try"
    for folder in "${again[@]}"; do
      mv "$reports/test/$folder" "$reports/first-try/$folder"
      name=$(report_test_name "$folder")
      names+=("$name")
      pattern+="${pattern:+|}$(printf '%s' "$name" | sed 's/[][\\.*^$+?(){}|]/\\&/g')"
    done
    echo "sanitize: LeakSanitizer's tracer broke down at exit, with nothing else reported, in: $(joined "${names[@]}"); running again"
    status=0
    with_reports_in "$reports/outside" "${SANITIZER_CTEST[@]}" -R "^($pattern)\$" || status=$?
    [ "$status" = 0 ] || failed+=("a test run again failed")
    for folder in "${again[@]}"; do
      [ -n "$(report_files "$reports/test/$folder")" ] || gone+=("$(report_test_name "$folder")")
    done
  fi
  # A breakdown alone now is one that came back.
  while IFS= read -r folder; do back+=("$(report_test_name "$folder")"); done < <(tests_only_broken_down "$reports")

  reports_show "$reports" || failed+=("sanitizer reports from $(joined "${REPORT_FINDINGS[@]}")")
  [ ${#back[@]} = 0 ] || failed+=("the tracer broke down again in $(joined "${back[@]}")")
  if [ -n "$(find "$reports/outside" -type f 2>/dev/null)" ] && reports_only_breakdowns "$reports/outside"; then
    failed+=("a tracer breakdown outside any test")
  fi
  [ ${#gone[@]} = 0 ] || echo "sanitize: no finding: the tracer's breakdown was gone when run again in $(joined "${gone[@]}")"
  if [ ${#failed[@]} -gt 0 ]; then
    echo "sanitize: failed: $(joined "${failed[@]}")" >&2
    return 1
  fi
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  case ${1:-} in
    kind)
      shift
      for f in "$@"; do echo "$(report_kind "$f") $f"; done
      ;;
    show)
      status=0
      reports_show "$2" || status=1
      # A test cut short while it ran again: a breakdown that came back still counts.
      for first in "$2"/first-try/*/; do
        [ -d "$first" ] || continue
        if reports_only_breakdowns "$2/test/$(basename "$first")"; then
          echo "the tracer broke down again in $(report_test_name "$(basename "$first")")"
          status=1
        fi
      done
      exit "$status"
      ;;
    *)
      echo "usage: $0 kind FILE... | show FOLDER" >&2
      exit 2
      ;;
  esac
fi
