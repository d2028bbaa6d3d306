// Checks a recording of a steady square-wave tone as the sound server played
// it: 16-bit mono samples at RATE as parec writes them, resampled or not (the
// levels and edges as recording.h finds them). Over the tone, less a quarter
// of a second at either end (at least SECONDS of it):
// - gaps, a level held for more than one and a half half-periods: at most one,
//   and at most 0.2 % of the samples lost in them;
// - jumps, a period more than 2 % off away from any gap (sound skipped or
//   played twice): none (where the queue ran dry, the server drops the late
//   sound after the gap, so a period next to a gap is part of it);
// - the pitch, from the edges of the periods without a gap: within 0.1 %.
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
// Exits 0 when the tone passes, 1 when it does not, 2 on bad arguments or a
// recording that cannot be read.
// Usage: e2e_sound_tone_check RECORDING.raw RATE FREQUENCY_HZ SECONDS [START HOLDUPS STOPS DELAYS]
// (The form without RATE, that of the scripts written before it, reads 64000 Hz.)
#include "recording.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

// The rate of the recordings of the scripts that give none.
constexpr double FormerRate = 64000;
// Hold-ups this close count as one.
constexpr double MeetSeconds = 0.002;
// A gap may outlast the time the queue was empty by this much (where the
// server played, and the recording's own granularity).
constexpr double GapSlackMs = 20;
// The most the emulator makes up after a hold-up.
constexpr double CatchUpLimitMs = 210;

// The number the whole of `text` gives; nothing when it is not one.
std::optional<double> Number(const char* text) {
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(value)) return std::nullopt;
    return value;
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
    // Without RATE: the former form, of 64000 Hz recordings.
    const bool former = argc == 4 || argc == 8;
    if (argc != 5 && argc != 9 && !former) {
        std::fprintf(stderr,
                     "usage: %s RECORDING.raw RATE FREQUENCY_HZ SECONDS [START HOLDUPS STOPS DELAYS]\n",
                     argv[0]);
        return 2;
    }
    std::vector<const char*> arg(argv, argv + argc);
    if (former) arg.insert(arg.begin() + 2, nullptr); // RATE
    const std::optional<double> rateGiven = former ? FormerRate : Number(arg[2]);
    const std::optional<double> frequencyGiven = Number(arg[3]), secondsGiven = Number(arg[4]);
    if (!rateGiven || *rateGiven <= 0 || !frequencyGiven || *frequencyGiven <= 0 ||
        *frequencyGiven > *rateGiven / 2 || !secondsGiven) {
        std::fprintf(
            stderr,
            "%s: RATE and FREQUENCY_HZ must be positive (FREQUENCY_HZ at most RATE / 2), SECONDS a number\n",
            argv[0]);
        return 2;
    }
    const double rate = *rateGiven, frequency = *frequencyGiven, minSeconds = *secondsGiven;
    const std::optional<std::vector<std::int16_t>> samples = e2e::ReadRawSamples(argv[1]);
    if (!samples) {
        std::fprintf(stderr, "%s: cannot read %s as 16-bit samples\n", argv[0], argv[1]);
        return 2;
    }
    const e2e::SquareWave wave(*samples, rate);
    const bool judgeHoldUps = arg.size() == 9;
    const std::optional<double> startGiven = judgeHoldUps ? Number(arg[5]) : 0.0;
    if (!startGiven) {
        std::fprintf(stderr, "%s: START must be wall-clock seconds\n", argv[0]);
        return 2;
    }
    const double start = *startGiven;
    const std::vector<Interval> holdUps = judgeHoldUps ? HoldUps(arg[6], arg[7]) : std::vector<Interval>{};
    const std::vector<std::vector<double>> delays =
        judgeHoldUps ? ReadRows(arg[8], 4) : std::vector<std::vector<double>>{};
    // The queue the server reported last before `at` (the first report when none).
    const auto queuedAt = [&delays](double at) {
        double queued = delays.empty() ? 0 : delays.front()[1];
        for (const auto& d : delays)
            if (d[0] <= at) queued = d[1];
        return queued;
    };

    // Where the tone starts and ends, in samples from the recording's start (between two, where it crosses).
    const double first = wave.FirstSounding(), last = wave.LastSounding();
    if (first >= last) {
        std::printf("FAIL: %.2f s recorded, all silent\n", wave.Size() / rate);
        return 1;
    }
    const double margin = rate / 4;
    if (last - first < 2 * margin) {
        std::printf("FAIL: the tone lasted only %.2f s\n", (last - first) / rate);
        return 1;
    }
    const double begin = first + margin, end = last - margin;
    const double seconds = (end - begin) / rate;

    const double halfPeriod = rate / (2 * frequency), period = rate / frequency;
    const double nearGap = rate / 10; // a jump this soon after a gap is part of it
    std::size_t gaps = 0, excused = 0, jumps = 0, gapJumps = 0;
    double lost = 0, excusedLost = 0; // samples
    std::optional<double> gapEnd;     // where the last gap ended
    std::size_t periods = 0;          // periods without a gap
    double periodSamples = 0;         // and their length
    std::optional<double> lastEdge;   // the last edge into the sounding level
    bool gapSinceEdge = false;
    const std::vector<e2e::Run> runs = wave.Runs(begin, end);
    // Each run but the last, which the end cuts, ends at an edge.
    for (std::size_t r = 0; r + 1 < runs.size(); ++r) {
        const e2e::Run& run = runs[r];
        const double edge = run.To;
        if (e2e::IsGap(run, halfPeriod)) {
            const double missing = run.Length() - halfPeriod;
            const double at = start + run.From / rate, missingMs = 1000.0 * missing / rate;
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
            std::printf("gap of %.1f ms at %.3f s", missingMs, (run.From - first) / rate);
            if (cause)
                std::printf(", after a hold-up of %.1f ms with %.1f ms queued%s\n", cause->Ms(),
                            queuedAt(cause->From), excuse ? "" : ": longer than the queue was empty");
            else
                std::printf("\n");
            gapSinceEdge = true;
            gapEnd = edge;
        }
        if (run.Sounding) continue; // an edge into the sounding level ends a period
        if (lastEdge) {
            const double length = edge - *lastEdge;
            if (!gapSinceEdge) {
                ++periods;
                periodSamples += length;
                if (std::fabs(length - period) > 0.02 * period) {
                    const bool afterGap = gapEnd && edge <= *gapEnd + nearGap;
                    if (!afterGap && jumps < 5)
                        std::printf("a period of %.1f samples at %.3f s\n", length, (edge - first) / rate);
                    ++(afterGap ? gapJumps : jumps);
                }
            }
        }
        lastEdge = edge;
        gapSinceEdge = false;
    }
    const double measured = periodSamples > 0 ? double(periods) * rate / periodSamples : 0;
    const double error = measured / frequency - 1;
    const double lostShare = lost / (end - begin);
    std::printf("tone of %.2f s checked: %.3f Hz (%+.3f %%) over %zu whole periods; %zu gaps (%.3f %% of the "
                "samples), %zu more after hold-ups longer than the queue (%.0f samples); %zu periods more "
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
