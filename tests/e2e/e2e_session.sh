# The common start of the end-to-end scripts, sourced with E2E_NAME set (the
# program's short name). Skips (exit 77) where Xvfb or the X tools are not
# installed; runs the calling script again on a free virtual display of its
# own (the first free from $QJ_E2E_SERVER_NUM on, when it is set), of the size
# $E2E_SCREEN (1280x1024 when it is not set), unless E2E_OWN_DISPLAY is set
# (below); provides
# $work (a folder removed at the end, which also holds the run's HOME, XDG
# folders and TMPDIR), $pid (the program under test, ended at the end; so are
# the processes a script adds to $helpers), fail, which shows
# $work/$E2E_NAME.log and the virtual display's own log (Xvfb's and xauth's
# messages), and keeps $work/shot.png and the files keep_on_failure names
# under names of the run's own, and the functions below. Whatever the run
# starts ends with it, however it ends (see reap_run); $QJ_E2E_RUN names the
# run's mark.
# Skips (exit 77) unless every tool named is installed.
require_tools() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "SKIP: $tool is not installed"
            exit 77
        fi
    done
}

# Every process a run starts ends with the run, however the run ends: a fail
# before a helper is in $helpers, a signal to the outermost process (xvfb-run
# killed leaves its Xvfb and the script running), SIGKILL of the outermost
# process or of the script, or CTest's timeout. Daemons such as the tmux
# server leave the process tree, so the run is not told by its tree but by a
# mark: the outermost process puts a variable of the run's own,
# QJ_E2E_RUN_<id>=1, in the environment that every process of the run
# inherits, daemons and Xvfb included, and QJ_E2E_RUN names it. A run started
# inside another (a script that runs these scripts) carries both marks: it
# ends with the other too, and its own end touches only its own processes. A
# watcher outside the run, with no mark, waits for the outermost process to
# end and then ends every process that carries the mark. The cleanup below
# ends the run's processes in order first; the watcher ends whatever is left.

# The start of process $1 (clock ticks after the boot); nothing once it has
# ended, a zombie too.
process_start() {
    local stat
    read -r stat 2>/dev/null <"/proc/$1/stat" || return
    # The fields after the name (which may hold spaces), the state first.
    stat=${stat##*) }
    set -- $stat
    [ "$1" != Z ] && echo "${20}"
}

# The processes whose environment (as they were started) holds the mark $1.
marked_pids() {
    grep -lz "^$1=" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3
}

# The watcher of a run: waits until the process $2, started at $3, has ended
# (looked at every 0.2 s), then ends the processes that carry the mark $1:
# SIGTERM to each as it is found (and SIGCONT, for one stopped), and SIGKILL
# to those left after about 2 s. Processes that start meanwhile are found
# too; it gives up after about 10 s on any that no signal ends. Then it
# removes the file $4, the virtual display's log, where the run left it.
reap_run() {
    local mark=$1 outer=$2 start=$3 log=$4 round=0 termed=" " p pids
    while [ "$(process_start "$outer")" = "$start" ]; do
        sleep 0.2
    done
    while pids=$(marked_pids "$mark") && [ -n "$pids" ] && [ $round -lt 100 ]; do
        for p in $pids; do
            if [ $round -ge 20 ]; then
                kill -KILL "$p"
            elif [[ $termed != *" $p "* ]]; then
                kill -TERM "$p"
                kill -CONT "$p"
                termed+="$p "
            fi
        done 2>/dev/null
        sleep 0.1
        round=$((round + 1))
    done
    rm -f "$log"
}

# Marks the run and starts its watcher. The watcher is started before the
# mark is exported, with the marks of any runs around this one taken out, so
# that no run's watcher ends it; in a session of its own, so that neither a
# kill of the run's process group or tree (CTest's) nor a terminal's signal
# reaches it; its output on /dev/null, so that CTest does not wait for it.
# It ends as soon as the run's processes have ended, a moment after the run.
mark_run() {
    local mark outer_marks
    mark=QJ_E2E_RUN_$(tr -d - </proc/sys/kernel/random/uuid)
    outer_marks=$(compgen -e | grep '^QJ_E2E_RUN' | sed 's/^/-u /')
    QJ_E2E_XVFB_LOG=${TMPDIR:-/tmp}/$mark.xvfb.log
    setsid -f env $outer_marks bash -c "$(declare -f process_start marked_pids reap_run); reap_run \"\$@\"" \
        e2e_run_watcher "$mark" $$ "$(process_start $$)" "$QJ_E2E_XVFB_LOG" </dev/null >/dev/null 2>&1
    export "$mark=1" QJ_E2E_RUN=$mark QJ_E2E_XVFB_LOG
}

# The script runs again once the run is marked (so that the script's own
# process, and the subshells it forks, carry the mark), on a virtual display
# of its own unless it sets E2E_OWN_DISPLAY, when it starts the display
# servers it needs itself. The first process stays, the run's outermost, and
# waits for it; SIGTERM, SIGINT or SIGHUP ends it at once, and the watcher
# then ends the run. (A shell that waits for a command in the foreground, as
# xvfb-run does, takes SIGINT only once the command has ended.) The run gets
# the standard input and the default handling of SIGINT and SIGQUIT, which a
# command in the background would not.
if [ "${QJ_E2E_RUN_STARTED:-}" = 1 ]; then
    unset QJ_E2E_RUN_STARTED
else
    [ -n "${E2E_OWN_DISPLAY:-}" ] || require_tools xvfb-run Xvfb xauth xdotool import convert
    mark_run
    e2e_run=(env QJ_E2E_RUN_STARTED=1 bash "$0" "$@")
    # The X server does not reset when its last client goes (as between two
    # starts of the program under test): a reset drops a client that connected
    # meanwhile, before its setup was answered, and that client (a window
    # manager started then) finds no display.
    [ -n "${E2E_OWN_DISPLAY:-}" ] ||
        e2e_run=(xvfb-run -a ${QJ_E2E_SERVER_NUM:+-n "$QJ_E2E_SERVER_NUM"} -e "$QJ_E2E_XVFB_LOG"
            -s "-screen 0 ${E2E_SCREEN:-1280x1024}x24 -nolisten tcp -noreset" "${e2e_run[@]}")
    trap 'exit 129' HUP
    trap 'exit 130' INT
    trap 'exit 143' TERM
    env --default-signal=INT,QUIT "${e2e_run[@]}" 0<&0 &
    wait $!
    status=$?
    rm -f "$QJ_E2E_XVFB_LOG"
    exit $status
fi

work=$(mktemp -d)
# The programs under test, and the tools, find a home and user folders of the
# run's own: nothing reaches the user's files (Qt's dialog history, caches).
mkdir -p "$work/user/home" "$work/user/tmp" "$work/user/runtime"
chmod 700 "$work/user/runtime"
export HOME="$work/user/home" XDG_CONFIG_HOME="$work/user/home/.config" XDG_STATE_HOME="$work/user/home/.local/state" \
    XDG_CACHE_HOME="$work/user/home/.cache" XDG_DATA_HOME="$work/user/home/.local/share" \
    XDG_RUNTIME_DIR="$work/user/runtime" TMPDIR="$work/user/tmp"
pid=
wm_pid=
helpers=
# Ends the program under test, the window manager and the helpers, but the
# processes named (what a part of the run did not start).
end_started() {
    local p
    for p in "$pid" "$wm_pid" $helpers; do
        [[ " $* " == *" $p "* ]] && continue
        if [ -n "$p" ] && kill -0 "$p" 2>/dev/null; then
            kill "$p"
            wait "$p" 2>/dev/null
        fi
    done
}
cleanup() {
    end_started
    [ -n "${QJ_E2E_KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT

# The run, in the names of the files a failure keeps: when it started, and
# its process.
E2E_RUN_NAME=$(date +%Y%m%dT%H%M%S)-$$
# Where a failure keeps its files: the folder the script runs in (CTest's:
# the build folder), or QJ_E2E_KEPT_DIR.
E2E_KEPT_DIR=$(realpath "${QJ_E2E_KEPT_DIR:-.}")

# Fails the run: tells why, shows the program's log and the virtual
# display's, and keeps the screenshot and the files keep_on_failure names.
# Where BEFORE_FAIL names a command, it runs first with the reason (it may
# end a part of the run in a way of its own instead).
fail() {
    local i kept
    [ -z "${BEFORE_FAIL:-}" ] || "$BEFORE_FAIL" "$*"
    echo "FAIL: $*"
    [ -f "$work/$E2E_NAME.log" ] && sed "s/^/$E2E_NAME: /" "$work/$E2E_NAME.log"
    [ -s "${QJ_E2E_XVFB_LOG:-}" ] && sed "s/^/Xvfb: /" "$QJ_E2E_XVFB_LOG"
    kept_on_failure+=("$work/shot.png" failed.png)
    for ((i = 0; i < ${#kept_on_failure[@]}; i += 2)); do
        kept=$E2E_KEPT_DIR/e2e_${E2E_NAME}-${E2E_RUN_NAME}_${kept_on_failure[i + 1]}
        [ -f "${kept_on_failure[i]}" ] && cp "${kept_on_failure[i]}" "$kept" && echo "kept ${kept_on_failure[i]} as $kept"
    done
    exit 1
}

# A failure keeps the file $1 (if it is there by then) as
# e2e_${E2E_NAME}-${E2E_RUN_NAME}_$2 in E2E_KEPT_DIR, and so on for each pair
# given: a timed check's recording and records, to be looked at after the run
# (a failure of another run keeps its own). forget_kept forgets them all.
kept_on_failure=()
keep_on_failure() { kept_on_failure+=("$@"); }
forget_kept() { kept_on_failure=(); }

# Drops $1 from $helpers (a process that has ended, whose number may come again).
forget_helper() {
    local p kept=
    for p in $helpers; do
        [ "$p" = "$1" ] || kept="$kept $p"
    done
    helpers=$kept
}

# Runs the tmux command that follows on the tmux server of the socket $1, one
# of the run's own: it reads no configuration file, nothing of a tmux the
# tests run inside reaches it, and the terminals' descriptions are the
# system's. It runs the commands of its terminals through /bin/sh: tmux would
# take the shell from SHELL or the user's password entry, and a login shell
# such as nologin runs nothing.
run_tmux() {
    local socket=$1
    shift
    env -u TMUX -u TMUX_PANE -u TERMINFO -u TERMINFO_DIRS SHELL=/bin/sh tmux -f /dev/null -S "$socket" "$@"
}

# Waits up to $1 seconds until the command that follows succeeds.
wait_until() {
    local end
    end=$(($(date +%s) + $1))
    shift
    while ! "$@"; do
        [ "$(date +%s)" -lt "$end" ] || return 1
        sleep 0.2
    done
}

# Starts the window manager openbox on the virtual display, as a desktop has
# one, and waits until it manages windows; it ends with the session. Skips
# (exit 77) where openbox or the X utilities are not installed.
start_window_manager() {
    require_tools openbox xprop xwininfo
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    wait_until 20 window_manager_running ||
        fail "openbox did not start: $(cat "$work/openbox.log") (the X server on $DISPLAY" \
            "$(xdpyinfo >/dev/null 2>&1 && echo answers || echo does not answer); its sockets:" \
            "$(ls /tmp/.X11-unix 2>&1 | paste -sd ' '))"
}
window_manager_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# Starts the program under test (the arguments: the program and its own) on
# the virtual display, its output in $work/$E2E_NAME.log; sets $pid, then runs
# the command $PROGRAM_STARTED names, where set (a watch of the program that
# starts with it). The sanitizers' options of the run (their exit status)
# stay; only leaks are not looked for (the program's libraries keep memory to
# their end).
start_program() {
    unset QT_QPA_PLATFORM
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$@" >"$work/$E2E_NAME.log" 2>&1 &
    pid=$!
    [ -z "${PROGRAM_STARTED:-}" ] || "$PROGRAM_STARTED"
}

# The first line of a sanitizer's report (AddressSanitizer's, LeakSanitizer's,
# UndefinedBehaviorSanitizer's) in the file $1; status 1 when it holds none.
sanitizer_report() {
    grep -m 1 -E '(ERROR|SUMMARY): [A-Za-z]+Sanitizer|: runtime error: ' "$1" 2>/dev/null
}

# Fails unless the program under test, whose end $1 names, ended with the
# status $2 (a status as wait gives it: 128 + the signal for a signal) with
# no sanitizer's report in its output $3 ($work/$E2E_NAME.log when not
# given): a sanitizer that ends a program with the status expected of it is
# no verdict about it.
expect_end() {
    local what=$1 status=$2 expected=$3 log=${4:-$work/$E2E_NAME.log} report
    if report=$(sanitizer_report "$log"); then
        fail "$what: the program ended with status $status and a sanitizer's report ($report)"
    fi
    [ "$status" = "$expected" ] || fail "$what: the program ended with status $status, not $expected"
}

# Status 0 once the program under test has ended (or was never started).
program_ended() { ! kill -0 "$pid" 2>/dev/null; }

# Fails unless the program under test is still running, saying how it ended
# if it did: $1 names what it should have lasted until.
expect_running() {
    program_ended || return 0
    wait "$pid" 2>/dev/null
    fail "the program had ended before $1, with status $?"
}

# Waits for the program under test, which has ended or is ending, and judges
# its end as expect_end does: $1 names the end, $2 is the status expected.
judge_end() {
    local status
    wait "$pid" 2>/dev/null
    status=$?
    pid=
    expect_end "$1" "$status" "$2"
}

# Ends the program under test with SIGTERM, as a desktop's logout does, and
# fails unless it was running and ends with status 0 (or $1) and no
# sanitizer's report.
end_program() {
    expect_running "the test ended it"
    kill -TERM "$pid"
    judge_end "ended by SIGTERM" "${1:-0}"
}

# Prints the id of the visible window with exactly the caption $1, waiting up
# to $2 seconds (30 when not given) for it to appear; prints nothing if it did not.
find_window() {
    timeout "${2:-30}" xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -1
}

# Starts the program $1 (as start_program) and waits up to $3 seconds (30 when
# not given) for its window with exactly the caption $2: sets $win, or fails.
start_window() {
    start_program "$1"
    win=$(find_window "$2" "${3:-30}")
    [ -n "$win" ] || fail "the window \"$2\" did not appear"
}

# Sets X, Y, WIDTH and HEIGHT to the place of the window $1 on the display.
window_geometry() {
    eval "$(xdotool getwindowgeometry --shell "$1")"
}

# A screenshot of the whole display in $work/shot.png.
shot() {
    import -window root "$work/shot.png" || fail "no screenshot"
}

# The colour of the screenshot at $1, $2 from X, Y (a window's corner), as six hex digits.
colour() {
    convert "$work/shot.png" -crop "1x1+$((X + $1))+$((Y + $2))" +repage -depth 8 -format '%[hex:p{0,0}]' info: |
        cut -c1-6
}

# Fails unless the screenshot shows the colour $3 at $1, $2 from X, Y.
expect() {
    local got
    got=$(colour "$1" "$2")
    [ "$got" = "$3" ] || fail "at $1,$2 the window shows $got, not $3"
}

# Runs the program that follows, one that judges: its output is shown, each
# line after the prefix $1, and kept in the file $2, what it writes to
# standard error in $2.err (and shown after). Returns its exit status, which
# is its verdict (0 passed, 1 failed, anything else: it could not judge),
# not the status of the lines' way to the screen; a judge that left a
# sanitizer's report on standard error could not judge (3), whatever its
# status (a sanitizer may end it with 1). A judge killed by a signal says so
# in $2.err, the reason it could not judge.
judge_with() {
    local prefix=$1 verdict=$2 status
    shift 2
    "$@" 2>"$verdict.err" | sed "s/^/$prefix: /" | tee "$verdict"
    status=${PIPESTATUS[0]}
    [ "$status" -gt 128 ] && echo "$(basename "$1") was killed by SIG$(kill -l "$((status - 128))")" >>"$verdict.err"
    [ -s "$verdict.err" ] && sed "s/^/$prefix: /" "$verdict.err"
    sanitizer_report "$verdict.err" >/dev/null && return 3
    return "$status"
}
