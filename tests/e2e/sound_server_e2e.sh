#!/bin/bash
# The sound tests' harness on its own, with no emulator: first the delay
# program on a made-up recording, a judge killed by a signal (it could not
# judge, and names the signal), and the tone check on what it cannot judge
# (it must exit 2 with its reason, which the scripts take as a failure: a
# probe's record that does not cover the stretch judged among them), and the
# run-dry check on a hold-up of the program that the host slowed, and a
# made-up part of a run that fails where the machine was paused
# (once_more_if_paused); then a private server of KIND started in MODE
# (sound_server.sh) plays a square tone of 1230.769 Hz (0 and -24576, 64000
# Hz mono, through pacat with a latency of $PLAYER_MS ms), recorded for 3 s:
# the tone keeps its pitch within 0.1 % with every half-period whole and no
# sound lost (a gap, or silence in place of the tone with the tone in phase
# after it) but what the one rule of fixtures/gap_rule.h excuses, after a
# hold-up of the host longer than the
# player's queue (a hold-up probe watches every processor and the player's
# waits for one, from a second before the recording until after it) or on
# PipeWire the server's missed cycles of the player. The player's queue is
# what the same recording shows of it at its end: the player stopped for
# longer than it queues, its tone stops within the latency it asked for and
# two of the sink's blocks, no sooner than a quarter of that latency (that is
# the sound the server holds of the player). The server restarted, a new
# player's tone is recorded again, judged by its own queue. On PipeWire it
# prints the graph's quantum, the player's node.latency and the errors pw-top
# counted for it. A recording that fails where the probe saw the machine
# paused runs once more.
# Usage: sound_server_e2e.sh KIND MODE E2E_SQUARE_TONE E2E_TIMED_RECORDING E2E_SOUND_TONE_CHECK E2E_SOUND_OUTSIDE_DELAY
#                            E2E_HOLDUP_PROBE
# Exits 77 (skipped) when Xvfb, the X tools or the server's programs are not installed.
set -u
KIND=$1
MODE=$2
SQUARE_TONE=$(realpath "$3")
export TIMED_RECORDING
TIMED_RECORDING=$(realpath "$4")
CHECK=$(realpath "$5")
OUTSIDE_DELAY=$(realpath "$6")
PROBE=$(realpath "$7")
FREQUENCY=1230.769
TONE_RATE=64000
PLAYER_MS=100
STOP_SECONDS=0.8 # the player's stop, far longer than it queues

E2E_NAME=sound_server_$KIND
source "$(dirname "$0")/e2e_session.sh"
source "$(dirname "$0")/sound_server.sh"
source "$(dirname "$0")/pace_log.sh"

# ---- The delay program on a made-up recording: 1 s of the tone at 48000 Hz, then 1 s of silence ----
"$SQUARE_TONE" 48000 "$FREQUENCY" 1 >"$work/made_up.raw"
head -c 96000 /dev/zero >>"$work/made_up.raw"
delay=$("$OUTSIDE_DELAY" "$work/made_up.raw" 48000 1000 1000.75) || fail "the made-up recording: $delay"
# Its last half period is silent: the tone is known to have stopped within it.
awk -v d="$delay" 'BEGIN { exit !(d >= 249.5 && d <= 250) }' ||
    fail "the made-up recording's tone stops 250 ms after T, not $delay ms"
for t in 1001.5 999.9 1003; do # silent at T, before the recording, after it
    judge_with "T = $t" "$work/no_delay" "$OUTSIDE_DELAY" "$work/made_up.raw" 48000 1000 "$t" >/dev/null
    status=$?
    case $status in
    1) ;;
    3) fail "the made-up recording at T = $t: the delay program could not judge: $(cat "$work/no_delay.err")" ;;
    *) fail "the made-up recording at T = $t: the delay program exited $status, not 1 (no delay)" ;;
    esac
done
# A judge killed by a signal could not judge, and says why.
judge_with "a judge killed" "$work/killed" bash -c 'kill -ABRT $$' >/dev/null
status=$?
[ "$status" = 134 ] && grep -qx "bash was killed by SIGABRT" "$work/killed.err" ||
    fail "a judge killed by SIGABRT: status $status, reason: $(cat "$work/killed.err")"

# A gap of 40 ms at T (the host's) is passed over: the tone stops 0.2 s after it.
{
    "$SQUARE_TONE" 48000 "$FREQUENCY" 1
    head -c 3840 /dev/zero
    "$SQUARE_TONE" 48000 "$FREQUENCY" 0.2
    head -c 96000 /dev/zero
} >"$work/made_up_gap.raw"
delay=$("$OUTSIDE_DELAY" "$work/made_up_gap.raw" 48000 1000 1001.02 2>/dev/null) || fail "the made-up recording with a gap: $delay"
awk -v d="$delay" 'BEGIN { exit !(d >= 219 && d <= 220) }' ||
    fail "the made-up recording with a gap at T: its tone stops 220 ms after T, not $delay ms"

# ---- The tone check on what it cannot judge: its verdict is its exit status, 2 with a reason ----
# Fails unless the tone check, given $1 (the recording, $2, and the options
# that follow), exits 2 and gives the reason $3.
cannot_judge() {
    local what=$1 recording=$2 reason=$3 status
    shift 3
    judge_with "$what" "$work/judged.verdict" "$CHECK" "$work/$recording" 48000 "$FREQUENCY" 1 "$@" >/dev/null
    status=$?
    [ "$status" = 2 ] || fail "the tone check given $what exited $status, not 2"
    grep -qF -- "$reason" "$work/judged.verdict.err" ||
        fail "the tone check given $what did not say \"$reason\": $(cat "$work/judged.verdict.err")"
}
"$SQUARE_TONE" 48000 "$FREQUENCY" 2 >"$work/whole.raw"
printf x >"$work/one_byte.raw" # a recorder that ended mid-sample
# A probe's records of a quiet host: one that watched the whole recording
# (from 1000, 2 s long) and the second before it, one that watched nothing,
# one that ended a second into the recording.
echo "# watched 998.5 1003" >"$work/none_held.holdups"
echo "1000.5 3.0 2" >"$work/no_span.holdups"
printf '1000.5 3.0 2\n# watched 998.5 1001\n' >"$work/ended_early.holdups"
cannot_judge "a recording of one byte" one_byte.raw "as 16-bit samples" --start 1000 --holdups "$work/none_held.holdups"
cannot_judge "a pace log that is not there" whole.raw "cannot read the pace log" --start 1000 --pace "$work/none.pace"
cannot_judge "an empty start of the recording" whole.raw "--start takes a number, not \"\"" --start "" --holdups "$work/none_held.holdups"
cannot_judge "a probe's record that is not there" whole.raw "cannot read the host's hold-ups" --start 1000 \
    --holdups "$work/none.holdups"
cannot_judge "a probe's record that tells no span" whole.raw "tells no span it watched" --start 1000 \
    --holdups "$work/no_span.holdups"
cannot_judge "a probe that ended early" whole.raw "covers only 998.500 to 1001.000" --start 1000 \
    --holdups "$work/ended_early.holdups"
judge_with "a probe that watched it all" "$work/judged.verdict" "$CHECK" "$work/whole.raw" 48000 "$FREQUENCY" 1 \
    --start 1000 --holdups "$work/none_held.holdups" >/dev/null ||
    fail "the tone check did not pass a whole tone that a probe watched: $(cat "$work/judged.verdict" "$work/judged.verdict.err")"
echo "the tone check exits 2 with its reason on a recording of one byte, a missing pace log or probe's record," \
    "an empty start, and a probe's record that tells no span or ended before the recording"

# ---- The run-dry check on a hold-up of the program that the host slowed ----
# The program's ticks held up 80 ms with 60 ms queued, and the queue ran dry:
# the host held both processors the probe watched for 22 ms within it, so
# the program's own part of it would not have emptied the queue. Without the
# probe's count of processors the run dry is the program's own.
printf 'hold_up at=1000.000 ms=80.0 queued_ms=60.0\nrun_dry at=1000.080 missing_ms=20.0 target_ms=70.0\n' \
    >"$work/slowed.pace"
printf '1000.000 11.0 0\n1000.040 11.0 0\n1000.020 22.0 1\n# watched 998.5 1003\n' >"$work/slowed.holdups"
{ echo "# watching 2 processors" && cat "$work/slowed.holdups"; } >"$work/slowed_counted.holdups"
judge_with "a run dry the host slowed the program into" "$work/slowed.verdict" "$CHECK" --runs-dry \
    "$work/slowed.pace" --holdups "$work/slowed_counted.holdups" >/dev/null ||
    fail "the run-dry check did not excuse a run dry after a hold-up the host held 22 ms of 80: $(cat "$work/slowed.verdict" "$work/slowed.verdict.err")"
judge_with "a run dry with no count of processors" "$work/uncounted.verdict" "$CHECK" --runs-dry \
    "$work/slowed.pace" --holdups "$work/slowed.holdups" >/dev/null
status=$?
[ "$status" = 1 ] && grep -qF "1 of them the program's own" "$work/uncounted.verdict" ||
    fail "the run-dry check exited $status on a run dry the probe's record cannot average, not 1 (the program's own): $(cat "$work/uncounted.verdict" "$work/uncounted.verdict.err")"
echo "the run-dry check excuses a run dry after a hold-up of the program the host held its processors in for" \
    "as long as it outlasted the queue, and not without the count of processors"

# ---- A part of the run that fails where the machine was paused ----
# A part that fails on its attempts up to $2, its probe's record telling of a
# pause of the machine on the attempts $1 lists.
made_up_part() {
    local attempt
    echo x >>"$work/part.attempts"
    attempt=$(wc -l <"$work/part.attempts")
    PAUSE_RECORD=$work/part.holdups
    echo "# watched 998.000 1004.000" >"$PAUSE_RECORD"
    [[ " $1 " == *" $attempt "* ]] &&
        echo "# paused from 1001.200 to 1021.300: the wall clock went on 20.000 s against the monotonic clock" \
            >>"$PAUSE_RECORD"
    [ "$attempt" -gt "$2" ] || fail "the made-up part fails"
}
# Each row: the attempts paused, those that fail; the status, the attempts
# made, and what the run tells.
while IFS='|' read -r paused failing status attempts told; do
    rm -f "$work/part.attempts"
    once_more_if_paused "the made-up part" made_up_part "$paused" "$failing" >"$work/part.out" 2>&1
    got=$?
    [ "$got" = "$status" ] && [ "$(wc -l <"$work/part.attempts")" = "$attempts" ] &&
        grep -qF "$told" "$work/part.out" ||
        fail "a made-up part paused on attempts [$paused] and failing on [1..$failing]: status $got, not $status," \
            "$(wc -l <"$work/part.attempts") attempts, not $attempts, or no \"$told\": $(cat "$work/part.out")"
done <<'ROWS'
|1|1|1|FAIL: the made-up part fails
1|1|0|2|the made-up part: the machine was paused, so it runs once more
1 2|2|1|2|COULD NOT JUDGE: the machine was paused in the part run once more as well
ROWS
echo "a part that fails with no pause fails at once; where the machine was paused it runs once more, and paused" \
    "again it fails as could not judge"

# ---- The server ----
start_sound_server "$KIND" "$MODE"
echo "$KIND ($MODE): the sink $SINK, $SINK_RATE Hz, $SINK_CHANNELS channels"

# Plays the tone through pacat with the latency $1 ms as the client $2; sets $player.
play() {
    "$SQUARE_TONE" "$TONE_RATE" "$FREQUENCY" |
        pacat --rate="$TONE_RATE" --channels=1 --format=s16le --raw --latency-msec="$1" --client-name="$2" \
            2>>"$work/pacat.log" &
    player=$!
    helpers="$helpers $player"
}
stop_player() {
    kill "$player" 2>/dev/null
    wait "$player" 2>/dev/null
    forget_helper "$player"
}

# The probe of the host's hold-ups and the player's waits for a processor,
# its record in $work/$1.holdups: from the second before the recording $1
# starts (the gap rule looks that far back for a hold-up) to after it ends;
# the record tells the span it watched, and the tone check judges nothing
# outside it.
start_recording_probe() {
    start_holdup_probe "$work/$1.holdups" "$player"
    wait_until 5 grep -qs '^# watched' "$work/$1.holdups" ||
        fail "$1: the probe of the host's hold-ups watched nothing: $(cat "$work/$1.holdups.summary")"
    sleep 1
}

# On PipeWire: the graph's quantum and the node.latency of the player, the
# client $1; sets block_ms (on PulseAudio the null sink's block).
sink_block() {
    if [ "$KIND" = pipewire ]; then
        graph_quantum
        block_ms=$(awk -v q="$GRAPH_QUANTUM" -v rate="$SINK_RATE" 'BEGIN { printf "%.1f", q * 1000 / rate }')
        node_latency "$1"
        echo "pipewire: the graph's quantum $GRAPH_QUANTUM ($block_ms ms), the player's node.latency $NODE_LATENCY"
    else
        block_ms=$PULSEAUDIO_READ_MS
    fi
}

# Records $2 seconds of the tone of the player, the client $3, into
# $work/$1.raw, then the player stopped for longer than it queues: what the
# server held of it plays on, then its tone stops. Fails unless that is
# within the latency the player asked for and two of the sink's blocks, no
# sooner than a quarter of that latency; that is its queue, by which the
# check judges the recording's gaps, with the host's hold-ups meanwhile and on
# PipeWire the server's missed cycles of the player. A check that fails shows
# the record around its faults, and the failure keeps the recording, the
# probe's record and the stop, as e2e_sound_server_KIND-RUN_MODE_$1.raw,
# .holdups and .stops (RUN: when the run started, and its process).
record_tone() {
    local name=$1 seconds=$2 client=$3 stopped_at delay status server
    forget_kept
    keep_on_failure "$work/$name.raw" "${MODE}_$name.raw" "$work/$name.holdups" "${MODE}_$name.holdups" \
        "$work/$name.stops" "${MODE}_$name.stops"
    PAUSE_RECORD=$work/$name.holdups
    start_recording_probe "$name"
    start_recording "$work/$name.raw"
    sleep "$seconds"
    sink_block "$client"
    server=(--ahead-ms "$(server_ahead_ms "$block_ms")")
    stopped_at=$(date +%s.%N)
    kill -STOP "$player"
    sleep "$STOP_SECONDS"
    stop_recording
    kill -CONT "$player"
    echo "$stopped_at $(date +%s.%N)" >"$work/$name.stops"
    end_holdup_probe "$name"
    delay=$("$OUTSIDE_DELAY" "$work/$name.raw" "$SINK_RATE" "$RECORDING_STARTED" "$stopped_at") ||
        fail "$name: the stopped player: $delay"
    echo "$name: the player, asking for $PLAYER_MS ms, stopped: its tone stopped $delay ms later"
    # The server keeps the player's queue between a quarter of its latency
    # (where it asks for more) and all of it; the sink holds a block more as it
    # plays it, PipeWire's graph one more it has handed over ahead; 10 ms for
    # the rest.
    awk -v d="$delay" -v latency="$PLAYER_MS" -v block="$block_ms" \
        'BEGIN { exit !(d >= latency / 4 && d <= latency + 2 * block + 10) }' ||
        fail "$name: the tone stopped $delay ms after the player, not within the $PLAYER_MS ms it asked for and two" \
            "of the sink's blocks of $block_ms ms"
    if [ "$KIND" = pipewire ]; then
        require_watch "$work/$player.errors"
        echo "pipewire: pw-top counted $(tail -n 1 "$work/$player.errors" | cut -d' ' -f2) errors for the player" \
            "(its stop of $STOP_SECONDS s included)"
        server+=(--server-misses "$work/$player.errors" --cycle-ms "$block_ms")
    fi
    judge_with "$name" "$work/$name.verdict" "$CHECK" "$work/$name.raw" "$SINK_RATE" "$FREQUENCY" $((seconds - 1)) \
        --start "$RECORDING_STARTED" --holdups "$work/$name.holdups" --queued-ms "$delay" "${server[@]}"
    status=$?
    [ "$status" = 0 ] && return
    [ "$status" = 1 ] || fail "$name: the tone check could not judge the recording: $(cat "$work/$name.verdict.err")"
    show_faults_record "$work/$name.verdict" "$work/$name.holdups" "$work/$name.stops"
    fail "$name: the tone did not play through (the recording is 16-bit mono, $SINK_RATE Hz)"
}

play "$PLAYER_MS" e2e_player
[ "$KIND" = pipewire ] && watch_node_errors e2e_player "$work/$player.errors"
sleep 1.5
once_more_if_paused "the recording tone" record_tone tone 3 e2e_player || exit 1

# ---- The server restarted: a new player's tone is recorded ----
restart_at=$(date +%s.%N)
restart_sound_server
echo "the server restarted: it answered $(awk -v a="$restart_at" -v b="$SERVER_BACK_AT" 'BEGIN { printf "%.0f", (b - a) * 1000 }') ms after the restart began"
stop_player
play "$PLAYER_MS" e2e_player_again
[ "$KIND" = pipewire ] && watch_node_errors e2e_player_again "$work/$player.errors"
once_more_if_paused "the recording again" record_tone again 2 e2e_player_again || exit 1
echo "PASS"
