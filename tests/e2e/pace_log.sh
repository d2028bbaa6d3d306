# The emulator's pace log (QJ47R_PACE_LOG) read and judged, for an end-to-end
# script, sourced after e2e_session.sh, and the probe of the host's hold-ups
# (e2e_holdup_probe, which PROBE names) whose record judges it. The log's
# lines are a kind and name=value fields (ui/timer/pace_log.h): "pace" once a
# second, "run_dry", "cut" and "queue" as they come.

# Starts the probe of the host's hold-ups on every processor (and, given a
# process $2, of its waits for a processor), its record in $1, written as it
# goes with the span it watched; it runs until end_holdup_probe.
start_holdup_probe() {
    holdup_record=$1
    "$PROBE" 0 "$1" ${2:+"$2"} >"$1.summary" 2>&1 &
    holdup_probe=$!
    helpers="$helpers $holdup_probe"
}
# Ends the probe once what it saw up to now is in its record (within 0.1 s);
# fails unless it measured; prints its summary after the name $1.
end_holdup_probe() {
    sleep 0.2
    kill -TERM "$holdup_probe" 2>/dev/null
    wait "$holdup_probe" || fail "$1: the probe of the host's hold-ups could not measure: $(cat "$holdup_record.summary")"
    forget_helper "$holdup_probe"
    echo "$1: $(cat "$holdup_record.summary")"
}

# The end of the span the probe's record $1 is whole for, from its last line
# "# watched FROM THROUGH"; nothing when it tells none.
watched_through() { awk '$1 == "#" && $2 == "watched" { through = $4 } END { print through }' "$1"; }
# Waits until the probe's record $1 is whole through the wall-clock time $2
# and the LATE_START_SECONDS after it that the gap rule looks at for a cause
# (the probe writes every 0.1 s, later where the host holds it up), at most
# 10 s; status 1 when it is not by then.
LATE_START_SECONDS=0.1
wait_watched() { wait_until 10 watched_beyond "$1" "$2"; }
watched_beyond() {
    awk -v through="$(watched_through "$1")" -v t="$2" -v late="$LATE_START_SECONDS" \
        'BEGIN { exit !(through != "" && through + 0 >= t + late) }'
}

# ---- A pause of the whole machine ----
# A virtual machine frozen, or a laptop suspended, stops the monotonic clock
# that the probe, the program and a sound server keep time by, while the wall
# clock goes on: the probe's record tells of it ("# paused from A to B: ..."),
# and what was timed across it by the wall clock (a recording placed by its
# start, the test's stops) is no longer where it seems. Nothing timed so is
# the program's fault: a part of the run that fails where the probe saw such a
# pause could not be judged, and runs once more.

# The exit status of a part of a run that could not be judged for a pause.
PAUSED_STATUS=75

# The pauses the probe's record $1 tells of, one a line; status 1 when none.
machine_pauses() { [ -f "$1" ] && grep '^# paused ' "$1" | sed 's/^# //' | grep .; }

# BEFORE_FAIL of a part run by once_more_if_paused, whose probe's record
# PAUSE_RECORD names: where that record tells of a pause, the failure $1 is
# no verdict; the first time the part ends with PAUSED_STATUS, saying so, and
# the second time the failure goes on as one that could not judge.
not_judged_if_paused() {
    local pauses
    [ -n "${PAUSE_RECORD:-}" ] || return 0
    sleep 0.2 # what the probe saw is in its record within 0.1 s
    pauses=$(machine_pauses "$PAUSE_RECORD") || return 0
    if [ -z "${PAUSED_BEFORE:-}" ]; then
        echo "NOT JUDGED: $1"
        echo "$pauses" | sed 's/^/  the machine was /'
        exit "$PAUSED_STATUS"
    fi
    echo "COULD NOT JUDGE: the machine was paused in the part run once more as well:"
    echo "$pauses" | sed 's/^/  the machine was /'
}

# Runs the command after the name $1 as a part of the run, in a subshell,
# with not_judged_if_paused watching its failures; where it could not be
# judged for a pause, once more, saying why. Returns its status (a failure
# has told its reason). What the part started ends with it, the rest of the
# run's processes go on.
once_more_if_paused() {
    # (Its locals' names are its own: the part sees the caller's variables.)
    local once_more_part=$1 once_more_status once_more_paused=
    shift
    for (( ; ; )); do
        (
            trap "end_started $pid $wm_pid $helpers" EXIT
            BEFORE_FAIL=not_judged_if_paused PAUSED_BEFORE=$once_more_paused
            "$@"
        )
        once_more_status=$?
        [ "$once_more_status" = "$PAUSED_STATUS" ] && [ -z "$once_more_paused" ] || return "$once_more_status"
        echo "$once_more_part: the machine was paused, so it runs once more"
        once_more_paused=1
    done
}

# An awk function: the number in the field `name` of the line (-1 without one).
# The pace at which the queue closes a distance from its target under a steady
# tone, judged: 80 % of the rate's adjustment at its most (0.05 %).
QUEUE_CLOSING_MS_PER_SECOND=0.4
# The longest from the end of a hold-up to the cut of the sound that piled up
# in the server meanwhile: the queue stood beyond its target for 0.3 s, and
# a tick or two more.
PILE_CUT_SECONDS=0.5

PACE_FIELD='function field(name,   i) {
    for (i = 2; i <= NF; i++) if (index($i, name "=") == 1) return substr($i, length(name) + 2) + 0
    return -1
}'

# The values of the field $2 in the lines of kind $1 from line $3 on (1 when
# not given), one a line.
pace_values() {
    awk -v kind="$1" -v name="$2=" -v from="${3:-1}" '
        NR >= from && $1 == kind {
            for (i = 2; i <= NF; i++)
                if (index($i, name) == 1) print substr($i, length(name) + 1)
        }' "$QJ47R_PACE_LOG"
}
# The lines of kind $1 from line $2 on (1 when not given), as they stand.
pace_lines_of() { awk -v kind="$1" -v from="${2:-1}" 'NR >= from && $1 == kind' "$QJ47R_PACE_LOG"; }
# The log's length in lines: where the lines of what comes next begin, less one.
pace_length() { wc -l <"$QJ47R_PACE_LOG"; }

# Fails unless every second of the pace log from line $1 on (the name of the
# stretch: $2) kept 8 million T-states a second of wall time within 1 %, and
# at least 3 of them were judged so: a second that gave machine time up is
# not judged by its rate, but it must have been held up at least that long,
# by a hold-up of the host or of the program that the probe saw in it (or
# within a quarter of a second before: the time is given up at the tick
# after) or one of the test's own stops, in the records $3... (the probe's
# lines "start ms processor", the stops' "start end"). A program that cannot
# keep up gives time up in every second, with nothing that held it. Prints
# the log's lines and a summary; where it fails, the record around the
# seconds that failed.
judge_pace() {
    local from=$1 name=$2 verdict status
    shift 2
    sed "s/^/  /" <(tail -n +"$from" "$QJ47R_PACE_LOG")
    verdict=$(awk -v from="$from" -v paceLog="$QJ47R_PACE_LOG" '
        '"$PACE_FIELD"'
        # The records first: each hold-up and stop, its start and end.
        FILENAME != paceLog {
            if (NF == 3 && $1 ~ /^[0-9.]+$/) { heldFrom[++held] = $1; heldTo[held] = $1 + $2 / 1000 }
            else if (NF == 2 && $1 ~ /^[0-9.]+$/) { heldFrom[++held] = $1; heldTo[held] = $2 }
            next
        }
        FNR < from || $1 != "pace" { next }
        {
            rate = field("tstates_per_second")
            givenUp = field("given_up_ms")
            at = field("at")
            if (givenUp > 0) {
                longest = 0
                for (i = 1; i <= held; i++)
                    if (heldTo[i] >= at - field("span_ms") / 1000 - 0.25 && heldFrom[i] <= at &&
                        (heldTo[i] - heldFrom[i]) * 1000 > longest)
                        longest = (heldTo[i] - heldFrom[i]) * 1000
                if (longest >= givenUp) { excused++; next }
                if (++unexcused <= 3) {
                    faults = faults sprintf(" %.3f", at)
                    told = told sprintf("; %.1f ms at %.3f, held up %.1f ms at most", givenUp, at, longest)
                }
                next
            }
            if (n++ == 0 || rate < slow) slow = rate
            if (n == 1 || rate > fast) fast = rate
            if ((rate < 7920000 || rate > 8080000) && ++bad <= 3) faults = faults sprintf(" %.3f", at)
        }
        END {
            printf "pace %d to %d T-states per second of wall time over %d seconds", slow, fast, n
            if (excused) printf "; %d seconds that gave machine time up after a hold-up at least as long not judged by their rate", excused
            if (unexcused) printf "; %d seconds gave machine time up with no hold-up or stop as long%s", unexcused, told
            if (n < 3) printf "; fewer than 3 seconds judged by their rate"
            failed = n < 3 || bad > 0 || unexcused > 0
            if (failed && faults != "") printf "\nfaults at%s (wall-clock seconds)", faults
            exit failed
        }' "$@" "$QJ47R_PACE_LOG")
    status=$?
    echo "$name: $verdict"
    if [ "$status" != 0 ]; then
        show_faults_record <(echo "$verdict") "$@"
        fail "$name: the machine did not keep 8 million T-states a second of wall time"
    fi
}

# Fails unless the sound queued kept within 10 ms of its target from
# wall-clock time $1 to $2 (the name of the stretch: $3), as the pace log's
# seconds tell it (a line's second ends at its time): on average over the
# stretch, and back within 2 s whenever it stood beyond (sound the server
# piled up, cut once it stood beyond the target for a while); at least 3
# seconds of it. A second in which the queue ran dry (the host held the
# program up longer than the queue, and the target grew) is not judged. Nor
# is one, in the average, from a hold-up of the program to a cut that came
# within PILE_CUT_SECONDS of its end: a server held up with it may not make
# up the cycles it missed (PipeWire's graph, unless it runs in real time),
# and what the program made up meanwhile stands in its queue until cut. A
# queue that fell short of a target that grew when the server told of a run
# dry late (once the queue was back) grows to it by the rate's adjustment
# under a steady tone, no faster than 0.05 % (half a millisecond a second):
# from the first second after such a run dry, it must close the distance at
# least at 80 % of that pace (and is not counted in the average meanwhile).
# Prints the mean, the worst and what closed; where it fails, the record
# around the second that failed (show_record), with the probe's record
# $HOLDUP_RECORD when set.
judge_queue() {
    local verdict status
    verdict=$(awk -v from="$1" -v to="$2" -v closing="$QUEUE_CLOSING_MS_PER_SECOND" -v pileCut="$PILE_CUT_SECONDS" '
        '"$PACE_FIELD"'
        # First reading: the stretches from a hold-up to the cut of what piled up in it.
        FNR == NR {
            if ($1 == "hold_up") { heldFrom = field("at"); heldTo = heldFrom + field("ms") / 1000 }
            else if ($1 == "cut" && heldTo && field("at") >= heldTo && field("at") <= heldTo + pileCut) {
                pileFrom[++piles] = heldFrom; pileTo[piles] = field("at"); heldTo = 0
            }
            next
        }
        $1 != "pace" { next }
        {
            at = field("at")
            dry = field("runs_dry") != runsDry
            runsDry = field("runs_dry")
            off = field("mean_ms") - field("target_ms")
            # Short of the target after a run dry: the distance may close at the rate, no faster.
            if (dry) { short = 0; shortFrom = -1 }
            else if (shortFrom < 0) { shortFrom = at; short = -off }
            if (off >= -10) short = 0
            if (at - field("span_ms") / 1000 < from || at > to) next
            if (dry) { skipped++; next }
            piled = 0
            for (i = 1; i <= piles; i++) if (pileFrom[i] <= at && pileTo[i] >= at - field("span_ms") / 1000) piled = 1
            if (off < -10 && short > 10) {
                allowed = short - closing * (at - shortFrom)
                if (-off > allowed + 3) { slow++; slowAt = at; slowOff = off; slowAllowed = allowed }
                else closed++
                next
            }
            out = (off > 10 || off < -10) ? out + 1 : 0
            if (out == 1) outFrom = at
            if (out > longest) { longest = out; longestAt = outFrom }
            if (piled) { cut++; next }
            n++; sum += off
            if (n == 1 || off * off > worst * worst) { worst = off; worstAt = at }
        }
        END {
            if (n + closed + cut < 3) { printf "%d seconds told of (and %d in which the queue ran dry)", n + closed + cut, skipped; exit 1 }
            if (n) printf "the sound queued %+.1f ms from its target on average over %d seconds, %+.1f ms at worst (at %.3f)", sum / n, n, worst, worstAt
            if (longest) printf ", %d seconds in a row beyond 10 ms", longest
            if (closed) printf "; %d seconds short of a target grown by a run dry told late, closing at the rate", closed
            if (slow) printf "; %d seconds short of it by more than the rate closes (%.1f ms at %.3f, %.1f allowed)", slow, -slowOff, slowAt, slowAllowed
            if (cut) printf "; %d seconds from a hold-up to the cut of what piled up in it not in the average", cut
            if (skipped) printf "; %d seconds in which the queue ran dry not judged", skipped
            failed = (n && (sum / n > 10 || sum / n < -10)) || longest > 2 || slow > 0
            # Where: the seconds beyond for longest, or short by more than the rate closes, or the worst.
            if (failed) printf "\nfaults at %.3f (wall-clock seconds)", longest > 2 ? longestAt : slow ? slowAt : worstAt
            exit failed
        }' "$QJ47R_PACE_LOG" "$QJ47R_PACE_LOG")
    status=$?
    if [ "$status" != 0 ]; then
        echo "$3: $verdict"
        # The seconds told of are those before each line's time.
        show_faults_record <(echo "$verdict") ${HOLDUP_RECORD:-}
        fail "$3: not within 10 ms of the target"
    fi
    echo "$3: $verdict"
}

# The record around a fault, for a failed check: the pace log's lines of the
# wall-clock seconds $1 to $2 (when there is a log), then the hold-ups of the
# host (a processor's), the program's waits for a processor (processor -1) and
# the test's own stops in the records $3... (the probe's, the stops') that the
# span meets, in the order of their starts, and the span the probe watched.
show_record() {
    local from=$1 to=$2
    shift 2
    echo "the record from $from to $to:"
    if [ -n "${QJ47R_PACE_LOG:-}" ]; then
        awk -v from="$from" -v to="$to" "$PACE_FIELD"'
            { at = field("at") }
            at >= from && at <= to { print "  " $0; n++ }
            END { if (!n) print "  (no line of the pace log)" }' "$QJ47R_PACE_LOG"
    fi
    [ $# -gt 0 ] || return 0
    # In the order of their times (a line of the probe'"'"'s about itself by the
    # time it tells first).
    cat "$@" | awk '{ print ($1 ~ /^[0-9.]+$/ ? $1 : $2 == "thread" ? $7 : $2 == "paused" ? $4 : 0) "\t" $0 }' |
        sort -n -k1,1 | cut -f2- | awk -v from="$from" -v to="$to" '
        $1 == "#" && $2 == "watched" { watched = "  (the probe watched from " $3 " to " $4 ")"; next }
        $1 == "#" && $2 == "paused" && $4 <= to && $6 + 0 >= from { sub(/^# /, ""); print "  the machine was " $0; n++; next }
        # Where the program'"'"'s thread was: a line for each stay on a processor, after the rest.
        $1 == "#" && $2 == "thread" && $7 <= to && $9 >= from {
            if (places && $5 == cpu[places] && $7 <= placeTo[places] + 0.002) { placeTo[places] = $9; next }
            cpu[++places] = $5; place[places] = $7; placeTo[places] = $9
            next
        }
        $1 !~ /^[0-9.]+$/ { next }
        NF == 3 && $1 <= to && $1 + $2 / 1000 >= from {
            if ($3 < 0) printf "  the program waited for a processor at=%s ms=%s\n", $1, $2
            else printf "  the host held processor %s up at=%s ms=%s\n", $3, $1, $2
            n++
        }
        NF == 2 && $1 <= to && $2 >= from {
            printf "  the test stopped the program at=%s ms=%.1f\n", $1, ($2 - $1) * 1000
            n++
        }
        END {
            for (i = 1; i <= places; i++)
                printf "  the program'"'"'s thread was on processor %s from %s to %s\n", cpu[i], place[i], placeTo[i]
            if (!n && !places) print "  (no hold-up of the host, no wait of the program for a processor, no stop of the test)"
            if (watched) print watched
        }'
}

# show_record around each fault a failed check named in its verdict $1 (a
# line "faults at T..."): from a second before to a second after.
show_faults_record() {
    local verdict=$1 t
    shift
    for t in $(sed -n 's/.*faults at \([0-9. ]*\) (wall-clock seconds)$/\1/p' "$verdict"); do
        show_record "$(awk -v t="$t" 'BEGIN { printf "%.3f", t - 1 }')" \
            "$(awk -v t="$t" 'BEGIN { printf "%.3f", t + 1 }')" "$@"
    done
}
