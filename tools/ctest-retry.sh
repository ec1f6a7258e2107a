#!/usr/bin/env bash
# Runs ctest in a build folder; the tests that fail are run once more, and
# those that pass only then are appended by name to a list file, so that the
# caller can show them at the end of its output (a flaky test is seen, not
# hidden). Under a heavily loaded machine the emulation layer very rarely
# crashes a test process after its results are written: the second run is
# for that.
#   tools/ctest-retry.sh <build-dir> <retried-list-file> [ctest args...]
# Exit code: ctest's for the second run, 0 when everything passed.
set -uo pipefail
build="$1"
list="$2"
shift 2
cd "$build" || exit 2
failed_log="Testing/Temporary/LastTestsFailed.log"
rm -f "$failed_log"
ctest --output-on-failure -j"$(nproc)" "$@" && exit 0
if [ ! -s "$failed_log" ]; then
  exit 1   # ctest itself failed (no test list to retry)
fi
first="$(sed 's/^[0-9]*://' "$failed_log" | sort)"
echo "== running the failed tests again ($(echo "$first" | wc -l))"
status=0
ctest --output-on-failure --rerun-failed "$@" || status=$?
again=""
[ "$status" -ne 0 ] && [ -s "$failed_log" ] && again="$(sed 's/^[0-9]*://' "$failed_log" | sort)"
comm -23 <(echo "$first") <(echo "$again" | sed '/^$/d') | sed "s|^|$(basename "$build"): |" >> "$list"
exit "$status"
