#!/bin/bash
# qj47r's sound end to end: the real emulator plays a tone into a private
# PulseAudio server, whose null sink's monitor is recorded, while the delay the
# server itself reports (its queue and its device's buffer, every quarter
# second) is read beside the program's pace log. The program is the optimised
# one a user runs (QJ_OPTIMISED_QJ47R, which make test builds; the program
# given otherwise).
# 1. A tone from power-on (an IPL ROM that sounds at once): from the second
#    second on, the delay is within 10 ms of the program's target, at most
#    100 ms while the target is the one it starts with. Then the emulator is
#    stopped for 150 ms (SIGSTOP), longer than its queue: the queue runs dry,
#    and within 10 s the delay is within 10 ms of the target again.
# 2. The test IPL (silent), the debugger, the I/O monitor, the floppy window
#    and the options opened one by one, then the tone program loaded through
#    File > Load ROM...: the program's own windows run the queue dry only
#    after a hold-up of the host (one of 40 ms or more measured in the second
#    before). Then the delay after the load, as above. Then 10 s are
#    recorded as it runs, and 10 s with the emulator stopped for 40 ms every
#    second (SIGSTOP, SIGCONT), as a busy host holds a program up. Each
#    recording must keep the tone's pitch within 0.1 %, with no jump and at
#    most one gap (0.2 % of the samples lost); a gap after a hold-up longer
#    than the queue (measured on every processor by a probe, which also reads
#    the kernel's count of the emulator's waits for a processor, and joined
#    with those waits and the test's own stop where they meet) is excused,
#    when it lasts no longer than the queue was empty. The pace log must show 8 million T-states per
#    second of wall time within 1 % in every second in which no machine time
#    was given up.
# Usage: qj47r_sound_e2e.sh QJ47R TONE.QJF TONE_IPL.BIN E2E_HOLDUP_PROBE E2E_SOUND_TONE_CHECK
# Exits 77 (skipped) when Xvfb, the X tools or PulseAudio are not installed.
set -u
QJ47R=$(realpath "${QJ_OPTIMISED_QJ47R:-$1}")
TONE=$(realpath "$2")
TONE_IPL=$(realpath "$3")
PROBE=$(realpath "$4")
CHECK=$(realpath "$5")
FREQUENCY=1230.769 # 8 MHz / 6500 T-states
RECORD_SECONDS=10
STOP_MS=${QJ_E2E_STOP_MS:-40} # how long the emulator is stopped every second
START_TARGET=70               # the program's target before any run dry

E2E_NAME=qj47r_sound
source "$(dirname "$0")/e2e_session.sh"
source "$(dirname "$0")/sound_server.sh"
start_sound_server
source "$(dirname "$0")/qj47r_session.sh"
source "$(dirname "$0")/pace_log.sh"
[ -n "${QJ_OPTIMISED_QJ47R:-}" ] || echo "note: the test build's program runs (its sanitizers slow it): make test runs the optimised one"

now() { date +%s.%N; }

# Reads the delay the server reports for the emulator's stream every quarter
# second into $1 until stopped: the time, the queue (its buffer) and the
# device's buffer in ms, and the target of the pace log's last line.
watch_delay() {
    local out=$1 target
    while :; do
        target=$(grep '^pace: ' "$QJ47R_PACE_LOG" 2>/dev/null | tail -n 1 | sed -nE 's/.*target ([0-9.]+) ms.*/\1/p')
        pactl list sink-inputs 2>/dev/null | awk -v t="$(now)" -v target="${target:-0}" '
            /Buffer Latency/ { b = $3 } /Sink Latency/ { s = $3 }
            END { if (b != "") printf "%.3f %.1f %.1f %s\n", t, b / 1000, s / 1000, target }' >>"$out"
        sleep 0.25
    done
}
start_watch() {
    : >"$1"
    watch_delay "$1" &
    watcher=$!
    helpers="$helpers $watcher"
}
stop_watch() { kill "$watcher" 2>/dev/null; wait "$watcher" 2>/dev/null; }

# Judges the delay read into $1 from $2 to $3 (wall-clock seconds), for $4:
# on average within 10 ms of the program's target, and at most 100 ms while
# the target is the one it starts with.
judge_delay() {
    local verdict
    verdict=$(awk -v from="$2" -v to="$3" -v start="$START_TARGET" '
        $1 >= from && $1 <= to && $4 > 0 {
            n++; delay += $2 + $3; queue += $2; target += $4
            if ($4 != start) grown = 1
            if (n == 1 || $2 + $3 > most) most = $2 + $3
        }
        END {
            if (n < 4) { print "too few reports of the server (" n + 0 ")"; exit 1 }
            printf "the server reports a delay of %.1f ms on average (%.1f ms queued, at most %.1f ms in all) over %d reports; the target %.1f ms\n",
                delay / n, queue / n, most, n, target / n
            if (delay / n - target / n > 10 || target / n - delay / n > 10) { print "more than 10 ms off the target"; exit 1 }
            if (!grown && delay / n > 100) { print "more than 100 ms at the start target"; exit 1 }
        }' "$1") || {
        sed 's/^/  /' "$QJ47R_PACE_LOG"
        fail "$4: $verdict; the server's last reports (time, queue, device, target): $(tail -n 5 "$1" | tr "\n" ";")"
    }
    echo "$4: $verdict"
}

# Fails unless every run dry the pace log tells from line $1 on followed a
# hold-up of at least 40 ms that the probe measured ($2) in the second
# before: the program's own work ($3) does not run its queue dry.
judge_runs_dry() {
    local verdict
    verdict=$(awk -v from="$1" '
        FNR == NR { start[n] = $1; ms[n++] = $2; next }
        FNR < from || !/^sound: the queue ran dry at / { next }
        {
            at = $7 + 0; runs++; cause = 0
            for (i = 0; i < n; i++) if (ms[i] >= 40 && start[i] >= at - 1 && start[i] <= at) cause = ms[i]
            if (cause) printf "  the queue ran dry at %.3f after a hold-up of %.1f ms\n", at, cause
            else { printf "  the queue ran dry at %.3f with no hold-up of the host\n", at; bad++ }
        }
        END { printf "%d runs dry", runs; exit bad > 0 }' "$2" "$QJ47R_PACE_LOG") ||
        fail "$3: the program's own work ran the queue dry: $verdict"
    echo "$3: $verdict"
}
underruns() { grep '^pace: ' "$QJ47R_PACE_LOG" | tail -n 1 | sed -nE 's/.* ([0-9]+) underruns.*/\1/p'; }

# ---- 1. A tone from power-on, and a hold-up longer than the queue ----
program=$QJ47R
QJ47R="$work/tone_ipl/qj47r"
mkdir -p "$work/tone_ipl/roms"
ln "$program" "$QJ47R" 2>/dev/null || cp "$program" "$QJ47R"
cp "$TONE_IPL" "$work/tone_ipl/roms/ipl.BIN"
cp "$(dirname "$program")/roms/qjfont.bin" "$work/tone_ipl/roms/"
export QJ47R_PACE_LOG="$work/power_on.pace"
start_watch "$work/power_on.delay"
start_emulator
wait_text 30 "TONE" 0 0 40 || fail "the tone IPL's text did not appear: $(cat "$work/cell.txt")"
sleep "$(awk -v s="$started" -v n="$(now)" 'BEGIN { d = s + 10 - n; print (d > 0 ? d : 0) }')"
judge_delay "$work/power_on.delay" "$(awk -v s="$started" 'BEGIN { printf "%.3f", s + 2 }')" "$(now)" "from power-on"
judge_pace 1 power-on

before=$(underruns)
stopped_at=$(now)
kill -STOP "$pid"
sleep 0.15
kill -CONT "$pid"
sleep 10
stop_watch
[ "$(underruns)" -gt "$before" ] || fail "a hold-up of 150 ms did not run the queue dry"
judge_delay "$work/power_on.delay" "$(awk -v s="$stopped_at" 'BEGIN { printf "%.3f", s + 5 }')" "$(now)" "after a hold-up of 150 ms"
kill "$pid"
wait "$pid" 2>/dev/null
pid=

# ---- 2. The tone after a load, as it runs and stopped 40 ms every second ----
QJ47R=$program
export QJ47R_PACE_LOG="$work/pace.log"
start_emulator
wait_text 60 "QJ-47R TEST 40" 0 0 40 || fail "the test program's text did not appear: $(cat "$work/cell.txt")"
sleep 2
"$PROBE" 12 "$work/windows.holdups" "$pid" >"$work/windows.probe" &
probe=$!
from=$(($(wc -l <"$QJ47R_PACE_LOG") + 1))
for button in "$DEBUG_BUTTON" 276 "$FLOPPY_BUTTON" 198; do # the debugger, I/O monitor, floppy and options
    xdotool mousemove --window "$main" "$button" "$TOOLS" click 1
    sleep 1
done
options=$(find_window "Emulator Options" 10)
[ -n "$options" ] || { shot; fail "the options did not open"; }
xdotool windowfocus --sync "$options" key Escape
wait_until 5 dialog_gone "Emulator Options" || fail "the options did not close"
file_menu "$LOAD_ITEM"
open_file "Load Varnel Program" "$TONE"
loaded=$(now)
start_watch "$work/delay.log"
wait "$probe"
echo "the windows: $(cat "$work/windows.probe")"
judge_runs_dry "$from" "$work/windows.holdups" "the windows and the load"
wait_text 10 "TONE" 0 0 80 || fail "the tone program did not start: $(cat "$work/cell.txt")"
sleep "$(awk -v s="$loaded" -v n="$(now)" 'BEGIN { d = s + 10 - n; print (d > 0 ? d : 0) }')"
judge_delay "$work/delay.log" "$(awk -v s="$loaded" 'BEGIN { printf "%.3f", s + 2 }')" "$(now)" "after a load"

# Records $RECORD_SECONDS s of the tone; with "stopped", the emulator is
# stopped for $STOP_MS ms (QJ_E2E_STOP_MS, 40 when not set) every second meanwhile.
record() {
    local mode=$1 recorder started from probe
    parec -d "$SINK.monitor" --latency-msec=10 --rate=64000 --channels=1 --format=s16le --raw \
        >"$work/$mode.raw" &
    recorder=$!
    helpers="$helpers $recorder"
    started=$(now)
    wait_until 10 eval '[ "$(stat -c %s "$work/$mode.raw")" -gt 12800 ]' || fail "parec records nothing"
    started=$(awk -v a="$started" -v b="$(now)" 'BEGIN { printf "%.6f", b - 12800 / 128000 }')
    sleep 0.5
    from=$(($(wc -l <"$QJ47R_PACE_LOG") + 1))
    "$PROBE" $((RECORD_SECONDS + 1)) "$work/$mode.holdups" "$pid" >"$work/$mode.probe" &
    probe=$!
    : >"$work/$mode.stops"
    if [ "$mode" = stopped ]; then
        for ((i = 0; i < RECORD_SECONDS; i++)); do
            sleep 0.48
            local at
            at=$(now)
            kill -STOP "$pid"
            sleep "$(awk -v ms="$STOP_MS" 'BEGIN { printf "%.3f", ms / 1000 }')"
            kill -CONT "$pid"
            echo "$at $(now)" >>"$work/$mode.stops"
            sleep 0.48
        done
    else
        sleep "$RECORD_SECONDS"
    fi
    sleep 0.5
    kill "$recorder"
    wait "$recorder" 2>/dev/null
    wait "$probe"
    echo "$mode: $(cat "$work/$mode.probe")"
    echo "$mode: the emulator's pace and sound queue, a line a second:"
    judge_pace "$from" "$mode"
    "$CHECK" "$work/$mode.raw" "$FREQUENCY" $((RECORD_SECONDS - 2)) "$started" "$work/$mode.holdups" \
        "$work/$mode.stops" "$work/delay.log" ||
        { cp "$work/$mode.raw" "e2e_qj47r_sound_$mode.raw"; fail "$mode: the tone did not play through (recording kept in e2e_qj47r_sound_$mode.raw, 16-bit mono, 64000 Hz)"; }
}

record running
record stopped
stop_watch
echo "PASS"
