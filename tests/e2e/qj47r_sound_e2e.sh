#!/bin/bash
# qj47r's sound end to end: the real emulator plays the tone program (loaded
# through File > Load ROM...) into a private PulseAudio server, whose null
# sink's monitor is recorded for 10 s, twice: once as it runs, and once with
# the emulator stopped for 40 ms every second (SIGSTOP, SIGCONT), as a busy
# host holds a program up. Each recording must keep the tone's pitch within
# 0.1 %, with no jump and at most one gap (0.2 % of the samples lost), a gap
# after a measured hold-up longer than the sound queued aside. The emulator's
# pace log must show 8 million T-states per second of wall time within 1 %
# in every second in which no machine time was given up; the log's lines and
# the sound's delay (what the program had queued in the server) are printed.
# Usage: qj47r_sound_e2e.sh path/to/qj47r path/to/TONE.QJF path/to/e2e_holdup_probe path/to/e2e_sound_tone_check
# Exits 77 (skipped) when Xvfb, the X tools or PulseAudio are not installed.
set -u
QJ47R=$(realpath "$1")
TONE=$(realpath "$2")
PROBE=$(realpath "$3")
CHECK=$(realpath "$4")
FREQUENCY=1230.769 # 8 MHz / 6500 T-states
RECORD_SECONDS=10
STOP_MS=${QJ_E2E_STOP_MS:-40} # how long the emulator is stopped every second

E2E_NAME=qj47r_sound
source "$(dirname "$0")/e2e_session.sh"
source "$(dirname "$0")/sound_server.sh"
start_sound_server
source "$(dirname "$0")/qj47r_session.sh"

export QJ47R_PACE_LOG="$work/pace.log"
start_emulator
wait_text 60 "QJ-47R TEST 40" 0 0 40 || fail "the test program's text did not appear: $(cat "$work/cell.txt")"
file_menu "$LOAD_ITEM"
open_file "Load Varnel Program" "$TONE"
wait_text 10 "TONE" 0 0 80 || fail "the tone program did not start: $(cat "$work/cell.txt")"

# The pace log's lines from line $1 on: each second's rate within 1 % where no
# machine time was given up. Prints them, then a summary on stderr: the least
# and most rate, and the sound queued (least, mean, most).
pace_from() {
    awk -v from="$1" '
        NR < from { next }
        {
            print "  " $0
            rate = $2; given = $0; sub(/.*given up /, "", given); sub(/ ms.*/, "", given)
            least = $0; sub(/.*least /, "", least); sub(/,.*/, "", least)
            mean = $0; sub(/.*mean /, "", mean); sub(/,.*/, "", mean)
            most = $0; sub(/.*most /, "", most); sub(/\).*/, "", most)
            rate += 0; given += 0; least += 0; mean += 0; most += 0
            if (n++ == 0) { low = least; high = most; slow = rate; fast = rate }
            if (least < low) low = least
            if (most > high) high = most
            if (rate < slow) slow = rate
            if (rate > fast) fast = rate
            sum += mean
            if (given == 0 && (rate < 7920000 || rate > 8080000)) bad++
        }
        END {
            printf "pace %d to %d T-states per second of wall time; sound queued %.1f ms (least %.1f, most %.1f)\n",
                slow, fast, n ? sum / n : 0, low, high > "/dev/stderr"
            exit (n == 0 || bad > 0)
        }' "$work/pace.log"
}

# Records $RECORD_SECONDS s of the tone; with "stopped", the emulator is
# stopped for $STOP_MS ms (QJ_E2E_STOP_MS, 40 when not set) every second meanwhile.
record() {
    local mode=$1 recorder started from summary least status
    parec -d "$SINK.monitor" --latency-msec=10 --rate=64000 --channels=1 --format=s16le --raw \
        >"$work/$mode.raw" &
    recorder=$!
    helpers="$helpers $recorder"
    started=$(date +%s.%N)
    wait_until 10 eval '[ "$(stat -c %s "$work/$mode.raw")" -gt 12800 ]' || fail "parec records nothing"
    started=$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.6f", b - 12800 / 128000 }')
    sleep 0.5
    from=$(($(wc -l <"$work/pace.log") + 1))
    "$PROBE" $((RECORD_SECONDS + 1)) "$work/$mode.holdups" >"$work/$mode.probe" &
    local probe=$!
    if [ "$mode" = stopped ]; then
        for ((i = 0; i < RECORD_SECONDS; i++)); do
            sleep 0.48
            kill -STOP "$pid"
            sleep "$(awk -v ms="$STOP_MS" 'BEGIN { printf "%.3f", ms / 1000 }')"
            kill -CONT "$pid"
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
    summary=$(pace_from "$from" 2>&1 >"$work/$mode.pace") || status=$?
    cat "$work/$mode.pace"
    echo "$mode: $summary"
    [ "${status:-0}" = 0 ] || fail "$mode: the machine did not keep 8 million T-states a second of wall time"
    least=${summary##*least }
    least=${least%%,*}
    "$CHECK" "$work/$mode.raw" "$FREQUENCY" $((RECORD_SECONDS - 2)) "$started" "$work/$mode.holdups" "$least" ||
        { cp "$work/$mode.raw" "e2e_qj47r_sound_$mode.raw"; fail "$mode: the tone did not play through (recording kept in e2e_qj47r_sound_$mode.raw, 16-bit mono, 64000 Hz)"; }
}

record running
record stopped
echo "PASS"
