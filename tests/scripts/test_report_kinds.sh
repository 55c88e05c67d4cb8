#!/usr/bin/env bash
# scripts/sanitizer-reports.sh over sample reports (reports/): only LeakSanitizer's tracer breaking
# down, alone, is a breakdown; a leak, an address or undefined-behaviour error, or a breakdown with
# anything else in the file is a finding. And a report's place names its test and program.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/sanitizer-reports.sh"
failures=0
expect() {
  if [ "$2" != "$3" ]; then
    echo "FAIL $1: got '$2', want '$3'"
    failures=$(( failures + 1 ))
  fi
}

while read -r sample kind; do
  expect "$sample" "$(report_kind "$here/reports/$sample")" "$kind"
done <<'TABLE'
breakdown.txt                 breakdown
breakdown-unnamed.txt         breakdown
leak.txt                      finding
address.txt                   finding
undefined.txt                 finding
breakdown-and-leak.txt        finding
undefined-then-breakdown.txt  finding
hints-only.txt                finding
TABLE

# The command line does the same, one line a file.
expect "kind command" "$("$here/../../scripts/sanitizer-reports.sh" kind "$here/reports/breakdown.txt" "$here/reports/leak.txt" | awk '{print $1}' | xargs)" "breakdown finding"

r=/reports
while IFS='|' read -r place origin; do
  expect "$place" "$(report_origin "$r" "$r/$place")" "$origin"
done <<'TABLE'
test/Mail.SendsInOrder/report.test_mail.812|test Mail.SendsInOrder, program test_mail, process 812
test/Codes%2FQr.Encodes%2F3/report.KelvaraPlus.77|test Codes/Qr.Encodes/3, program KelvaraPlus, process 77
test/Odd%25%20Name%3A/report.kelvara-initdb.5|test Odd% Name:, program kelvara-initdb, process 5
first-try/Mail.SendsInOrder/report.test_mail.811|test Mail.SendsInOrder, first round, program test_mail, process 811
listing/report.test_people.42|GoogleTest listing the cases of test_people, program test_people, process 42
outside/report.setup.9|no test (outside the suite's tests), program setup, process 9
TABLE

# "show", for a stage cut short: a finding, or a breakdown that came back when run again, fails
# it; a breakdown that had no second run is printed and fails nothing.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
place() {  # sample, place under the reports folder
  mkdir -p "$(dirname "$work/$2")"
  cp "$here/reports/$1" "$work/$2"
}
show_status() {
  local status=0
  "$here/../../scripts/sanitizer-reports.sh" show "$work" >"$work.out" 2>&1 || status=$?
  echo "$status"
}
place breakdown.txt test/Mail.Sends/report.test_mail.10
expect "show: a breakdown with no second run" "$(show_status)" 0
grep -qF "=== test Mail.Sends, program test_mail, process 10: LeakSanitizer's tracer broke down" "$work.out" ||
  expect "show names the breakdown" "$(cat "$work.out")" "=== test Mail.Sends, program test_mail, ..."
place breakdown.txt first-try/Codes%2FQr/report.test_qr.11
expect "show: a breakdown gone when run again" "$(show_status)" 0
place breakdown.txt test/Codes%2FQr/report.test_qr.12
expect "show: a breakdown that came back" "$(show_status)" 1
grep -qF "the tracer broke down again in Codes/Qr" "$work.out" ||
  expect "show names the test broken down again" "$(cat "$work.out")" "... the tracer broke down again in Codes/Qr"
rm -r "$work/test/Codes%2FQr"
place leak.txt test/Station.Reads/report.KelvaraPlus.13
expect "show: a leak" "$(show_status)" 1
rm -f "$work.out"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
