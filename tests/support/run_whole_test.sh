#!/usr/bin/env bash
# tests/run_whole.sh's report, on the probe test program (probe_program.cpp)
# run as three programs: one passes with a case skipped, one skips every case,
# one fails. Each is listed as it went, the skipped one with the reasons its
# cases gave, and the summary counts them; only the failure fails the run.
#
#   run_whole_test.sh RUN_WHOLE PROBE
set -uo pipefail
run_whole=${1:?usage: $0 RUN_WHOLE PROBE}
probe=${2:?usage: $0 RUN_WHOLE PROBE}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for program in probe_passes: probe_skips:skip probe_fails:fail; do
    printf '#!/bin/sh\nQJ_PROBE=%s exec %s "$@"\n' "${program#*:}" "$probe" >"$work/${program%%:*}"
    chmod +x "$work/${program%%:*}"
done

failures=0
# expect STATUS PROGRAM... -- LINE...: the run of these programs ends with
# STATUS and prints each LINE whole.
expect() {
    local status=$1 programs=() output actual before=$failures
    shift
    while [ "$1" != -- ]; do programs+=("$work/$1"); shift; done
    shift
    output=$(QJ_WHOLE_TIMEOUT=60 bash "$run_whole" "$work" "${programs[@]}" 2>&1)
    actual=$?
    [ "$actual" -eq "$status" ] || { echo "FAIL: status $actual, not $status"; failures=$((failures + 1)); }
    for line in "$@"; do
        grep -qxF -- "$line" <<<"$output" || { echo "FAIL: no line \"$line\""; failures=$((failures + 1)); }
    done
    [ $failures -eq "$before" ] || printf '%s\n' "The report was:" "$output"
}

expect 0 probe_passes probe_skips -- \
    "passed  probe_passes (1 of 2 cases skipped)" \
    "skipped probe_skips" \
    "    probe_skips: asked to skip" \
    "    probe_skips: waits only when asked" \
    "Of 2 test programs: 1 passed, 1 skipped, 0 failed." \
    "No test program failed run whole, and HOME is as it was."
expect 1 probe_skips probe_fails probe_passes -- \
    "FAILED  probe_fails (status 1)" \
    "skipped probe_skips" \
    "Of 3 test programs: 1 passed, 1 skipped, 1 failed."
[ $failures -eq 0 ] && echo "run_whole.sh told passed, skipped and failed programs apart."
exit $((failures > 0))
