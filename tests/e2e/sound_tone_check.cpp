// Checks a recording of a steady square-wave tone as the sound server played
// it: 16-bit mono samples at RATE as the recorder writes them, resampled or
// not (the levels and edges as recording.h finds them). Over the tone, less a
// quarter of a second at either end (at least SECONDS of it):
// - gaps, a level held for more than one and a half half-periods: at most
//   --most-gaps (1), and at most --most-lost (0.2) % of the samples lost in
//   them;
// - jumps, a period more than 3 % off away from any gap (sound skipped or
//   played twice): none (where the queue ran dry, the server drops the late
//   sound after the gap, so a period next to a gap is part of it);
// - the pitch, from the edges of the periods without a gap: within 0.1 %;
// - with --sounding-by (wall-clock seconds, with --start): the tone sounds by
//   then (or, where the recording itself began later, from its first sample).
// A gap the host or the server made does not count, by the one rule of
// fixtures/gap_rule.h. The host's hold-ups: --holdups (a hold-up probe's
// lines: start in wall-clock seconds, length in ms, processor) and --stops
// (the test's own stops of the program: start and end), hold-ups of one
// processor that follow each other, and a hold-up with what it meets of the
// test's own stops and of the program's waits for a processor (the probe's
// processor -1), counting as one; --queue (the program's queue: time and ms,
// from its pace log) and --start (the recording's first sample as wall-clock
// seconds) place them. The server's missed cycles: --server-misses (time and
// the server's count of the stream's missed cycles) and --cycle-ms.
//
// With --runs-dry PACE_LOG in place of the recording and its figures: every
// run dry of the queue that the pace log tells of must have a cause in the
// host's hold-ups or the server's missed cycles, by the same rule.
//
// Exits 0 when the tone passes, 1 when it does not, 2 on bad arguments or a
// recording that cannot be read.
// Usage: e2e_sound_tone_check RECORDING.raw RATE FREQUENCY_HZ SECONDS [--OPTION VALUE]...
//        e2e_sound_tone_check --runs-dry PACE_LOG [--OPTION VALUE]...
#include "fixtures/gap_rule.h"
#include "arguments.h"
#include "recording.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using fixtures::gap_rule::Span;

// Hold-ups this close count as one.
constexpr double MeetSeconds = 0.002;
// A period this much off is a jump: the rate's adjustment, a sample of the
// emulator's 64000 a second dropped or repeated, makes a period of the tone
// 1.9 % shorter or longer (as resampled by a server, a little more).
constexpr double JumpShare = 0.03;

using e2e::Number;

// Rows of numbers, as many as each line holds of `columns` (none without a file).
std::vector<std::vector<double>> ReadRows(const char* path, std::size_t columns) {
    std::vector<std::vector<double>> rows;
    if (!path) return rows;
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

// The probe's hold-ups, those of one processor that follow each other joined,
// each joined with what it meets of the program's own waits for a processor
// (the probe's processor -1: the host held the program on past its own
// hold-up) and of the test's stops.
std::vector<Span> JoinedHoldUps(const char* holdUpsPath, const char* stopsPath) {
    // The program itself held: the test's stops, and its waits for a processor.
    std::vector<Span> programHeld;
    for (const auto& row : ReadRows(stopsPath, 2))
        programHeld.push_back({row[0], row[1]});
    std::vector<std::vector<double>> rows = ReadRows(holdUpsPath, 3);
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a[2] < b[2]; });
    std::vector<Span> joined;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Span h{rows[i][0], rows[i][0] + rows[i][1] / 1000};
        while (i + 1 < rows.size() && rows[i + 1][2] == rows[i][2] && rows[i + 1][0] <= h.To + MeetSeconds) {
            ++i;
            h.To = std::max(h.To, rows[i][0] + rows[i][1] / 1000);
        }
        (rows[i][2] < 0 ? programHeld : joined).push_back(h);
    }
    for (Span& h : joined)
        for (bool grew = true; grew;) {
            grew = false;
            for (const Span& p : programHeld)
                if (p.From <= h.To + MeetSeconds && h.From <= p.To + MeetSeconds &&
                    (p.From < h.From || p.To > h.To)) {
                    h = {std::min(h.From, p.From), std::max(h.To, p.To)};
                    grew = true;
                }
        }
    joined.insert(joined.end(), programHeld.begin(), programHeld.end());
    return joined;
}

// The options, by name without the dashes; false when one is not known or
// has no value.
bool ReadOptions(int from, int argc, char** argv, std::map<std::string, const char*>& options) {
    static const char* const Known[] = {"start",    "holdups",   "stops",     "queue",      "server-misses",
                                        "cycle-ms", "most-gaps", "most-lost", "sounding-by"};
    for (int i = from; i < argc; i += 2) {
        if (i + 1 >= argc || std::strncmp(argv[i], "--", 2) != 0) return false;
        const std::string name = argv[i] + 2;
        if (std::find(std::begin(Known), std::end(Known), name) == std::end(Known)) return false;
        options[name] = argv[i + 1];
    }
    return true;
}

// What the host held and what the program queued, as the options give them.
struct Causes {
    std::vector<Span> HoldUps;
    std::vector<std::vector<double>> Queue; // time, ms
    std::vector<fixtures::gap_rule::Count> ServerMisses;
    double CycleMs = 0;

    explicit Causes(std::map<std::string, const char*>& options) {
        HoldUps = JoinedHoldUps(options["holdups"], options["stops"]);
        Queue = ReadRows(options["queue"], 2);
        for (const auto& row : ReadRows(options["server-misses"], 2))
            ServerMisses.push_back({row[0], row[1]});
    }
    // The queue the program told of last before `at` (the first when none).
    double QueuedAt(double at) const {
        double queued = Queue.empty() ? 0 : Queue.front()[1];
        for (const auto& q : Queue)
            if (q[0] <= at) queued = q[1];
        return queued;
    }
    fixtures::gap_rule::Verdict Judge(double at, double gapMs) const {
        return fixtures::gap_rule::Judge(
            at, gapMs, HoldUps, [this](double t) { return QueuedAt(t); }, [](const Span&) { return 0.0; });
    }
};

// The runs dry the pace log tells of ("run_dry at=SECONDS ..."): each must follow a hold-up of the host.
int JudgeRunsDry(const char* paceLog, const Causes& causes) {
    std::ifstream in(paceLog);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", paceLog);
        return 2;
    }
    std::size_t runs = 0, unexcused = 0;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("run_dry at=", 0) != 0) continue;
        const double at = std::strtod(line.c_str() + std::strlen("run_dry at="), nullptr);
        ++runs;
        const fixtures::gap_rule::Verdict verdict = causes.Judge(at, 0);
        const double missed = fixtures::gap_rule::MissedAround(at, causes.ServerMisses);
        if (verdict.Cause) {
            std::printf("the queue ran dry at %.3f after a hold-up of %.1f ms with %.1f ms queued\n", at,
                        verdict.Cause->Ms(), verdict.QueuedMs);
        } else if (missed > 0) {
            std::printf("the queue ran dry at %.3f with the server missing %.0f of its cycles\n", at, missed);
        } else {
            std::printf("the queue ran dry at %.3f with no hold-up of the host longer than the queue\n", at);
            ++unexcused;
        }
    }
    std::printf("%zu runs dry, %zu of them the program's own\n", runs, unexcused);
    return unexcused ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    std::map<std::string, const char*> options;
    if (argc >= 3 && std::strcmp(argv[1], "--runs-dry") == 0) {
        if (!ReadOptions(3, argc, argv, options)) {
            std::fprintf(stderr, "usage: %s --runs-dry PACE_LOG [--OPTION VALUE]...\n", argv[0]);
            return 2;
        }
        return JudgeRunsDry(argv[2], Causes(options));
    }
    if (argc < 5 || !ReadOptions(5, argc, argv, options)) {
        std::fprintf(stderr, "usage: %s RECORDING.raw RATE FREQUENCY_HZ SECONDS [--OPTION VALUE]...\n",
                     argv[0]);
        return 2;
    }
    const std::optional<double> rateGiven = Number(argv[2]), frequencyGiven = Number(argv[3]),
                                secondsGiven = Number(argv[4]);
    const std::optional<double> start = Number(options["start"] ? options["start"] : "0"),
                                cycleMs = Number(options["cycle-ms"] ? options["cycle-ms"] : "0"),
                                mostGaps = Number(options["most-gaps"] ? options["most-gaps"] : "1"),
                                mostLost = Number(options["most-lost"] ? options["most-lost"] : "0.2"),
                                soundingBy = Number(options["sounding-by"] ? options["sounding-by"] : "0");
    if (!rateGiven || *rateGiven <= 0 || !frequencyGiven || *frequencyGiven <= 0 ||
        *frequencyGiven > *rateGiven / 2 || !secondsGiven || !start || !cycleMs || !mostGaps || !mostLost ||
        !soundingBy) {
        std::fprintf(
            stderr,
            "%s: RATE and FREQUENCY_HZ must be positive (FREQUENCY_HZ at most RATE / 2), SECONDS and "
            "the options' values numbers\n",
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
    Causes causes(options);
    causes.CycleMs = *cycleMs;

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
    const double soundedAt = *start + first / rate;
    const double seconds = (end - begin) / rate;

    const double halfPeriod = rate / (2 * frequency), period = rate / frequency;
    const double nearGap = rate / 10; // a jump this soon after a gap is part of it
    std::size_t gaps = 0, hosts = 0, servers = 0, jumps = 0, gapJumps = 0;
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
            const double at = *start + run.From / rate, missingMs = 1000.0 * missing / rate;
            const fixtures::gap_rule::Verdict host = causes.Judge(at, missingMs);
            const bool server = !host.Excused && fixtures::gap_rule::ServerMissed(
                                                     at, missingMs, causes.ServerMisses, causes.CycleMs);
            ++(host.Excused ? hosts : server ? servers : gaps);
            (host.Excused || server ? excusedLost : lost) += missing;
            std::printf("gap of %.1f ms at %.3f s", missingMs, (run.From - first) / rate);
            if (host.Cause)
                std::printf(", after a hold-up of %.1f ms with %.1f ms queued%s", host.Cause->Ms(),
                            host.QueuedMs, host.Excused ? "" : ": longer than the queue was empty");
            if (server)
                std::printf(", the server missing %.0f of its cycles",
                            fixtures::gap_rule::MissedAround(at, causes.ServerMisses));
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
                if (std::fabs(length - period) > JumpShare * period) {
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
                "samples), %zu more after hold-ups longer than the queue and %zu with the server's missed "
                "cycles (%.0f samples); %zu periods more than 3 %% off (and %zu right after gaps)\n",
                seconds, measured, 100 * error, periods, gaps, 100 * lostShare, hosts, servers, excusedLost,
                jumps, gapJumps);
    bool ok = true;
    const auto failure = [&ok](const std::string& what) {
        std::printf("FAIL: %s\n", what.c_str());
        ok = false;
    };
    if (seconds < minSeconds) failure("too little of the tone");
    if (*soundingBy > 0) {
        std::printf("the tone sounds from %.3f, %.0f ms before %.3f\n", soundedAt,
                    (*soundingBy - soundedAt) * 1000, *soundingBy);
        // A recording the server began late, the tone sounding from its first
        // sample, tells only that the tone was back by then.
        const bool fromTheStart = first <= period;
        if (fromTheStart && *start > *soundingBy)
            std::printf("the recording began %.0f ms after that, the tone sounding from its first sample\n",
                        (*start - *soundingBy) * 1000);
        else if (soundedAt > *soundingBy)
            failure("the tone sounded too late");
    }
    char limit[64];
    std::snprintf(limit, sizeof limit, "more than %.0f gaps", *mostGaps);
    if (double(gaps) > *mostGaps) failure(limit);
    std::snprintf(limit, sizeof limit, "more than %g %% of the samples lost", *mostLost);
    if (100 * lostShare > *mostLost) failure(limit);
    if (jumps > 0) failure("the tone jumps (sound skipped or played twice)");
    if (std::fabs(error) > 0.001) failure("the pitch is off by more than 0.1 %");
    return ok ? 0 : 1;
}
