#!/usr/bin/env bash
# Runs every test program of a build whole, as a developer starts one from a
# shell: all its cases in one process, in a shuffled order, with a home that
# holds a user's files (a settings file, a rescued disc image and the list of
# rescued images), no XDG folder set and a temporary folder of a long path.
# Fails when a program fails or runs longer than its time limit, or when any
# file under the home was created, changed or removed; a program whose every
# case skipped is told as skipped, with its reasons, and fails nothing.
#
#   tests/run_whole.sh BUILD_DIR [PROGRAM...]
#
# Without programs: those listed in BUILD_DIR/test_programs.txt (written by
# the build); those of them also in BUILD_DIR/test_programs_alone.txt (the
# timed ones) run after the others, one at a time and with nothing else.
# QJ_WHOLE_TIMEOUT (seconds, 300) limits each program, and QJ_WHOLE_JOBS (the
# processor count) how many run at once.
set -uo pipefail

build=$(cd "${1:?usage: $0 BUILD_DIR [PROGRAM...]}" && pwd)
shift
alone=()
if [ $# -gt 0 ]; then
    programs=("$@")
else
    mapfile -t programs <"$build/test_programs.txt"
    [ -f "$build/test_programs_alone.txt" ] && mapfile -t alone < <(grep -v '^$' "$build/test_programs_alone.txt")
fi
limit=${QJ_WHOLE_TIMEOUT:-300}
jobs=${QJ_WHOLE_JOBS:-$(nproc)}

work=$(mktemp -d)
chmod 711 "$work" # parts of some tests run as another user, who must reach their folders
trap 'chmod -R u+rwX "$work" 2>/dev/null; rm -rf "$work"' EXIT

# The user's home, as a user of the emulator has it.
home="$work/home"
mkdir -p "$home/.config" "$home/.local/state/qj47r/rescued"
printf '[\\SOFTWARE\\QJ47R Emulator]\nRamExpansion=TRUE\nGraphics1=FALSE\nGraphics2=TRUE\nScanDouble=TRUE\n' \
    >"$home/.config/qj47r.ini"
head -c 4096 /dev/urandom >"$home/.local/state/qj47r/rescued/games-20261101-101010.dsk"
printf '%s\t%s\n' "$home/.local/state/qj47r/rescued/games-20261101-101010.dsk" "$home/discs/games.dsk" \
    >"$home/.local/state/qj47r/rescued/unreported.txt"
mkdir -p "$home/discs"
cp "$home/.local/state/qj47r/rescued/games-20261101-101010.dsk" "$home/discs/games.dsk"

# A world-writable temporary folder whose path is 120 characters long.
tmp="$work/t"
while [ ${#tmp} -lt 120 ]; do tmp="${tmp}x"; done
tmp=${tmp:0:120}
mkdir -p "$tmp"
chmod 1777 "$tmp"

listing() { (cd "$home" && find . -printf '%y %m %p\n' | sort && find . -type f -print0 | sort -z | xargs -0 -r sha256sum); }
listing >"$work/before"

# Its line in the results: "passed", with the count of its cases that skipped
# where any did; "skipped" when every case skipped (GoogleTest still ends
# with status 0), with the reasons its cases gave; or why it failed.
run_one() {
    local program=$1 name log status passed skipped
    name=$(basename "$program")
    log="$work/$name.log"
    env -u XDG_CONFIG_HOME -u XDG_STATE_HOME -u XDG_RUNTIME_DIR -u XDG_CACHE_HOME -u XDG_DATA_HOME \
        -u QJ_TEST_SKIP_STATUS HOME="$home" TMPDIR="$tmp" QT_QPA_PLATFORM=offscreen \
        timeout --kill-after=10 "$limit" "$program" --gtest_shuffle >"$log" 2>&1
    status=$?
    # GoogleTest's summary: "[  PASSED  ] 3 tests." and "[  SKIPPED ] 1 test, listed below:".
    passed=$(sed -n -E 's/^\[  PASSED  \] ([0-9]+) tests?[.,].*/\1/p' "$log" | tail -n 1)
    skipped=$(sed -n -E 's/^\[  SKIPPED \] ([0-9]+) tests?[.,].*/\1/p' "$log" | tail -n 1)
    passed=${passed:-0}
    skipped=${skipped:-0}
    if [ $status -eq 0 ] && [ "$passed" -eq 0 ]; then
        [ "$skipped" -eq 0 ] && echo "skipped $name (no case ran)" || echo "skipped $name"
        # The lines after each "FILE:LINE: Skipped", up to the case's end.
        awk '/: Skipped$/ { reason = 1; next } /^\[  SKIPPED \]/ { reason = 0 } reason && NF && !seen[$0]++' \
            "$log" | sed "s/^/    $name: /"
    elif [ $status -eq 0 ]; then
        [ "$skipped" -eq 0 ] && echo "passed  $name" ||
            echo "passed  $name ($skipped of $((passed + skipped)) cases skipped)"
    else
        [ $status -eq 124 ] && echo "TIMEOUT $name (after ${limit} s)" || echo "FAILED  $name (status $status)"
        tail -n 60 "$log" | sed "s/^/    $name: /"
    fi >"$work/$name.result"
}
export -f run_one
export work home tmp limit

echo "Each test program run whole ($jobs at a time, the timed ones alone, at most $limit s each):"
printf '%s\n' "${programs[@]}" | grep -vxF -f <(printf '%s\n' "${alone[@]}") |
    xargs -r -P "$jobs" -I{} bash -c 'run_one "$@"' _ {}
[ ${#alone[@]} -eq 0 ] || printf '%s\n' "${alone[@]}" | xargs -P 1 -I{} bash -c 'run_one "$@"' _ {}
for program in "${programs[@]}"; do
    name=$(basename "$program")
    cat "$work/$name.result" 2>/dev/null || echo "FAILED  $name (no result: the run itself failed)"
done >"$work/results"
cat "$work/results"
passed=$(grep -c '^passed ' "$work/results")
skipped=$(grep -c '^skipped ' "$work/results")
failed=$(grep -c -E '^(FAILED|TIMEOUT)' "$work/results")
echo "Of ${#programs[@]} test programs: $passed passed, $skipped skipped, $failed failed."

status=0
[ "$failed" -eq 0 ] || status=1
listing >"$work/after"
if ! diff -u "$work/before" "$work/after" >"$work/home.diff"; then
    echo "The test programs changed files under HOME:"
    cat "$work/home.diff"
    status=1
fi
[ $status -eq 0 ] && echo "No test program failed run whole, and HOME is as it was."
exit $status
