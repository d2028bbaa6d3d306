# Private sound servers for an end-to-end script, sourced after
# e2e_session.sh: a PulseAudio server, or a PipeWire session (pipewire,
# wireplumber and pipewire-pulse, which speaks PulseAudio's protocol), each
# with a null sink whose monitor a recording reads, in folders of the run's
# own, away from any session's sound server. The programs started after
# start_sound_server reach it through PULSE_SERVER; everything it starts ends
# with the script.
#
# start_sound_server [KIND [MODE]]
#   KIND: pulseaudio (the default) or pipewire. MODE: settled (the default:
#   the sink has run 3 s when it returns, and a reader of its monitor keeps it
#   running), answering (returns as soon as the server answers and has the
#   sink as its default, so that a client started then meets a sink just
#   waking, as right after a login; PulseAudio's reader starts then),
#   suspended (PulseAudio only: returns once the sink is
#   suspended on idle, as Debian's default.pa has it, so that the next client
#   wakes it). Sets SINK (the null sink's name), SINK_RATE, SINK_CHANNELS;
#   exports PULSE_SERVER. Skips (exit 77) where a program it needs is not
#   installed; fails with the servers' logs when they do not come up in 10 s.
# stop_sound_server
#   Ends the server and all this file started for it, so that another (of
#   either kind, in any mode) can start.
# restart_sound_server
#   What a user's restart of the sound server does: the server's processes end
#   (SIGTERM) and new ones start on the same socket with the same sink. Sets
#   SERVER_BACK_AT (wall-clock seconds) to when the new server answered. A
#   recording ends with the old server: stop_recording, then start_recording.
# start_recording FILE / stop_recording
#   Records the sink's monitor into FILE, raw 16-bit little-endian samples of
#   one channel at the sink's rate (FILE.times: when each part came); sets
#   RECORDING_STARTED, the wall-clock time the recording's first sample was
#   due at the sink (see recording_started), within 0.3 ms of the sink's own
#   steady timeline. On PipeWire that timeline now and then slips by a
#   quantum, mostly as a client comes (once by 16 ms, as a client of 10 ms
#   came to a graph of 1024 samples), and the samples after it are that much
#   later: start a recording once the clients under test play; and when the
#   host holds the server up (a graph that does not run in real time does not
#   make up the cycles it missed). stop_recording fails, with the recorder's
#   standard error, when the recording ended before it was stopped (a
#   server gone) or could not be written; it sets RECORDING_SLIP_MS, the
#   slip from the start to the end; recording_slipped_before T TIMELINE prints
#   the slip in the second before the wall-clock time T. Needs
#   TIMED_RECORDING, the e2e_timed_recording program (./e2e_timed_recording,
#   where CTest runs the scripts, when not set).
# PipeWire's own measures (pw-top's, read from it in a terminal of tmux):
#   graph_quantum sets GRAPH_QUANTUM to the quantum the sink's graph runs at
#   now (0 while the sink is idle); node_latency NAME sets NODE_LATENCY to
#   node.latency of the stream whose application or media name is NAME; each
#   fails when it cannot read its value within 5 s. watch_node_errors NAME FILE
#   writes a line "TIME ERRORS" to FILE about every 0.1 s, in the background,
#   while pw-top shows that stream: the wall-clock time and the errors pw-top
#   counted for it since pw-top started with the server (the graph's cycles in
#   which the stream did not finish); require_watch FILE fails unless the
#   watch has written a line by 5 s after it is called.
#
# A PulseAudio null sink that nothing reads with a short latency renders up to
# seconds ahead of the clock, and takes that long to come back when a stream
# asks for less: until then it takes the streams' sound early and its monitor
# delivers it early. So a reader of the monitor with a latency of 10 ms runs
# from the start, and the sink is given the time to come back before anything
# plays. A sink suspended on idle has no reader (one would keep it awake): the
# suspension drops what it rendered ahead, and it wakes at the latency its
# clients ask for.
#
# PipeWire's graph runs at the quantum its nodes ask for (the least of their
# node.latency), 1024 samples at 48000 Hz when none asks (Debian's
# pipewire.conf leaves default.clock.quantum at 1024, min-quantum 16); a
# reader or recorder of the monitor asks for that quantum and no less, so that
# the graph runs as the client under test makes it.

SINK=qj_e2e
# The latency the monitor's readers ask for: 10 ms on PulseAudio, and on
# PipeWire the graph's default quantum (samples at 48000 Hz), no less.
PULSEAUDIO_READ_MS=10
PIPEWIRE_READ_QUANTUM=1024
# How long the sink of a settled server has run when start_sound_server returns.
SETTLE_SECONDS=3
# A recording's first sample is reckoned from the times of its first half second.
RECORDING_START_SECONDS=0.5

sound_kind=
sound_mode=
sound_servers=   # the server's processes, which a restart ends
sound_reader=    # the monitor's reader (PulseAudio: but of a suspended sink; PipeWire: of a settled one)
sound_top=       # the tmux server showing pw-top
sound_watches=   # the watches of a stream's errors
pipewire_bus=    # the PipeWire session's bus
declare -A watched_streams=() # the stream each watch's file is about
recorder=
TIMED_RECORDING=${TIMED_RECORDING:-$PWD/e2e_timed_recording}

start_sound_server() {
    local kind=${1:-pulseaudio} mode=${2:-settled}
    case "$kind $mode" in
    "pulseaudio settled" | "pulseaudio answering" | "pulseaudio suspended" | "pipewire settled" | "pipewire answering") ;;
    *) fail "start_sound_server $kind $mode: KIND is pulseaudio or pipewire, MODE settled, answering or suspended (PulseAudio only)" ;;
    esac
    sound_kind=$kind
    sound_mode=$mode
    require_tools pactl
    # Nothing of the caller's sound setup reaches the servers or the clients.
    unset $(compgen -e | grep -E '^(PULSE|PIPEWIRE|WIREPLUMBER|SPA)_')
    if [ "$kind" = pulseaudio ]; then
        require_tools pulseaudio parec
        SINK_RATE=64000 SINK_CHANNELS=1
        export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/sound"
    else
        require_tools pipewire wireplumber pipewire-pulse dbus-daemon parec pw-metadata pw-top tmux
        SINK_RATE=48000 SINK_CHANNELS=2
        prepare_pipewire
        export PULSE_SERVER="unix:$pipewire_runtime/pulse/native" PIPEWIRE_RUNTIME_DIR=$pipewire_runtime
    fi
    start_server_processes
    wait_for_server || fail "the $kind server did not come up within 10 s: $(server_logs)"
    if [ "$kind" = pipewire ]; then
        # The user's choice, as a desktop's settings make it; WirePlumber keeps it.
        pactl set-default-sink "$SINK" || fail "the sink could not be made the default: $(server_logs)"
        start_top
    fi
    case $mode in
    settled)
        start_reader
        sleep "$SETTLE_SECONDS"
        ;;
    answering) [ "$kind" = pipewire ] || start_reader ;;
    suspended)
        wait_until 10 sink_suspended || fail "the sink was not suspended on idle within 10 s: $(pactl list sinks)"
        ;;
    esac
}

restart_sound_server() {
    local p
    for p in $sound_servers $sound_top; do
        kill -TERM "$p" 2>/dev/null
    done
    for p in $sound_servers; do
        wait "$p" 2>/dev/null
        forget_helper "$p"
    done
    # The reader ends with the server; it is sure to.
    if [ -n "$sound_reader" ]; then
        kill "$sound_reader" 2>/dev/null
        wait "$sound_reader" 2>/dev/null
        forget_helper "$sound_reader"
    fi
    forget_helper "$sound_top"
    sound_top= sound_reader=
    start_server_processes
    wait_for_server || fail "the $sound_kind server did not come back within 10 s: $(server_logs)"
    SERVER_BACK_AT=$(date +%s.%N)
    [ "$sound_kind" = pulseaudio ] || start_top
    if [ "$sound_mode" = settled ] || { [ "$sound_mode" = answering ] && [ "$sound_kind" = pulseaudio ]; }; then
        start_reader
    fi
}

# Ends the server, its reader, the watches of its streams and any recording,
# so that another server can start.
stop_sound_server() {
    local p
    stop_recording
    for p in $sound_servers $sound_reader $sound_top $sound_watches; do
        kill -TERM "$p" 2>/dev/null
    done
    for p in $sound_servers $sound_reader $sound_top $sound_watches; do
        wait "$p" 2>/dev/null
        forget_helper "$p"
    done
    sound_servers= sound_reader= sound_top= sound_watches=
}

# ---- PulseAudio ----

start_pulseaudio() {
    local modules=(-L "module-null-sink sink_name=$SINK rate=$SINK_RATE channels=$SINK_CHANNELS format=s16le"
        -L "module-native-protocol-unix auth-anonymous=1 socket=$XDG_RUNTIME_DIR/sound")
    [ "$sound_mode" = suspended ] && modules+=(-L module-suspend-on-idle)
    # Without shared memory: the samples go through the socket. As root
    # PulseAudio warns and runs on.
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=stderr --disable-shm=yes \
        "${modules[@]}" >>"$work/pulseaudio.log" 2>&1 &
    sound_servers=$!
    helpers="$helpers $!"
}

sink_suspended() { pactl list short sinks 2>/dev/null | awk -v sink="$SINK" '$2 == sink && $NF == "SUSPENDED" { found = 1 } END { exit !found }'; }

# ---- PipeWire ----

# The session's folders and its configuration, under $work/pipewire, and its
# session bus, once.
prepare_pipewire() {
    pipewire_dir=$work/pipewire
    pipewire_runtime=$pipewire_dir/runtime
    [ -d "$pipewire_dir" ] || make_pipewire_folders
    # A session bus of its own, with no services to start (started again where
    # the part of the run that started it, with its processes, has ended).
    [ -n "${pipewire_bus:-}" ] && kill -0 "$pipewire_bus" 2>/dev/null && return
    rm -f "$pipewire_runtime/bus"
    dbus-daemon --config-file="$pipewire_dir/bus.conf" --nofork --nopidfile >"$work/dbus.log" 2>&1 &
    pipewire_bus=$!
    helpers="$helpers $!"
    wait_until 10 test -S "$pipewire_runtime/bus" || fail "the session bus did not start: $(cat "$work/dbus.log")"
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$pipewire_runtime/bus"
}

# The session's folders and its configuration: the sink, no devices of the
# machine, and the session bus.
make_pipewire_folders() {
    mkdir -p "$pipewire_runtime" "$pipewire_dir/home" "$pipewire_dir/state" "$pipewire_dir/cache" \
        "$pipewire_dir/config/pipewire/pipewire.conf.d" \
        "$pipewire_dir/config/wireplumber/main.lua.d" "$pipewire_dir/config/wireplumber/bluetooth.lua.d"
    chmod 700 "$pipewire_runtime"
    # The sink, a part of the server's configuration, comes back with it.
    cat >"$pipewire_dir/config/pipewire/pipewire.conf.d/e2e-sink.conf" <<EOF
context.objects = [
    { factory = adapter
        args = {
            factory.name     = support.null-audio-sink
            node.name        = $SINK
            node.description = "End-to-end test sink"
            media.class      = Audio/Sink
            audio.rate       = $SINK_RATE
            audio.channels   = $SINK_CHANNELS
            audio.position   = [ FL FR ]
        }
    }
]
EOF
    # No devices of the machine: no sound cards, cameras or Bluetooth. These
    # run after the packaged settings (50-*) and before they are acted on (90-*).
    cat >"$pipewire_dir/config/wireplumber/main.lua.d/60-e2e-no-devices.lua" <<EOF
alsa_monitor.enabled = false
v4l2_monitor.enabled = false
libcamera_monitor.enabled = false
EOF
    echo "bluez_monitor.enabled = false" >"$pipewire_dir/config/wireplumber/bluetooth.lua.d/60-e2e-no-devices.lua"
    cat >"$pipewire_dir/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$pipewire_runtime/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
}

start_pipewire() {
    # The session's servers run in its folders, on its bus, off the virtual
    # display (env runs them as its own process: $! is theirs).
    local session=(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$pipewire_dir/home" XDG_CONFIG_HOME="$pipewire_dir/config"
        XDG_STATE_HOME="$pipewire_dir/state" XDG_CACHE_HOME="$pipewire_dir/cache" XDG_RUNTIME_DIR="$pipewire_runtime"
        DBUS_SESSION_BUS_ADDRESS="unix:path=$pipewire_runtime/bus")
    "${session[@]}" pipewire >>"$work/pipewire.log" 2>&1 &
    sound_servers=$!
    helpers="$helpers $!"
    # The session manager and the PulseAudio server connect to it.
    wait_until 10 test -S "$pipewire_runtime/pipewire-0" || return
    "${session[@]}" wireplumber >>"$work/wireplumber.log" 2>&1 &
    sound_servers="$sound_servers $!"
    helpers="$helpers $!"
    "${session[@]}" pipewire-pulse >>"$work/pipewire-pulse.log" 2>&1 &
    sound_servers="$sound_servers $!"
    helpers="$helpers $!"
}

# WirePlumber has made the sink the default (without it, no stream would be
# linked to the sink).
session_manager_ready() {
    pw-metadata -n default 0 default.audio.sink 2>/dev/null | grep -qF "value:'{\"name\":\"$SINK\"}'"
}

# pw-top in a terminal of tmux of its own: it ends with the server.
start_top() {
    local socket=$pipewire_dir/tmux.socket
    run_tmux "$socket" new-session -d -x 250 -y 100 pw-top || fail "pw-top could not be started in tmux"
    sound_top=$(run_tmux "$socket" display-message -p '#{pid}' 2>/dev/null)
    [ -n "$sound_top" ] || fail "pw-top ended as soon as it started in tmux"
    helpers="$helpers $sound_top"
}

# pw-top's lines, drawn afresh (any key but q has it draw its screen).
top_lines() {
    local socket=$pipewire_dir/tmux.socket
    run_tmux "$socket" send-keys -t 0 r 2>/dev/null || return
    sleep 0.03
    run_tmux "$socket" capture-pane -p -t 0 2>/dev/null
}

# pw-top's lines that hold anything, for a failure's message.
top_screen() {
    local lines
    lines=$(top_lines | grep -v '^ *$' | head -n 20)
    echo "${lines:-(no screen of pw-top could be read)}"
}

graph_quantum() {
    wait_until 5 top_shows_quantum ||
        fail "pw-top showed no quantum for the sink $SINK within 5 s:"$'\n'"$(top_screen)"
}
top_shows_quantum() {
    GRAPH_QUANTUM=$(top_lines | awk -v sink="$SINK" '$NF == sink { print $3; exit }')
    [[ $GRAPH_QUANTUM =~ ^[0-9]+$ ]]
}

node_latency() {
    local names
    wait_until 5 stream_has_latency "$1" && return
    names=$({ pactl list sink-inputs; pactl list source-outputs; } 2>&1 |
        sed -n 's/^\s*\(application\|media\)\.name = "\(.*\)"$/\2/p' | paste -sd ' ')
    fail "the server told no node.latency of the stream $1 within 5 s; its streams' names: ${names:-none}"
}
stream_has_latency() {
    NODE_LATENCY=$(stream_property "$1" node.latency)
    [ -n "$NODE_LATENCY" ]
}

# The property $2 of the stream (playing or recording) whose application or
# media name is $1.
stream_property() {
    { pactl list sink-inputs; pactl list source-outputs; } 2>/dev/null | awk -v name="$1" -v key="$2" '
        function value(line) { sub(/^[^=]*= "/, "", line); sub(/"$/, "", line); return line }
        /^(Sink Input|Source Output) #/ { if (named && found != "") exit; named = 0; found = "" }
        $1 == "application.name" || $1 == "media.name" { if (value($0) == name) named = 1 }
        $1 == key { found = value($0) }
        END { if (named && found != "") print found }'
}

watch_node_errors() {
    local name=$1 out=$2
    : >"$out"
    (
        node=
        while :; do
            [ -n "$node" ] || node=$(stream_property "$name" object.id)
            if [ -n "$node" ]; then
                errors=$(top_lines | awk -v node="$node" '$2 == node { print $9; exit }')
                # A stream gone (or come again as another node) is looked up again.
                if [ -n "$errors" ]; then echo "$(date +%s.%N) $errors" >>"$out"; else node=; fi
            fi
            sleep 0.05 # with the look at pw-top, about 0.1 s
        done
    ) &
    sound_watches="$sound_watches $!"
    helpers="$helpers $!"
    watched_streams[$out]=$name
}

# A watch that has written nothing never read its stream's errors: what its
# file says (nothing) is no count of errors.
require_watch() {
    wait_until 5 test -s "$1" ||
        fail "pw-top never showed the errors of the stream ${watched_streams[$1]:-} (nothing in $1):"$'\n'"$(top_screen)"
}

# ---- Both ----

# The sound the server takes from a stream's queue ahead of playing it, in
# ms (the tone check's --ahead-ms): PulseAudio's null sink renders a block of
# the least latency its clients ask for (its readers' PULSEAUDIO_READ_MS)
# ahead of its clock; PipeWire's graph holds two cycles beyond its reports
# and takes a whole cycle at once: three of the cycle of $1 ms.
server_ahead_ms() {
    if [ "$sound_kind" = pulseaudio ]; then
        echo "$PULSEAUDIO_READ_MS"
    else
        awk -v cycle="$1" 'BEGIN { printf "%.3f", 3 * cycle }'
    fi
}

start_server_processes() {
    if [ "$sound_kind" = pulseaudio ]; then start_pulseaudio; else start_pipewire; fi
}

# Waits up to 10 s for the server to answer with the sink as its default;
# polls often, so that the time it answered is known to a few ms.
wait_for_server() {
    local end
    end=$(($(date +%s) + 10))
    until pactl info 2>/dev/null | grep -qxF "Default Sink: $SINK" &&
        { [ "$sound_kind" = pulseaudio ] || session_manager_ready; }; do
        [ "$(date +%s)" -lt "$end" ] || return 1
        sleep 0.01
    done
}

server_logs() {
    local log
    for log in pulseaudio dbus pipewire wireplumber pipewire-pulse; do
        [ -s "$work/$log.log" ] && printf '\n%s:\n%s' "$log" "$(tail -n 20 "$work/$log.log")"
    done
}

# Sets `monitor` to the command that writes the sink's monitor to its
# standard output, one channel at the sink's rate, a block at a time as the
# sink hands it over, as the client $1: parec, on PulseAudio with the null
# sink's blocks in reads of their own, on PipeWire through pipewire-pulse
# with reads of a quantum (fragments of that many bytes), each read as soon
# as the graph hands the quantum over. The server keeps what the recorder
# has not read yet, so a recorder held up loses nothing (pw-record, which
# takes each quantum in the graph's cycle, lost the quanta of the cycles it
# was held up in, and the recording joined across the loss). PipeWire's sink
# is stereo: the left channel alone is taken (mixed into one, the channels
# came summed, clipped, in one run and halved in another; a mono stream plays
# the same in both).
monitor_command() {
    if [ "$sound_kind" = pulseaudio ]; then
        monitor=(parec -d "$SINK.monitor" --latency-msec="$PULSEAUDIO_READ_MS" --rate="$SINK_RATE" --channels=1
            --format=s16le --raw --client-name="$1")
    else
        monitor=(parec -d "$SINK.monitor" --latency=$((PIPEWIRE_READ_QUANTUM * 2)) --rate="$SINK_RATE"
            --channels=1 --channel-map=front-left --format=s16le --raw --client-name="$1")
    fi
}

start_reader() {
    local monitor
    monitor_command e2e_monitor_reader
    "${monitor[@]}" >/dev/null 2>>"$work/monitor_reader.log" &
    sound_reader=$!
    helpers="$helpers $!"
}

start_recording() {
    local file=$1 monitor
    [ -z "$recorder" ] || fail "start_recording: a recording runs already"
    [ -x "$TIMED_RECORDING" ] || fail "start_recording: no e2e_timed_recording at $TIMED_RECORDING (set TIMED_RECORDING)"
    recording_file=$file recording_times=$file.times
    # A recording of the name made before is not taken for this one's start.
    rm -f "$file" "$recording_times"
    monitor_command e2e_recording
    "$TIMED_RECORDING" "$file" "$recording_times" "${monitor[@]}" >/dev/null 2>"$file.log" &
    recorder=$!
    helpers="$helpers $!"
    wait_until 10 recorded_for "$RECORDING_START_SECONDS" || fail "the monitor's recorder records nothing: $(cat "$file.log")"
    RECORDING_STARTED=$(recording_started "$recording_times" "$SINK_RATE") ||
        fail "the recording's start could not be told from its reads: $(head -n 5 "$recording_times")"
}

# Fails when the recording ended before it was stopped (the recorder ended on
# its own: the server went, or the recorder failed), with the recorder's
# standard error, or when it could not be written. Sets RECORDING_SLIP_MS:
# how much later than RECORDING_STARTED has them the sink took the samples
# at the recording's end (its timeline slipped: on PipeWire a quantum now and
# then); tells it when more than 1 ms.
stop_recording() {
    local end status
    [ -n "$recorder" ] || return
    kill -TERM "$recorder" 2>/dev/null
    wait "$recorder" 2>/dev/null
    status=$?
    forget_helper "$recorder"
    recorder=
    case $status in
    0) ;;
    1) fail "the recording $recording_file ended before it was stopped: $(cat "$recording_file.log")" ;;
    2) fail "the recording $recording_file could not be written: $(cat "$recording_file.log")" ;;
    *) fail "the recorder of $recording_file ended with status $status: $(cat "$recording_file.log")" ;;
    esac
    end=$(recording_started "$recording_times" "$SINK_RATE" last) || return
    RECORDING_SLIP_MS=$(awk -v a="$RECORDING_STARTED" -v b="$end" 'BEGIN { printf "%.1f", (b - a) * 1000 }')
    awk -v slip="$RECORDING_SLIP_MS" 'BEGIN { exit !(slip > 1 || slip < -1) }' &&
        echo "note: the sink's timeline slipped by $RECORDING_SLIP_MS ms during the recording $recording_times"
}

# How much later, in ms, the sink took the samples right before the
# wall-clock time $1 (the recording's timeline then, $2: recording_started
# ... before $1) than those a second earlier: the sound it played meanwhile
# stood that much longer in the server.
recording_slipped_before() {
    local earlier
    earlier=$(recording_started "$recording_times" "$SINK_RATE" before "$(awk -v t="$1" 'BEGIN { printf "%.6f", t - 1 }')") ||
        return
    awk -v a="$2" -v b="$earlier" 'BEGIN { printf "%.1f\n", (a - b) * 1000 }'
}

# The recording has $1 seconds of samples.
recorded_for() {
    awk -v seconds="$1" -v rate="$SINK_RATE" '$2 >= seconds * rate * 2 { found = 1; exit } END { exit !found }' \
        "$recording_times" 2>/dev/null
}

# The wall-clock time the recording's first sample was due at the sink, from
# the reads (timed in $1, at the rate $2) of its first
# $RECORDING_START_SECONDS s. The sink hands its samples over a block at a
# time, and the recorder reads each block at once: the time of a read less
# the samples before it is when the sink handed the first sample over, had it
# handed them all over as steadily, give or take the read's own delay (mostly
# under 0.3 ms). The median of these leaves out reads held up, and those of a
# sink changing its block as a client comes. PulseAudio's null sink renders a
# block (its latency, the least its clients ask for) when the block is due;
# PipeWire's graph hands a quantum over one quantum before it is due (the
# sink's timeline stays whatever the quantum: a read's samples). With $3
# "last", from the reads of the last seconds; with "before" and a wall-clock
# time $4, from those of the seconds before it (a timeline that slipped, as
# when the host paused the sink, is taken where it is then).
recording_started() {
    awk -v rate="$2" -v seconds="$RECORDING_START_SECONDS" -v last="${3:-}" -v until="${4:-0}" \
        -v ahead="$([ "$sound_kind" = pipewire ] && echo 1 || echo 0)" '
        { t[++n] = $1 - before / (2 * rate) + ahead * ($2 - before) / (2 * rate); at[n] = $1; from[n] = before; before = $2 }
        END {
            # The reads of the first (or the last, or those before a time) seconds.
            for (i = 1; i <= n; i++) {
                if (last == "before") taken = at[i] <= until && at[i] >= until - seconds
                else if (last) taken = from[i] >= before - seconds * rate * 2
                else taken = from[i] <= seconds * rate * 2
                if (taken) w[++m] = t[i]
            }
            if (!m) exit 1
            for (i = 2; i <= m; i++) for (j = i; j > 1 && w[j - 1] > w[j]; j--) { x = w[j]; w[j] = w[j - 1]; w[j - 1] = x }
            printf "%.6f\n", m % 2 ? w[(m + 1) / 2] : (w[m / 2] + w[m / 2 + 1]) / 2
        }' "$1"
}
