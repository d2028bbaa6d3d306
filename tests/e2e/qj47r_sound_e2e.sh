#!/bin/bash
# qj47r's sound end to end: the real emulator plays a tone into a private
# sound server (sound_server.sh), a PulseAudio server or a PipeWire session,
# whose sink's monitor is recorded. The program is the optimised one a user
# runs (QJ_OPTIMISED_QJ47R, which make test builds; the program given
# otherwise). Each case of the table below runs on a server of its own:
#
#   power_on  The emulator started as soon as the server answers (and, on
#             PulseAudio, while its sink is suspended), with a tone from
#             power-on (an IPL ROM that sounds at once): the tone recorded
#             for 8 s passes the tone check (a sink that wakes piles sound up
#             at first, which the pace cuts); from 2 s on, the pace log has
#             the sound queued within 10 ms of the program's target; a
#             hold-up of 150 ms (SIGSTOP) runs the queue dry, and 2 s later
#             the queue is within 10 ms of the target again.
#   restart   The server restarted 4 s into the tone, as a user restarts it:
#             standard error tells once that it went and once that it is back;
#             the program has a new queue on it, and the tone sounds in the
#             recording, within 2 s of the server answering; the 10 s from
#             then lose at most 1 % of the samples (the server just started
#             piles sound up, which the pace cuts).
#   load      The test IPL (silent), the debugger, the I/O monitor, the floppy
#             window and the options opened one by one, then the tone program
#             loaded through File > Load ROM...: the program's own windows run
#             the queue dry only after a hold-up of the host longer than the
#             queue (on PipeWire told, not judged: its queue under 100 ms of
#             delay rides a hold-up of about 20 ms only, the graph taking a
#             cycle of 21 ms at once); from 2 s after the load the queue is
#             within 10 ms of the target; 10 s recorded as it runs and 10 s
#             with it stopped 40 ms every second (SIGSTOP, SIGCONT;
#             QJ_E2E_STOP_MS sets the length) each pass the tone check. On
#             PipeWire, the graph's quantum with the emulator is what it was
#             without it.
#
# Every case: the machine keeps 8 million T-states per second of wall time
# within 1 % in every second of the pace log in which no machine time was
# given up; and the delay seen from outside, the same way on both servers
# (the emulator stopped for 800 ms, longer than its queue: when the recording
# falls silent), is at most 100 ms (and what the queue's target grew after a
# hold-up of the host ran it dry): at 9.5 s from power-on, 12 s after the
# server came back, and at the end of the load's recordings. The queue's
# judge (pace_log.sh) lets a queue short of a target that grew at a run dry
# told late close the distance at the rate's bound.
# The tone check (e2e_sound_tone_check): the pitch within 0.1 %, every
# half-period whole, and no sound lost (a gap, or silence in place of the
# tone with the tone in phase after it) but what the rule of
# fixtures/gap_rule.h excuses, by the program's own record (its pace log)
# and the host's hold-ups (measured on every processor by a probe that runs
# through the whole case, which also reads the kernel's count of the
# emulator's waits for a processor and which processor its window thread is
# on, and joined with those waits and the test's own stops where they meet),
# or on PipeWire the server's own missed cycles of the stream (pw-top's
# count rose); those are counted in its output. A judge that fails or cannot
# judge fails its case; a tone, queue or delay check that fails shows the
# record around its faults (pace_log.sh's show_record) and keeps the case's
# files under names of the run's own. A case that fails where the probe saw
# the whole machine paused (pace_log.sh's once_more_if_paused) is no verdict:
# it runs once more, and paused again it fails as could not judge.
#
# Usage: qj47r_sound_e2e.sh QJ47R TONE.QJF TONE_IPL.BIN E2E_HOLDUP_PROBE E2E_SOUND_TONE_CHECK
#                           E2E_SOUND_OUTSIDE_DELAY E2E_TIMED_RECORDING [KIND:MODE:CASE...]
# With cases named, only those run. Exits 77 (skipped) when Xvfb, the X tools
# or a sound server's programs are not installed.
set -u
QJ47R=$(realpath "${QJ_OPTIMISED_QJ47R:-$1}")
TONE=$(realpath "$2")
TONE_IPL=$(realpath "$3")
PROBE=$(realpath "$4")
CHECK=$(realpath "$5")
OUTSIDE_DELAY=$(realpath "$6")
export TIMED_RECORDING
TIMED_RECORDING=$(realpath "$7")
CASES=(
    pulseaudio:answering:power_on
    pulseaudio:suspended:power_on
    pipewire:answering:power_on
    pulseaudio:settled:restart
    pipewire:settled:restart
    pulseaudio:settled:load
    pipewire:settled:load
)
[ $# -gt 7 ] && CASES=("${@:8}")

FREQUENCY=1230.769 # 8 MHz / 6500 T-states
RECORD_SECONDS=10
STOP_MS=${QJ_E2E_STOP_MS:-40} # how long the emulator is stopped every second
OUTSIDE_STOP=0.8              # longer than any queue of the emulator's
MOST_DELAY_MS=100             # seen from outside, at the least target
STREAM=QJ-47R\ Emulator        # the emulator's name as the server knows its stream

E2E_NAME=qj47r_sound
source "$(dirname "$0")/e2e_session.sh"
source "$(dirname "$0")/sound_server.sh"
source "$(dirname "$0")/qj47r_session.sh"
source "$(dirname "$0")/pace_log.sh"
[ -n "${QJ_OPTIMISED_QJ47R:-}" ] || echo "note: the test build's program runs (its sanitizers slow it): make test runs the optimised one"

now() { date +%s.%N; }
plus() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a + b }'; }
sleep_until() { sleep "$(awk -v t="$1" -v n="$(now)" 'BEGIN { d = t - n; print (d > 0 ? d : 0) }')"; }
stop_for() { awk -v ms="$1" 'BEGIN { printf "%.3f", ms / 1000 }'; }

# The emulator with the tone IPL: a folder of its own with the program and its ROMs.
TONE_QJ47R="$work/tone_ipl/qj47r"
mkdir -p "$work/tone_ipl/roms"
ln "$QJ47R" "$TONE_QJ47R" 2>/dev/null || cp "$QJ47R" "$TONE_QJ47R"
cp "$TONE_IPL" "$work/tone_ipl/roms/ipl.BIN"
cp "$(dirname "$QJ47R")/roms/qjfont.bin" "$work/tone_ipl/roms/"
PLAIN_QJ47R=$QJ47R

# Starts the emulator $1 with a pace log of the case's own and the probe of
# the host's hold-ups (as soon as the program has started), and waits until
# the server has its queue ($2: the text the program shows once it runs). A
# failure from now on keeps the pace log and the probe's record.
start_case_emulator() {
    QJ47R=$1
    export QJ47R_PACE_LOG="$work/$label.pace"
    : >"$QJ47R_PACE_LOG"
    kept="${label//:/_}"
    keep_on_failure "$QJ47R_PACE_LOG" "$kept.pace" "$work/$label.holdups" "$kept.holdups"
    PROGRAM_STARTED=start_case_probe start_emulator
    wait_text 30 "$2" 0 0 40 || fail "$label: the program's text did not appear: $(cat "$work/cell.txt")"
    wait_until 10 has_queue 1 || fail "$label: the emulator has no queue on the server: $(cat "$QJ47R_PACE_LOG")"
}
has_queue() { pace_values queue id | grep -qx "$1"; }
# The least target the program has on the server, as it told last.
least_target() { pace_values pace least_target_ms | tail -n 1; }
# When the pace log first told of the queue $1.
queue_time() { pace_lines_of queue | awk -v id="id=$1" '$3 == id { sub(/^at=/, "", $2); print $2; exit }'; }

# The probe of the host's hold-ups and the emulator's waits for a processor
# runs through the whole case, from the emulator's start, its record in
# $HOLDUP_RECORD (written as it goes, with the span it watched), so that a
# check that fails shows what the host did around a fault.
start_case_probe() {
    HOLDUP_RECORD="$work/$label.holdups"
    PAUSE_RECORD=$HOLDUP_RECORD
    start_holdup_probe "$HOLDUP_RECORD" "$pid"
}
# A stretch the probe's record is summed up for, named $1; the test's own
# stops of the program meanwhile go to $work/$1.stops. A failure from now on
# keeps them, and the recording of the name, $work/$1.raw.
start_probe() {
    eval "probe_from_$1=\$(now)"
    : >"$work/$1.stops"
    keep_on_failure "$work/$1.stops" "${kept}_$1.stops" "$work/$1.raw" "${kept}_$1.raw"
}
# What the probe saw from start_probe $1 on, as the probe itself tells it,
# once its record is whole up to now (and the little after it that the gap
# rule looks at).
end_probe() {
    local from to
    eval "from=\$probe_from_$1"
    to=$(now)
    kill -0 "$holdup_probe" 2>/dev/null ||
        fail "$label: the probe of the host's hold-ups ended early: $(cat "$HOLDUP_RECORD.summary")"
    wait_watched "$HOLDUP_RECORD" "$to" || fail "$label: the probe's record is not whole up to $to 10 s later: it" \
        "watched through $(watched_through "$HOLDUP_RECORD")"
    awk -v from="$from" -v to="$to" -v cpus="$(nproc)" -v name="$1" -v label="$label" '
        NF == 3 && $1 >= from && $1 <= to {
            if ($3 < 0) { waits++; if ($2 > longestWait) longestWait = $2 }
            else { held++; if ($2 > longest) longest = $2 }
        }
        END {
            printf "%s %s: hold-ups of 2 ms or more on %d processors: %d in %.1f s, the longest %.1f ms; ", label, name, cpus, held, to - from, longest
            printf "the program waited for a processor %d times, the longest %.1f ms\n", waits, longestWait
        }' "$HOLDUP_RECORD" || fail "$label: the probe's record $HOLDUP_RECORD cannot be read"
}

# Sets `server` to the tone check's options of what the server does to the
# sound: what it takes ahead of playing it, and on PipeWire its missed cycles
# of the emulator's stream.
server_causes() {
    server=(--ahead-ms "$(server_ahead_ms "${cycle_ms:-0}")")
    if [ "$sound_kind" = pipewire ]; then
        require_watch "$work/$label.misses"
        server+=(--server-misses "$work/$label.misses" --cycle-ms "$cycle_ms")
    fi
}

# Checks the recording $work/$1.raw with the tone check (the options given
# after the least seconds of tone, $2), its gaps judged by the host's hold-ups
# (the probe's record), the test's stops ($work/$1.stops) and the program's
# own record, its pace log; on PipeWire by the server's missed cycles too.
# Fails unless the check passed the tone: where it failed, with the record
# around its faults (the failure keeps the recording and the records).
check_tone() {
    local name=$1 seconds=$2
    shift 2
    local server status
    server_causes
    judge_with "$label $name" "$work/$name.verdict" "$CHECK" "$work/$name.raw" "$SINK_RATE" "$FREQUENCY" "$seconds" \
        --start "$RECORDING_STARTED" --holdups "$HOLDUP_RECORD" --stops "$work/$name.stops" --pace "$QJ47R_PACE_LOG" \
        "${server[@]}" "$@"
    status=$?
    [ "$status" = 0 ] && return
    [ "$status" = 1 ] || fail "$label $name: the tone check could not judge the recording: $(cat "$work/$name.verdict.err")"
    show_faults_record "$work/$name.verdict" "$HOLDUP_RECORD" "$work/$name.stops"
    fail "$label $name: the tone did not play through (the recording is 16-bit mono, $SINK_RATE Hz)"
}

# The delay seen from outside: the emulator stopped for longer than its queue
# while the recording $work/$1.raw runs (the stop noted among the test's own
# in $work/$1.stops); when the recording falls silent. Ends the recording.
judge_outside_delay() {
    local stopped delay grown slipped timeline least_target
    least_target=$(least_target)
    [[ $least_target =~ ^[0-9]+(\.[0-9]+)?$ ]] || fail "$label: the pace log told no least target: $(tail -n 5 "$QJ47R_PACE_LOG")"
    stopped=$(now)
    kill -STOP "$pid"
    sleep "$OUTSIDE_STOP"
    kill -CONT "$pid"
    echo "$stopped $(now)" >>"$work/$1.stops"
    sleep 1
    stop_recording
    # The recording's timeline as it was right before the stop.
    timeline=$(recording_started "$recording_times" "$SINK_RATE" before "$stopped") ||
        fail "$label: no reads of the recording before the stop"
    delay=$("$OUTSIDE_DELAY" "$work/$1.raw" "$SINK_RATE" "$timeline" "$stopped") ||
        fail "$label: the delay seen from outside could not be measured: $delay"
    # A queue that ran dry after a hold-up of the host grew its target: that
    # much more, as the target stood at the stop (the most of its last second:
    # a grown target handed back comes down by cuts, one a few tenths of a
    # second).
    grown=$(awk -v stopped="$stopped" -v least="$least_target" '
        '"$PACE_FIELD"'
        field("at") >= 0 && field("target_ms") >= 0 && field("at") <= stopped {
            last = field("target_ms")
            if (field("at") >= stopped - 1 && last > most) most = last
        }
        END { printf "%.1f", (most > last ? most : last) - least }' "$QJ47R_PACE_LOG") ||
        fail "$label: the pace log $QJ47R_PACE_LOG cannot be read"
    # A server held up with the program that did not make up the cycles it
    # missed kept the sound that much longer, until the program cut it.
    slipped=$(recording_slipped_before "$stopped" "$timeline") || fail "$label: no reads of the recording a second before the stop"
    slipped=$(awk -v s="$slipped" 'BEGIN { printf "%.1f", (s > 0 ? s : 0) }')
    echo "$label: the delay seen from outside $delay ms (the target $grown ms beyond its least, the sink's" \
        "timeline slipped $slipped ms in the second before the stop)"
    awk -v d="$delay" -v most="$MOST_DELAY_MS" -v grown="$grown" -v slipped="$slipped" \
        'BEGIN { exit !(d <= most + grown + slipped) }' || {
        show_record "$(plus "$stopped" -1)" "$(plus "$stopped" 1)" "$HOLDUP_RECORD" "$work/$1.stops"
        fail "$label: the delay seen from outside is more than $MOST_DELAY_MS ms, what the target grew and what the sink's timeline slipped"
    }
}

# On PipeWire: what the server's graph runs at now, and the server's count of
# the emulator's stream's missed cycles watched from now on.
watch_server() {
    [ "$sound_kind" = pipewire ] || return 0
    local quantum
    graph_quantum
    quantum=$GRAPH_QUANTUM
    node_latency "$STREAM"
    cycle_ms=$(awk -v q="$quantum" -v r="$SINK_RATE" 'BEGIN { printf "%.3f", 1000 * q / r }')
    echo "$label: the graph's quantum $quantum ($cycle_ms ms); the emulator's node.latency $NODE_LATENCY"
    watch_node_errors "$STREAM" "$work/$label.misses"
}

# ---- The cases ----

power_on() {
    start_case_emulator "$TONE_QJ47R" TONE
    local started=$started stopped
    watch_server
    start_probe tone
    start_recording "$work/tone.raw"
    sleep_until "$(plus "$started" 9.5)"
    judge_queue "$(plus "$started" 2)" "$(now)" "$label from power-on"
    judge_outside_delay tone
    end_probe tone
    check_tone tone 6

    sleep 2
    start_probe held
    stopped=$(now)
    kill -STOP "$pid"
    sleep 0.15
    kill -CONT "$pid"
    echo "$stopped $(now)" >>"$work/held.stops"
    sleep 0.5
    pace_values run_dry at | awk -v t="$stopped" '$1 >= t { found = 1 } END { exit !found }' ||
        fail "$label: a hold-up of 150 ms did not run the queue dry"
    sleep_until "$(plus "$stopped" 6)"
    judge_queue "$(plus "$stopped" 2)" "$(now)" "$label after a hold-up of 150 ms"
    end_probe held
}

restart() {
    start_case_emulator "$TONE_QJ47R" TONE
    local back
    watch_server
    sleep_until "$(plus "$started" 4)"
    restart_sound_server
    start_probe restart
    start_recording "$work/restart.raw"
    wait_until 5 has_queue 2 || fail "$label: no new queue on the server: $(cat "$QJ47R_PACE_LOG")"
    back=$(queue_time 2)
    [ -n "$back" ] || fail "$label: the pace log does not tell when the new queue came: $(cat "$QJ47R_PACE_LOG")"
    echo "$label: the server answered at $SERVER_BACK_AT, the emulator's new queue was there at $back"
    awk -v a="$SERVER_BACK_AT" -v b="$back" 'BEGIN { exit !(b - a <= 2) }' ||
        fail "$label: the new queue came more than 2 s after the server answered"
    sleep_until "$(plus "$SERVER_BACK_AT" $((RECORD_SECONDS + 2)))"
    judge_outside_delay restart
    end_probe restart
    check_tone restart $((RECORD_SECONDS - 1)) --sounding-by "$(plus "$SERVER_BACK_AT" 2)" --most-lost 1 \
        --most-gaps 1000
    [ "$(grep -c 'the sound server went away' "$work/$E2E_NAME.log")" = 1 ] &&
        [ "$(grep -c 'the sound server is back' "$work/$E2E_NAME.log")" = 1 ] ||
        fail "$label: standard error did not tell once that the server went and once that it is back: $(cat "$work/$E2E_NAME.log")"
}

# Records $RECORD_SECONDS s of the tone into $work/$1.raw; with "stopped",
# the emulator is stopped for $STOP_MS ms every second meanwhile, and then the
# delay is seen from outside.
record_tone() {
    local mode=$1 i at
    start_probe "$mode"
    start_recording "$work/$mode.raw"
    for ((i = 0; i < RECORD_SECONDS; i++)); do
        if [ "$mode" = stopped ]; then
            sleep 0.48
            at=$(now)
            kill -STOP "$pid"
            sleep "$(stop_for "$STOP_MS")"
            kill -CONT "$pid"
            echo "$at $(now)" >>"$work/$mode.stops"
            sleep 0.48
        else
            sleep 1
        fi
    done
    sleep 0.5
    if [ "$mode" = stopped ]; then judge_outside_delay "$mode"; else stop_recording; fi
    end_probe "$mode"
    # (On PipeWire the queue that keeps the delay under 100 ms, beyond the
    # graph's cycles, rides a hold-up of about 20 ms: stops of 40 ms break
    # the tone now and then, the target growing a little at each, as the
    # gap rule has it.)
    check_tone "$mode" $((RECORD_SECONDS - 2))
}

load() {
    local quiet quantum loaded from button status
    [ "$sound_kind" = pipewire ] && graph_quantum && quiet=$GRAPH_QUANTUM && echo "$label: the graph's quantum without the emulator $quiet"
    start_case_emulator "$PLAIN_QJ47R" "QJ-47R TEST 40"
    watch_server
    sleep 2
    from=$(($(pace_length) + 1))
    start_probe windows
    for button in "$DEBUG_BUTTON" "$IO_BUTTON" "$FLOPPY_BUTTON" "$OPTIONS_BUTTON"; do
        xdotool mousemove --window "$main" "$button" "$TOOLS" click 1
        sleep 1
    done
    options=$(find_window "Emulator Options" 10)
    [ -n "$options" ] || { shot; fail "$label: the options did not open"; }
    xdotool windowfocus --sync "$options" key Escape
    wait_until 5 dialog_gone "Emulator Options" || fail "$label: the options did not close"
    file_menu "$LOAD_ITEM"
    open_file "Load Varnel Program" "$TONE"
    loaded=$(now)
    tail -n +"$from" "$QJ47R_PACE_LOG" >"$work/windows.pace"
    end_probe windows
    local server
    server_causes
    judge_with "$label the windows and the load" "$work/windows.verdict" \
        "$CHECK" --runs-dry "$work/windows.pace" --holdups "$HOLDUP_RECORD" --stops "$work/windows.stops" "${server[@]}"
    status=$?
    [ "$status" -le 1 ] ||
        fail "$label: the run-dry check could not judge the pace log: $(cat "$work/windows.verdict.err")"
    # On PipeWire the queue that keeps the delay under 100 ms rides a hold-up
    # of about 20 ms only, the graph taking a cycle of 21 ms at once: the
    # program's own work of opening a window may run it dry there.
    if [ "$status" = 1 ] && [ "$sound_kind" = pipewire ]; then
        echo "$label: (on PipeWire a window's opening may run the queue dry: told, not judged)"
    elif [ "$status" = 1 ]; then
        show_faults_record "$work/windows.verdict" "$HOLDUP_RECORD" "$work/windows.stops"
        fail "$label: the program's own work ran the queue dry"
    fi
    wait_text 10 "TONE" 0 0 80 || fail "$label: the tone program did not start: $(cat "$work/cell.txt")"
    if [ "$sound_kind" = pipewire ]; then
        graph_quantum
        quantum=$GRAPH_QUANTUM
        [ "$quantum" = "$quiet" ] || fail "$label: the emulator changed the graph's quantum from $quiet to $quantum"
    fi
    sleep_until "$(plus "$loaded" 10)"
    judge_queue "$(plus "$loaded" 2)" "$(now)" "$label after a load"
    record_tone running
    record_tone stopped
}

# A case from its server's start to its end; a part of the run of its own,
# run once more where the machine was paused in it.
run_case() {
    forget_kept
    rm -f "$work"/*.stops
    start_sound_server "$kind" "$mode"
    QJ47R=$PLAIN_QJ47R
    "$name"
    end_holdup_probe "$label"
    # (The first second, the start's, is not judged.)
    judge_pace "$(($(grep -n -m 1 '^pace ' "$QJ47R_PACE_LOG" | cut -d: -f1) + 1))" "$label" "$HOLDUP_RECORD" \
        "$work"/*.stops
    end_program
    stop_sound_server
}

for label in "${CASES[@]}"; do
    IFS=: read -r kind mode name <<<"$label"
    echo "==== $label"
    once_more_if_paused "$label" run_case || exit 1
done
echo "PASS"
