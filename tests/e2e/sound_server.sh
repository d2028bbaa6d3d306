# A private PulseAudio server for an end-to-end script, sourced after
# e2e_session.sh: start_sound_server starts it with a null sink of 64000 Hz
# mono 16-bit samples, whose monitor a recording reads, in the run's own
# runtime folder (away from any session's sound server), and points the
# programs started after it there (PULSE_SERVER). Skips (exit 77) where
# PulseAudio or its tools are not installed. SINK is the sink's name.
#
# A null sink that nothing reads with a short latency renders up to seconds
# ahead of the clock, and takes that long to come back when a stream asks for
# less: until then it takes the streams' sound early and its monitor delivers
# it early. So a reader of the monitor with a latency of 10 ms runs from the
# start, and the sink is given the time to come back before anything plays.
SINK=qj_e2e

start_sound_server() {
    require_tools pulseaudio pactl parec
    unset PULSE_SINK PULSE_SOURCE
    export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/sound"
    # Without shared memory: the samples go through the socket. As root
    # PulseAudio warns and runs on.
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=stderr --disable-shm=yes \
        -L "module-null-sink sink_name=$SINK rate=64000 channels=1 format=s16le" \
        -L "module-native-protocol-unix auth-anonymous=1 socket=$XDG_RUNTIME_DIR/sound" \
        >"$work/pulseaudio.log" 2>&1 &
    helpers="$helpers $!"
    wait_until 10 pactl info >/dev/null 2>&1 || fail "the PulseAudio server did not start: $(cat "$work/pulseaudio.log")"
    parec -d "$SINK.monitor" --latency-msec=10 --raw >/dev/null &
    helpers="$helpers $!"
    sleep 3
}
