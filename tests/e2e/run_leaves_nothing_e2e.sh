#!/bin/bash
# A run of an end-to-end script leaves nothing running, however it ends. A
# small run (this script with the argument "run") starts a helper in
# $helpers, a subshell's loop it never put there, a tmux server (which leaves
# the process tree) with SHELL set to nologin, as for a user whose login shell
# it is, and has the Xvfb of its display; then it ends in each of the ways of
# the table below. Within 10 s of each end no process carries the run's mark,
# none of those processes is left, nor the run's watcher, and the processes of
# this script's own run (which the small run runs inside) are still there.
# The tmux server runs its command in spite of nologin. The two runs that fail
# keep a record each: both are there after them, under names of their own,
# where their failures say.
# Usage: run_leaves_nothing_e2e.sh
# Exits 77 (skipped) when Xvfb, the X tools or tmux are not installed.
set -u
# How each run ends: it fails (twice); SIGTERM, SIGINT or SIGKILL to its
# outermost process; SIGKILL to the script's own process on the display.
ENDINGS=(fail fail_again term_outer int_outer kill_outer kill_inner)
NOLOGIN=/usr/sbin/nologin
[ -x "$NOLOGIN" ] || NOLOGIN=/bin/false

if [ "${1:-}" = run ]; then
    # ---- The small run: run STATE ENDING ----
    E2E_NAME=run_leaves_nothing_run
    source "$(dirname "$0")/e2e_session.sh"
    export SHELL=$NOLOGIN
    sleep 600 &
    helpers="$helpers $!"
    helper=$!
    (while :; do sleep 1; done) &
    loop=$!
    socket=$work/tmux.socket
    run_tmux "$socket" new-session -d "touch '$work/tmux_ran'; exec sleep 600" || fail "tmux did not start"
    tmux_server=$(run_tmux "$socket" display-message -p '#{pid}')
    wait_until 5 test -e "$work/tmux_ran" || fail "tmux ran nothing with $SHELL as the login shell"
    xvfb=$(pgrep -P "$PPID" -x Xvfb)
    [ -n "$xvfb" ] || fail "no Xvfb under xvfb-run"
    echo "$QJ_E2E_RUN $$ $xvfb $tmux_server $helper $loop" >"$2.part" && mv "$2.part" "$2"
    if [[ $3 == fail* ]]; then
        echo "the record of the run that ended $3" >"$work/record.txt"
        keep_on_failure "$work/record.txt" record.txt
        fail "the run fails, as the test has it"
    fi
    sleep 600
    exit 0
fi

E2E_NAME=run_leaves_nothing
E2E_OWN_DISPLAY=1
source "$(dirname "$0")/e2e_session.sh"
require_tools xvfb-run Xvfb xauth xdotool import convert tmux setsid pgrep
sleep 600 &
helpers="$helpers $!"
own_helper=$!

# The small run has ended and left nothing: no process with its mark, none of
# its processes (a zombie counts as ended), no watcher (whose arguments hold
# the mark: the pattern's brackets keep grep's own from matching).
run_gone() {
    local p
    [ -z "$(marked_pids "$mark")" ] || return 1
    for p in $outer $inner $xvfb $tmux_server $helper $loop; do
        [ -z "$(process_start "$p")" ] || return 1
    done
    [ -z "$(grep -lzx "[${mark:0:1}]${mark:1}" /proc/[0-9]*/cmdline 2>/dev/null)" ]
}

mkdir "$work/kept"
for ending in "${ENDINGS[@]}"; do
    state=$work/$ending.state
    # Started as CTest starts a test, with SIGINT not ignored; what its failure keeps goes to a folder of ours.
    QJ_E2E_KEPT_DIR=$work/kept env --default-signal=INT bash "$0" run "$state" "$ending" >"$work/$ending.log" 2>&1 &
    outer=$!
    wait_until 30 test -e "$state" ||
        fail "$ending: the run did not start its processes: $(cat "$work/$ending.log")"
    read -r mark inner xvfb tmux_server helper loop <"$state"
    case $ending in
    term_outer) kill -TERM "$outer" ;;
    int_outer) kill -INT "$outer" ;;
    kill_outer) kill -KILL "$outer" ;;
    kill_inner) kill -KILL "$inner" ;;
    esac
    if ! wait_until 10 run_gone; then
        ps -o pid,ppid,stat,args -p "$(marked_pids "$mark" | tr '\n' ,)$outer,$inner,$xvfb,$tmux_server,$helper,$loop"
        fail "$ending: processes of the run are left 10 s after its end: $(cat "$work/$ending.log")"
    fi
    wait "$outer" 2>/dev/null
    [ -n "$(process_start "$own_helper")" ] || fail "$ending: the run's end ended a process of the run around it"
    echo "$ending: nothing of the run is left"
done

# Each failed run's record, where its failure said it kept it.
for ending in fail fail_again; do
    kept=$(sed -n 's/^kept .*record\.txt as //p' "$work/$ending.log")
    [ -n "$kept" ] || fail "$ending: the failure did not say where it kept its record: $(cat "$work/$ending.log")"
    [ "$(cat "$kept" 2>/dev/null)" = "the record of the run that ended $ending" ] ||
        fail "$ending: $kept does not hold the run's record: $(cat "$kept" 2>&1)"
done
[ "$(ls "$work/kept" | grep -c 'record\.txt$')" = 2 ] || fail "the two failed runs did not keep two records: $(ls "$work/kept")"
echo "two failed runs: both records kept, each under a name of its own: $(ls "$work/kept" | grep 'record\.txt$' | paste -sd ' ')"
echo "PASS"
