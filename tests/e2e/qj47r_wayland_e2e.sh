#!/bin/bash
# qj47r's start on a Wayland desktop, end to end: a headless Weston stands in
# for the desktop, with XDG_SESSION_TYPE=wayland and QT_QPA_PLATFORM unset,
# as a user's session has them.
# 1. Weston with Xwayland beside it (WAYLAND_DISPLAY and DISPLAY set): the
#    main window opens on X11, a window of the emulator on Xwayland's display.
# 2. A platform the user names wins there: with QT_QPA_PLATFORM=wayland the
#    emulator runs and opens no X11 window; with QT_QPA_PLATFORM=xcb it opens
#    one.
# 3. Weston without Xwayland (no DISPLAY): the emulator starts on Wayland and
#    keeps 8 million T-states a second of wall time within 1 % (judged as
#    pace_log.sh's judge_pace has it: a second that gave machine time up
#    must have been held up as long, as a probe of the host's hold-ups and
#    the emulator's waits for a processor saw from the emulator's start).
# Each run ends on SIGTERM with status 0 and no sanitizer's report. The program is the optimised one a
# user runs (QJ_OPTIMISED_QJ47R, which make test builds; the program given
# otherwise).
# Xwayland under a headless Weston has no pointer or keyboard: input sent
# through XTEST (xdotool's clicks and moves) makes it crash, so this test
# only looks for windows.
# Usage: qj47r_wayland_e2e.sh QJ47R E2E_HOLDUP_PROBE
# Exits 77 (skipped) when Weston, Xwayland or the X tools are not installed.
set -u
QJ47R=$(realpath "${QJ_OPTIMISED_QJ47R:-$1}")
PROBE=$(realpath "$2")
CAPTION='Varnel QJ-47R Emulator'
SOCKET=qj-e2e-wayland   # Weston's socket, in the run's own runtime folder
PACE_SECONDS=5          # the seconds of the pace log judged, after the first
START_LIMIT=30          # seconds a start may take (the window, the pace log's lines)

E2E_NAME=qj47r_wayland
E2E_OWN_DISPLAY=1
source "$(dirname "$0")/e2e_session.sh"
require_tools weston Xwayland xdotool xdpyinfo
source "$(dirname "$0")/pace_log.sh"
[ -n "${QJ_OPTIMISED_QJ47R:-}" ] || echo "note: the test build's program runs (its sanitizers slow it): make test runs the optimised one"

# Nothing of the caller's desktop reaches the programs.
unset DISPLAY WAYLAND_DISPLAY WAYLAND_SOCKET XAUTHORITY
export XDG_SESSION_TYPE=wayland XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME"
weston=

# Starts Weston (with the arguments given: --xwayland) and waits until it
# takes clients; sets WAYLAND_DISPLAY. Weston needs nothing more as root.
start_weston() {
    : >"$work/weston.log"
    weston --backend=headless-backend.so --socket="$SOCKET" --no-config --idle-time=0 --log="$work/weston.log" \
        "$@" >"$work/weston.out" 2>&1 &
    weston=$!
    helpers="$helpers $weston"
    wait_until 20 [ -S "$XDG_RUNTIME_DIR/$SOCKET" ] || fail "Weston did not start: $(cat "$work/weston.log" "$work/weston.out")"
    export WAYLAND_DISPLAY=$SOCKET
}
stop_weston() {
    kill "$weston"
    wait "$weston" 2>/dev/null
    unset WAYLAND_DISPLAY DISPLAY
}

# Weston's Xwayland: Weston names its display in the log and starts the X
# server at the first client, which waits for it. Sets DISPLAY.
start_xwayland() {
    # Where an X server has not yet run since the boot, the folder of the X
    # sockets is not there: Weston makes the sockets but not the folder.
    [ -d /tmp/.X11-unix ] || mkdir -m 1777 /tmp/.X11-unix || fail "no folder /tmp/.X11-unix for Xwayland's socket"
    start_weston --xwayland
    xwayland_named() { grep -q 'xserver listening on display :' "$work/weston.log"; }
    wait_until 20 xwayland_named || fail "Weston named no Xwayland display: $(cat "$work/weston.log")"
    export DISPLAY
    DISPLAY=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" | head -1)
    wait_until 20 timeout 10 xdpyinfo >/dev/null 2>&1 || fail "Xwayland on $DISPLAY did not answer: $(cat "$work/weston.out")"
    echo "Weston on $WAYLAND_DISPLAY, Xwayland on $DISPLAY"
}

# Starts the emulator (with the environment assignments given) with a pace log of its own.
start_run() {
    export QJ47R_PACE_LOG="$work/$1.pace.log"
    : >"$QJ47R_PACE_LOG"
    start_program env "${@:2}" "$QJ47R"
}
pace_lines() { [ "$(pace_lines_of pace | wc -l)" -ge "$1" ]; }
# Waits until the machine has run $1 whole seconds after the first.
wait_running() {
    wait_until "$START_LIMIT" pace_lines $(($1 + 1)) || fail "the emulator did not run: $(cat "$QJ47R_PACE_LOG")"
}

# Fails unless the emulator's main window is an X11 window on $DISPLAY.
expect_x11_window() {
    local win owner
    win=$(find_window "$CAPTION" "$START_LIMIT")
    [ -n "$win" ] || fail "$1: no X11 window \"$CAPTION\" on $DISPLAY"
    owner=$(xdotool getwindowpid "$win" 2>/dev/null)
    [ "$owner" = "$pid" ] || fail "$1: the window \"$CAPTION\" on $DISPLAY is of process $owner, not the emulator's $pid"
    echo "$1: the main window is X11 window $win on $DISPLAY"
}

# Ends the emulator with SIGTERM: fails unless it ends with status 0.
stop_run() {
    echo "$1: ended by SIGTERM"
    end_program
}

# The probe of the host's hold-ups and the emulator's waits for a processor,
# started with the emulator.
start_probe() { start_holdup_probe "$work/holdups" "$pid"; }

# ---- 1 and 2: Weston with Xwayland ----
start_xwayland
start_run default
expect_x11_window "no QT_QPA_PLATFORM"
stop_run "no QT_QPA_PLATFORM"

start_run wayland QT_QPA_PLATFORM=wayland
wait_running 1
[ -z "$(xdotool search --name "^$CAPTION\$" 2>/dev/null)" ] ||
    fail "QT_QPA_PLATFORM=wayland: the main window is an X11 window on $DISPLAY"
stop_run "QT_QPA_PLATFORM=wayland"
echo "QT_QPA_PLATFORM=wayland: the emulator ran with no X11 window"

start_run xcb QT_QPA_PLATFORM=xcb
expect_x11_window "QT_QPA_PLATFORM=xcb"
stop_run "QT_QPA_PLATFORM=xcb"
stop_weston

# ---- 3: Weston without Xwayland ----
# Timed by the wall clock: run once more where the machine was paused in it.
wayland_only() {
    start_weston
    PAUSE_RECORD=$work/holdups
    PROGRAM_STARTED=start_probe start_run wayland_only
    wait_running "$PACE_SECONDS"
    stop_run "Wayland only"
    end_holdup_probe "Wayland only"
    # From the line after the first second's, the start's.
    first=$(grep -n -m 1 '^pace ' "$QJ47R_PACE_LOG" | cut -d: -f1)
    judge_pace $((first + 1)) "Wayland only" "$work/holdups"
    stop_weston
}
once_more_if_paused "Wayland only" wayland_only || exit 1
echo "PASS"
