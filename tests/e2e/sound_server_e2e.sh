#!/bin/bash
# The sound tests' harness on its own, with no emulator: first the delay
# program on a made-up recording, and the tone check on what it cannot judge
# (it must exit 2 with its reason, which the scripts take as a failure); then a private server of KIND started in
# MODE (sound_server.sh) plays a square tone of 1230.769 Hz (0 and -24576,
# 64000 Hz mono, through pacat with a latency of $PLAYER_MS ms): the player
# stopped for longer than it queues, its tone stops within the latency it
# asked for and two of the sink's blocks, no sooner than a quarter of that
# latency (that is the sound the server holds of the player, the queue the
# gap rule judges its gaps by); recorded for 3 s, the tone keeps its pitch
# within 0.1 % with every half-period whole and no gap but those the one rule
# of fixtures/gap_rule.h excuses, after a hold-up of the host longer than the
# player's queue (a hold-up probe watches every processor and the player's
# waits for one meanwhile) or on PipeWire the server's missed cycles of the
# player; the server restarted, a new player's tone is recorded again. On
# PipeWire it prints the graph's quantum, the player's node.latency and the
# errors pw-top counted for it.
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
    "$OUTSIDE_DELAY" "$work/made_up.raw" 48000 1000 "$t" >/dev/null 2>&1
    status=$?
    [ "$status" = 1 ] || fail "the made-up recording at T = $t: the delay program exited $status, not 1 (no delay)"
done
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
: >"$work/none_held.holdups"
cannot_judge "a recording of one byte" one_byte.raw "as 16-bit samples" --start 1000 --holdups "$work/none_held.holdups"
cannot_judge "a pace log that is not there" whole.raw "cannot read the pace log" --start 1000 --pace "$work/none.pace"
cannot_judge "an empty start of the recording" whole.raw "--start takes a number, not \"\"" --start "" --holdups "$work/none_held.holdups"
cannot_judge "a probe's record that is not there" whole.raw "cannot read the host's hold-ups" --start 1000 \
    --holdups "$work/none.holdups"
echo "the tone check exits 2 with its reason on a recording of one byte, a missing pace log or probe's record," \
    "and an empty start"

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

# Records $1 seconds of the tone into $work/$2.raw and checks it (fails unless
# the check passed it, with the record around its faults), its gaps
# judged by the host's hold-ups meanwhile and the player's queue as measured
# below ($queued_ms), on PipeWire by the server's missed cycles of the player
# too.
record_tone() {
    local probe server=(--ahead-ms "$(server_ahead_ms "$block_ms")")
    "$PROBE" "$(($1 + 1))" "$work/$2.holdups" "$player" >"$work/$2.probe" 2>&1 &
    probe=$!
    helpers="$helpers $probe"
    start_recording "$work/$2.raw"
    sleep "$1"
    stop_recording
    wait "$probe" || fail "$2: the probe of the host's hold-ups could not measure: $(cat "$work/$2.probe")"
    forget_helper "$probe"
    echo "$2: $(cat "$work/$2.probe")"
    if [ "$KIND" = pipewire ]; then
        require_watch "$work/$player.errors"
        server+=(--server-misses "$work/$player.errors" --cycle-ms "$block_ms")
    fi
    judge_with "$2" "$work/$2.verdict" "$CHECK" "$work/$2.raw" "$SINK_RATE" "$FREQUENCY" $(($1 - 1)) \
        --start "$RECORDING_STARTED" --holdups "$work/$2.holdups" --queued-ms "$queued_ms" "${server[@]}"
    status=$?
    [ "$status" = 0 ] && return
    [ "$status" = 1 ] || fail "$2: the tone check could not judge the recording: $(cat "$work/$2.verdict.err")"
    show_faults_record "$work/$2.verdict" "$work/$2.holdups"
    cp "$work/$2.raw" "e2e_sound_server_${KIND}_$MODE.raw"
    cp "$work/$2.holdups" "e2e_sound_server_${KIND}_$MODE.holdups"
    fail "$2: the tone did not play through (kept in e2e_sound_server_${KIND}_$MODE.raw, 16-bit mono, $SINK_RATE Hz;" \
        "the probe's record beside it, .holdups)"
}

play "$PLAYER_MS" e2e_player
[ "$KIND" = pipewire ] && watch_node_errors e2e_player "$work/$player.errors"
sleep 0.5

# The player stopped: what the server held plays on, then the tone stops.
start_recording "$work/stop.raw"
sleep 1
if [ "$KIND" = pipewire ]; then
    graph_quantum
    quantum=$GRAPH_QUANTUM
    block_ms=$(awk -v q="$quantum" -v rate="$SINK_RATE" 'BEGIN { printf "%.1f", q * 1000 / rate }')
    node_latency e2e_player
    echo "pipewire: the graph's quantum $quantum ($block_ms ms), the player's node.latency $NODE_LATENCY"
else
    block_ms=$PULSEAUDIO_READ_MS
fi
stopped_at=$(date +%s.%N)
kill -STOP "$player"
sleep "$STOP_SECONDS"
kill -CONT "$player"
sleep 0.5
stop_recording
delay=$("$OUTSIDE_DELAY" "$work/stop.raw" "$SINK_RATE" "$RECORDING_STARTED" "$stopped_at") ||
    fail "the stopped player: $delay"
echo "the player, asking for $PLAYER_MS ms, stopped: its tone stopped $delay ms later"
# The server keeps the player's queue between a quarter of its latency (where
# it asks for more) and all of it; the sink holds a block more as it plays it,
# PipeWire's graph one more it has handed over ahead; 10 ms for the rest.
awk -v d="$delay" -v latency="$PLAYER_MS" -v block="$block_ms" \
    'BEGIN { exit !(d >= latency / 4 && d <= latency + 2 * block + 10) }' ||
    fail "the tone stopped $delay ms after the player, not within the $PLAYER_MS ms it asked for and two of the sink's blocks of $block_ms ms"
queued_ms=$delay

if [ "$KIND" = pipewire ]; then
    sleep 0.3
    require_watch "$work/$player.errors"
    echo "pipewire: pw-top counted $(tail -n 1 "$work/$player.errors" | cut -d' ' -f2) errors for the player (its stop of $STOP_SECONDS s included)"
fi
sleep 1
record_tone 3 tone

# ---- The server restarted: a new player's tone is recorded ----
restart_at=$(date +%s.%N)
restart_sound_server
echo "the server restarted: it answered $(awk -v a="$restart_at" -v b="$SERVER_BACK_AT" 'BEGIN { printf "%.0f", (b - a) * 1000 }') ms after the restart began"
stop_player
play "$PLAYER_MS" e2e_player_again
[ "$KIND" = pipewire ] && watch_node_errors e2e_player_again "$work/$player.errors"
sleep 0.5
record_tone 2 again
echo "PASS"
