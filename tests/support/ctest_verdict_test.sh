#!/usr/bin/env bash
# CTest's verdict on a test program's cases, on the probe test program
# (probe_program.cpp) whose cases qj_discover_tests gave to CTest, run by a
# CTest of its own: a case that passes passes, one that skips is skipped, and
# one that skipped and then failed at the program's exit (a block it leaked,
# which the leak checker finds) failed, not skipped.
#
#   ctest_verdict_test.sh SKIP_BY_STATUS PROBE_CASES LEAK_CHECKED
set -uo pipefail
skip_by_status=${1:?usage: $0 SKIP_BY_STATUS PROBE_CASES LEAK_CHECKED}
cases=${2:?usage: $0 SKIP_BY_STATUS PROBE_CASES LEAK_CHECKED}
leak_checked=${3:?usage: $0 SKIP_BY_STATUS PROBE_CASES LEAK_CHECKED}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'include("%s")\ninclude("%s")\n' "$skip_by_status" "$cases" >"$work/CTestTestfile.cmake"

failures=0
# expect MODE [CASE VERDICT]... -- [LINE]: with QJ_PROBE=MODE, CTest tells
# each CASE as VERDICT (Passed, Skipped or Failed), and its output holds LINE.
expect() {
    local mode=$1 output before=$failures
    shift
    output=$(cd "$work" && QJ_PROBE=$mode ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=1" \
        ctest --output-on-failure 2>&1)
    while [ "$1" != -- ]; do
        grep -qE "Test +#[0-9]+: Probe\.$1 \.+ *(\*\*\*)?$2 " <<<"$output" || {
            echo "FAIL: with QJ_PROBE=$mode, Probe.$1 is not told as $2"
            failures=$((failures + 1))
        }
        shift 2
    done
    if [ -n "${2:-}" ] && ! grep -qF -- "$2" <<<"$output"; then
        echo "FAIL: with QJ_PROBE=$mode, no line \"$2\""
        failures=$((failures + 1))
    fi
    [ $failures -eq "$before" ] || printf '%s\n' "CTest's report was:" "$output"
}

expect "" PassesUnlessAskedOtherwise Passed WaitsForTheEndWhenAsked Skipped --
if [ "$leak_checked" = 1 ]; then
    expect leak PassesUnlessAskedOtherwise Failed WaitsForTheEndWhenAsked Skipped -- \
        "LeakSanitizer: detected memory leaks"
else
    echo "This build has no leak checker: a leak at the exit is not judged."
fi
[ $failures -eq 0 ] && echo "CTest told passed, skipped and failed cases apart by their exit status."
exit $((failures > 0))
