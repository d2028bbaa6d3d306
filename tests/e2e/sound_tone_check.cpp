// Checks a recording of a steady square-wave tone as the sound server played
// it: 16-bit mono samples at 64000 Hz as parec writes them. Over the tone,
// less a quarter of a second at either end (at least SECONDS of it):
// - gaps, a level held for more than one and a half half-periods: at most one,
//   and at most 0.2 % of the samples lost in them;
// - jumps, a period more than 2 % off away from any gap (sound skipped or
//   played twice): none (where the queue ran dry, the server drops the late
//   sound after the gap, so a period next to a gap is part of it);
// - the pitch, over the periods without a gap: within 0.1 %.
// With START (the recording's first sample as wall-clock seconds), HOLDUPS (a
// hold-up probe's lines: start in wall-clock seconds, length in ms,
// processor), STOPS (the test's own stops of the program: start and end in
// wall-clock seconds) and DELAYS (the server's reports: time, the queue and
// the device's buffer in ms, the program's target), a gap is excused when a
// hold-up longer than the queue at its start began in the second before it:
// no program plays through a hold-up longer than what it holds. Hold-ups of
// one processor that follow each other, and a hold-up with what it meets of
// the test's own stops and of the program's waits for a processor (HOLDUPS'
// processor -1), count as one. An excused gap must not last longer than
// the queue was empty (the hold-up less the queue), give or take 20 ms: the
// sound breaks off only for the sound that was missing; but after a hold-up
// beyond the emulator's catch-up limit (200 ms and a tick, less than the time
// missed is made up) the queue starts afresh, and the gap may be longer.
// Usage: e2e_sound_tone_check RECORDING.raw FREQUENCY_HZ SECONDS [START HOLDUPS STOPS DELAYS]
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr double Rate = 64000;
// Hold-ups this close count as one.
constexpr double MeetSeconds = 0.002;
// A gap may outlast the time the queue was empty by this much (where the
// server played, and the recording's own granularity).
constexpr double GapSlackMs = 20;
// The most the emulator makes up after a hold-up.
constexpr double CatchUpLimitMs = 210;

std::vector<std::int16_t> ReadSamples(const char* path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto lo = static_cast<std::uint8_t>(bytes[2 * i]);
        const auto hi = static_cast<std::uint8_t>(bytes[2 * i + 1]);
        samples[i] = static_cast<std::int16_t>(lo | (hi << 8));
    }
    return samples;
}

// Rows of numbers, as many as each line holds of `columns`.
std::vector<std::vector<double>> ReadRows(const char* path, std::size_t columns) {
    std::vector<std::vector<double>> rows;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<double> row;
        const char* p = line.c_str();
        char* end = nullptr;
        for (double v = std::strtod(p, &end); end != p && row.size() < columns; v = std::strtod(p, &end)) {
            row.push_back(v);
            p = end;
        }
        if (row.size() == columns) rows.push_back(row);
    }
    return rows;
}

struct Interval {
    double From, To; // wall-clock seconds
    double Ms() const { return (To - From) * 1000; }
};

// The probe's hold-ups, those of one processor that follow each other joined,
// each joined with what it meets of the program's own waits for a processor
// (the probe's processor -1: the host held the program on past its own
// hold-up) and of the test's stops.
std::vector<Interval> HoldUps(const char* holdUpsPath, const char* stopsPath) {
    // The program itself held: the test's stops, and its waits for a processor.
    std::vector<Interval> programHeld;
    for (const auto& row : ReadRows(stopsPath, 2))
        programHeld.push_back({row[0], row[1]});
    std::vector<std::vector<double>> rows = ReadRows(holdUpsPath, 3);
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a[2] < b[2]; });
    std::vector<Interval> joined;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Interval h{rows[i][0], rows[i][0] + rows[i][1] / 1000};
        while (i + 1 < rows.size() && rows[i + 1][2] == rows[i][2] && rows[i + 1][0] <= h.To + MeetSeconds) {
            ++i;
            h.To = std::max(h.To, rows[i][0] + rows[i][1] / 1000);
        }
        (rows[i][2] < 0 ? programHeld : joined).push_back(h);
    }
    for (Interval& h : joined)
        for (bool grew = true; grew;) {
            grew = false;
            for (const Interval& p : programHeld)
                if (p.From <= h.To + MeetSeconds && h.From <= p.To + MeetSeconds &&
                    (p.From < h.From || p.To > h.To)) {
                    h = {std::min(h.From, p.From), std::max(h.To, p.To)};
                    grew = true;
                }
        }
    joined.insert(joined.end(), programHeld.begin(), programHeld.end());
    return joined;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 8) {
        std::fprintf(stderr, "usage: %s RECORDING.raw FREQUENCY_HZ SECONDS [START HOLDUPS STOPS DELAYS]\n",
                     argv[0]);
        return 2;
    }
    const std::vector<std::int16_t> s = ReadSamples(argv[1]);
    const double frequency = std::atof(argv[2]);
    const double minSeconds = std::atof(argv[3]);
    if (frequency <= 0) return 2;
    const bool judgeHoldUps = argc == 8;
    const double start = judgeHoldUps ? std::atof(argv[4]) : 0;
    const std::vector<Interval> holdUps = judgeHoldUps ? HoldUps(argv[5], argv[6]) : std::vector<Interval>{};
    const std::vector<std::vector<double>> delays =
        judgeHoldUps ? ReadRows(argv[7], 4) : std::vector<std::vector<double>>{};
    // The queue the server reported last before `at` (the first report when none).
    const auto queuedAt = [&delays](double at) {
        double queued = delays.empty() ? 0 : delays.front()[1];
        for (const auto& d : delays)
            if (d[0] <= at) queued = d[1];
        return queued;
    };

    std::size_t first = 0, last = s.size();
    while (first < s.size() && s[first] == 0)
        ++first;
    while (last > first && s[last - 1] == 0)
        --last;
    if (first == s.size()) {
        std::printf("FAIL: %.2f s recorded, all silent\n", s.size() / Rate);
        return 1;
    }
    const auto margin = static_cast<std::size_t>(Rate / 4);
    if (last - first < 2 * margin) {
        std::printf("FAIL: the tone lasted only %.2f s\n", (last - first) / Rate);
        return 1;
    }
    const std::size_t begin = first + margin, end = last - margin;
    const double seconds = (end - begin) / Rate;

    const double halfPeriod = Rate / (2 * frequency), period = Rate / frequency;
    const auto longestRun = static_cast<std::size_t>(std::ceil(1.5 * halfPeriod));
    const auto nearGap = static_cast<std::size_t>(Rate / 10); // a jump this soon after a gap is part of it
    std::size_t gaps = 0, excused = 0, lost = 0, excusedLost = 0, jumps = 0, gapJumps = 0;
    std::size_t gapEnd = 0;                     // where the last gap ended
    std::size_t periods = 0, periodSamples = 0; // periods without a gap, and their length
    std::size_t run = 1, lastEdge = 0;
    bool gapSinceEdge = false;
    for (std::size_t i = begin + 1; i < end; ++i) {
        if (s[i] == s[i - 1]) {
            ++run;
            continue;
        }
        if (run > longestRun) {
            // A gap: the level held from i - run to i.
            const std::size_t missing = run - static_cast<std::size_t>(std::lround(halfPeriod));
            const double at = start + double(i - run) / Rate, missingMs = 1000.0 * double(missing) / Rate;
            const Interval* cause = nullptr;
            for (const Interval& h : holdUps)
                if (h.From >= at - 1.0 && h.From <= at + 0.1 && h.Ms() > queuedAt(h.From) &&
                    (!cause || h.Ms() - queuedAt(h.From) > cause->Ms() - queuedAt(cause->From)))
                    cause = &h;
            const double emptyMs = cause ? cause->Ms() - queuedAt(cause->From) : 0;
            const bool afresh = emptyMs > CatchUpLimitMs;
            const bool excuse = cause && (afresh || missingMs <= emptyMs + GapSlackMs);
            ++(excuse ? excused : gaps);
            (excuse ? excusedLost : lost) += missing;
            std::printf("gap of %.1f ms at %.3f s", missingMs, double(i - run - first) / Rate);
            if (cause)
                std::printf(", after a hold-up of %.1f ms with %.1f ms queued%s\n", cause->Ms(),
                            queuedAt(cause->From), excuse ? "" : ": longer than the queue was empty");
            else
                std::printf("\n");
            gapSinceEdge = true;
            gapEnd = i;
        }
        run = 1;
        if (s[i - 1] != 0) continue; // a rising edge ends a period
        if (lastEdge != 0) {
            const std::size_t length = i - lastEdge;
            if (!gapSinceEdge) {
                ++periods;
                periodSamples += length;
                if (std::fabs(double(length) - period) > 0.02 * period) {
                    const bool afterGap = gapEnd != 0 && i <= gapEnd + nearGap;
                    if (!afterGap && jumps < 5)
                        std::printf("a period of %zu samples at %.3f s\n", length, double(i - first) / Rate);
                    ++(afterGap ? gapJumps : jumps);
                }
            }
        }
        lastEdge = i;
        gapSinceEdge = false;
    }
    const double measured = periodSamples ? double(periods) * Rate / double(periodSamples) : 0;
    const double error = measured / frequency - 1;
    const double lostShare = double(lost) / double(end - begin);
    std::printf("tone of %.2f s checked: %.3f Hz (%+.3f %%) over %zu whole periods; %zu gaps (%.3f %% of the "
                "samples), %zu more after hold-ups longer than the queue (%zu samples); %zu periods more "
                "than 2 %% off (and %zu right after gaps)\n",
                seconds, measured, 100 * error, periods, gaps, 100 * lostShare, excused, excusedLost, jumps,
                gapJumps);
    bool ok = true;
    const auto failure = [&ok](const char* what) {
        std::printf("FAIL: %s\n", what);
        ok = false;
    };
    if (seconds < minSeconds) failure("too little of the tone");
    if (gaps > 1) failure("more than one gap");
    if (lostShare > 0.002) failure("more than 0.2 % of the samples lost");
    if (jumps > 0) failure("the tone jumps (sound skipped or played twice)");
    if (std::fabs(error) > 0.001) failure("the pitch is off by more than 0.1 %");
    return ok ? 0 : 1;
}
