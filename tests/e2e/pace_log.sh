# The emulator's pace log (QJ47R_PACE_LOG, a line a second) judged, for an
# end-to-end script, sourced after e2e_session.sh: the machine keeps
# 8 million T-states a second of wall time within 1 %.

# The pace log's lines from line $1 on: each second's rate within 1 % where no
# machine time was given up. Prints them (and the log's lines of the queue
# running dry), then a summary on stderr: the least and most rate, and the
# sound queued (least, mean, most).
pace_from() {
    awk -v from="$1" '
        NR < from { next }
        { print "  " $0 }
        /^pace: / {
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
        }' "$QJ47R_PACE_LOG"
}
# Fails unless the pace log's lines from line $1 on keep real time; prints them.
judge_pace() {
    local summary status=0
    summary=$(pace_from "$1" 2>&1 >"$work/$2.pace") || status=$?
    cat "$work/$2.pace"
    echo "$2: $summary"
    [ "$status" = 0 ] || fail "$2: the machine did not keep 8 million T-states a second of wall time"
}
