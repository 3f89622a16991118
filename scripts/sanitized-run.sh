#!/usr/bin/env bash
# Runs a command of the sanitized tree (OVREL_SANITIZE=ON, build/asan) so that
# every report counts: each process the command starts, the headless drivers
# the tests spawn included, writes its AddressSanitizer, LeakSanitizer or
# UndefinedBehaviorSanitizer report to a file, and any such file fails the run
# even where a test ignores a child's exit status.
#   scripts/sanitized-run.sh build/asan/ovrel_unit_tests --gtest_filter=...
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT

export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:check_initialization_order=1:strict_init_order=1:log_path=$reports/report"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/tests/sanitizers/ubsan.supp:log_path=$reports/report"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"

"$@"
status=$?
shopt -s nullglob
found=("$reports"/report.*)
if [ ${#found[@]} -ne 0 ]; then
  echo "sanitizer reports from ${#found[@]} process(es):"
  cat "${found[@]}"
  status=1
fi
exit $status
