#!/bin/bash
# Runs a test program whole once more as the unprivileged user "nobody", for
# the faults that root passes unseen (a read-only file or folder); its cases
# that need root skip themselves. The program and the fixture ROM images are
# put into a folder of the run's own that nobody may reach, wherever the
# build lies, and the program finds the ROM images there
# (QJ_TEST_FIXTURE_ROMS); the folder is removed at the end. It is named as a
# test program's folders are, so that the next start of a test program
# removes it should this run be killed.
# Skips (exit 77) where the tests run unprivileged already, and where nobody
# can reach no folder here, saying why.
# Usage: run_unprivileged.sh PROGRAM FIXTURE_ROMS
set -u
program=$1
roms=$2
source "$(dirname "$0")/for_another_user.sh"
if [ "$(id -u)" != 0 ]; then
    echo "SKIP: the tests ran unprivileged already"
    exit 77
fi
read -r stat </proc/$$/stat
stat=${stat##*) }
set -- $stat
folder=$(folder_for_unprivileged "qj47r-test-run-$$-${20}-XXXXXX") || {
    echo "SKIP: no folder the unprivileged user may reach"
    exit 77
}
child=
trap '[ -n "$child" ] && kill -TERM "$child" 2>/dev/null; wait; rm -rf "$folder"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
place_for_unprivileged "$program" "$folder" "$roms" || {
    echo "FAIL: cannot place $program and the ROM images of $roms in $folder"
    exit 1
}
mkdir -m 1777 "$folder/tmp"
cd "$folder/tmp" || exit 1
as_unprivileged --pdeathsig TERM env TMPDIR="$folder/tmp" QJ_TEST_FIXTURE_ROMS="$folder/roms" \
    "$folder/$(basename "$program")" &
child=$!
wait "$child"
status=$?
child=
exit "$status"
