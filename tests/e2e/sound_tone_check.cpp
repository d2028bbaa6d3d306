// Checks a recording of a steady square-wave tone as the sound server played
// it: 16-bit mono samples at RATE as the recorder writes them, resampled or
// not (the levels and edges as recording.h finds them). Over the tone, less a
// quarter of a second at either end (at least SECONDS of it):
// - every half-period within one of the emulator's samples (64000 a second:
//   the rate's adjustment drops or repeats single samples, and only those)
//   and a third of a recorded sample (where a resampled edge lies) of its
//   level's length, but where sound was lost: each loss must be excused by
//   the one rule of fixtures/gap_rule.h, but at most --most-gaps (0) others
//   and --most-lost (0.2) % of the samples lost in them. Sound is lost in a
//   gap, a level held for more than one and a half half-periods, and in a
//   shorter stretch of half-periods off their length where the silent level
//   stands in place of the sounding one and the tone goes on in phase after
//   it (the samples lost so); where the queue ran dry, the server drops the
//   late sound after a gap, so a half-period next to one is part of it;
// - what no hold-up excuses: sound skipped or played twice (a stretch after
//   which the tone's phase moved by other than whole periods), and the
//   sounding level inside a silent half-period;
// - the pitch, from the edges of the periods without a gap: within 0.1 %;
// - with --sounding-by (wall-clock seconds, with --start): the tone sounds by
//   then (or, where the recording itself began later, from its first sample).
// The causes a loss is judged by: --holdups (a hold-up probe's lines: start
// in wall-clock seconds, length in ms, processor; and its lines "# thread on
// processor N from A to B", where the program's thread was) and --stops (the
// test's own stops of the program: start and end), hold-ups of one processor
// that follow each other, and a hold-up with what it meets of the test's own
// stops and of the program's waits for a processor (the probe's processor
// -1), counting as one (the record's line "# watching N processors" tells
// over how many the host's hold-ups are averaged within a hold-up of the
// program); --pace (the program's pace log: its queue, its own hold-ups, the
// silences it put in), or for a player that keeps none --queued-ms (the
// sound the server holds of it); --start (the recording's first sample as
// wall-clock seconds) places the losses among them; --ahead-ms, the sound the
// server takes from the queue ahead of playing it (PulseAudio's sink: a
// block of its latency; PipeWire: three of its graph's cycles). The server's
// missed cycles: --server-misses (time and the server's count of the
// stream's missed cycles) and --cycle-ms (the graph's cycle).
//
// With --runs-dry PACE_LOG in place of the recording and its figures: every
// run dry of the queue that the pace log tells of must have a cause in the
// host's hold-ups or the server's missed cycles, by the same rule.
//
// Exits 0 when the tone passes; 1 when it does not, with a line "faults at"
// and the wall-clock times of the first faults (where the test shows the
// record of the program and the host); 2 on bad arguments, a recording, pace
// log, hold-ups, stops or missed cycles named that cannot be read, a probe's
// record whose span (its line "# watched FROM THROUGH") does not cover the
// hold-ups that judge the losses (a probe that ended early, or began late,
// saw nothing there, which is no quiet host), or one that tells of a pause of
// the whole machine (its line "# paused from A to B") in the recording or
// among the hold-ups that judge it: the wall clock went on past the clocks
// that the probe, the program and the server keep time by, so the recording
// and the records no longer meet where they should.
// Usage: e2e_sound_tone_check RECORDING.raw RATE FREQUENCY_HZ SECONDS [--OPTION VALUE]...
//        e2e_sound_tone_check --runs-dry PACE_LOG [--OPTION VALUE]...
#include "fixtures/gap_rule.h"
#include "fixtures/pace_record.h"
#include "arguments.h"
#include "recording.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using fixtures::gap_rule::Span;

// Hold-ups this close count as one.
constexpr double MeetSeconds = 0.002;
// The emulator's samples a second: a half-period may be one of them shorter
// or longer than its level's length; and how far a recorded edge may lie
// from where it was, in the recording's samples.
constexpr double EmulatorRate = 64000, EdgeSamples = 1.0 / 3;

using e2e::Number;

// Rows of numbers, as many as each line holds of `columns` (none without a
// file); nothing when a file named cannot be read.
std::optional<std::vector<std::vector<double>>> ReadRows(const char* path, std::size_t columns,
                                                         const char* what) {
    std::vector<std::vector<double>> rows;
    if (!path) return rows;
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "cannot read %s %s\n", what, path);
        return std::nullopt;
    }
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

// What held the program, by the probe's record and the test's stops.
struct Held {
    // The probe's hold-ups, those of one processor that follow each other
    // joined, each joined with what it meets of the program's own waits for a
    // processor (the probe's processor -1: the host held the program on past
    // its own hold-up) and of the test's stops; and those waits and stops.
    std::vector<Span> HoldUps;
    // Each processor's hold-ups, joined.
    std::vector<fixtures::gap_rule::OnProcessor> EachProcessor;
};

// What held the program; nothing when a file named cannot be read.
std::optional<Held> HeldBy(const char* holdUpsPath, const char* stopsPath) {
    const auto stops = ReadRows(stopsPath, 2, "the test's stops");
    auto holdUps = ReadRows(holdUpsPath, 3, "the host's hold-ups");
    if (!stops || !holdUps) return std::nullopt;
    Held held;
    // The program itself held: the test's stops, and its waits for a processor.
    std::vector<Span> programHeld;
    for (const auto& row : *stops)
        programHeld.push_back({row[0], row[1]});
    std::vector<std::vector<double>>& rows = *holdUps;
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a[2] < b[2]; });
    std::vector<Span> joined;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Span h{rows[i][0], rows[i][0] + rows[i][1] / 1000};
        while (i + 1 < rows.size() && rows[i + 1][2] == rows[i][2] && rows[i + 1][0] <= h.To + MeetSeconds) {
            ++i;
            h.To = std::max(h.To, rows[i][0] + rows[i][1] / 1000);
        }
        if (rows[i][2] < 0) {
            programHeld.push_back(h);
        } else {
            joined.push_back(h);
            held.EachProcessor.push_back({int(rows[i][2]), h});
        }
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
    held.HoldUps = std::move(joined);
    return held;
}

// What the probe's record at `path` says of itself: the span it is whole for,
// from its last line "# watched FROM THROUGH" (nothing, told, when it cannot
// be read or tells none); the processors it watched, from its line
// "# watching N processors" (0 without one); where the program's thread was,
// from its lines "# thread on processor N from A to B"; and the pauses of the
// whole machine it saw, from its lines "# paused from A to B".
struct ProbeLines {
    std::optional<Span> Watched;
    std::size_t Processors = 0;
    std::vector<fixtures::gap_rule::OnProcessor> Thread;
    std::vector<Span> Paused;
};
ProbeLines ReadProbeLines(const char* path) {
    std::ifstream in(path);
    ProbeLines lines;
    std::string line;
    while (std::getline(in, line)) {
        double from = 0, through = 0;
        std::size_t count = 0;
        int cpu = 0;
        char end = 0;
        if (std::sscanf(line.c_str(), "# watched %lf %lf %c", &from, &through, &end) == 2)
            lines.Watched = {from, through};
        else if (std::sscanf(line.c_str(), "# watching %zu processors%c", &count, &end) == 1)
            lines.Processors = count;
        else if (std::sscanf(line.c_str(), "# thread on processor %d from %lf to %lf %c", &cpu, &from,
                             &through, &end) == 3)
            lines.Thread.push_back({cpu, {from, through}});
        else if (std::sscanf(line.c_str(), "# paused from %lf to %lf", &from, &through) == 2)
            lines.Paused.push_back({from, through});
    }
    if (!lines.Watched) std::fprintf(stderr, "the probe's record %s tells no span it watched\n", path);
    return lines;
}

// The options, by name without the dashes; false when one is not known or
// has no value.
bool ReadOptions(int from, int argc, char** argv, std::map<std::string, const char*>& options) {
    static const char* const Known[] = {"start",         "holdups",   "stops",     "pace",
                                        "server-misses", "cycle-ms",  "most-gaps", "most-lost",
                                        "sounding-by",   "queued-ms", "ahead-ms"};
    for (int i = from; i < argc; i += 2) {
        if (i + 1 >= argc || std::strncmp(argv[i], "--", 2) != 0) return false;
        const std::string name = argv[i] + 2;
        if (std::find(std::begin(Known), std::end(Known), name) == std::end(Known)) return false;
        options[name] = argv[i + 1];
    }
    return true;
}

// What the host held, what the program recorded and what the server missed,
// as the options give them; nothing when the pace log cannot be read.
struct Causes {
    fixtures::gap_rule::Causes Rule;
    std::vector<fixtures::gap_rule::Count> ServerMisses;
    double CycleMs = 0;
    // The span the probe watched (without a probe's record, no hold-up is
    // known of anywhere), and the pauses of the whole machine it saw.
    std::optional<Span> Watched;
    std::vector<Span> Paused;
    const char* WatchedBy = nullptr;
    // Each processor's hold-ups, and where the program's thread was.
    fixtures::gap_rule::Processors Processors;

    // How long the host held the processors within the hold-up `h` on
    // average, and the processor the thread was on, told where the probe's
    // record says.
    void PrintHeldWithin(const Span& h) const {
        if (Processors.Count > 0)
            std::printf(" (the host held the processors %.1f ms of it on average", Processors.MeanHeldMs(h));
        if (!Processors.Thread.empty())
            std::printf("%s the processor the thread was on %.1f ms",
                        Processors.Count > 0 ? "," : " (the host held", Processors.ThreadHeldMs(h));
        if (Processors.Count > 0 || !Processors.Thread.empty()) std::printf(")");
    }

    // Whether the probe's record can place what happened from `from` to
    // `to`: the machine was not paused meanwhile; told on stderr when it was.
    bool Unpaused(double from, double to) const {
        for (const Span& p : Paused)
            if (p.To >= from && p.From <= to) {
                std::fprintf(
                    stderr,
                    "the machine was paused between %.3f and %.3f, as the probe's record %s tells: the "
                    "recording and the hold-ups from %.3f to %.3f that judge it are no longer placed by "
                    "their times\n",
                    p.From, p.To, WatchedBy, from, to);
                return false;
            }
        return true;
    }

    // Whether the hold-ups the probe watched can judge the losses from `from`
    // to `to` of a sound that began at `sounded` (nothing held before it broke
    // what the recording holds), in a recording that began at `recorded`:
    // the probe watched them all, and the machine was not paused from the
    // recording's start to the last of them; told on stderr when they cannot.
    bool CanJudge(double from, double to, double sounded = 0,
                  double recorded = std::numeric_limits<double>::infinity()) const {
        if (!WatchedBy) return true;
        Span needed = fixtures::gap_rule::JudgedBy(from, to);
        needed.From = std::max(needed.From, sounded);
        if (!Unpaused(std::min(needed.From, recorded), needed.To)) return false;
        if (needed.From >= Watched->From && needed.To <= Watched->To) return true;
        std::fprintf(
            stderr,
            "the gaps from %.3f to %.3f are judged by the hold-ups from %.3f to %.3f, but the probe's "
            "record %s covers only %.3f to %.3f\n",
            from, to, needed.From, needed.To, WatchedBy, Watched->From, Watched->To);
        return false;
    }
};
std::optional<Causes> ReadCauses(std::map<std::string, const char*>& options) {
    Causes causes;
    if (options["pace"]) {
        std::optional<fixtures::PaceRecord> pace = fixtures::ReadPaceLog(options["pace"]);
        if (!pace) {
            std::fprintf(stderr, "cannot read the pace log %s\n", options["pace"]);
            return std::nullopt;
        }
        causes.Rule.Pace = *pace;
    } else if (options["queued-ms"]) {
        const std::optional<double> queued = Number(options["queued-ms"]);
        if (!queued || *queued < 0) {
            std::fprintf(stderr, "--queued-ms takes a length in ms, not %s\n", options["queued-ms"]);
            return std::nullopt;
        }
        causes.Rule.Pace.Seconds.push_back({.MeanMs = *queued});
    }
    const std::optional<Held> held = HeldBy(options["holdups"], options["stops"]);
    const auto misses = ReadRows(options["server-misses"], 2, "the server's missed cycles");
    if (!held || !misses) return std::nullopt;
    if (options["holdups"]) {
        causes.WatchedBy = options["holdups"];
        ProbeLines lines = ReadProbeLines(options["holdups"]);
        if (!lines.Watched) return std::nullopt;
        causes.Watched = lines.Watched;
        causes.Paused = std::move(lines.Paused);
        causes.Processors.Count = lines.Processors;
        causes.Processors.Thread = std::move(lines.Thread);
    }
    for (const auto& row : *misses)
        causes.ServerMisses.push_back({row[0], row[1]});
    for (const char* name : {"ahead-ms", "cycle-ms"}) {
        const std::optional<double> ms = Number(options[name] ? options[name] : "0");
        if (!ms || *ms < 0) {
            std::fprintf(stderr, "--%s takes a length in ms, not %s\n", name, options[name]);
            return std::nullopt;
        }
        (std::string(name) == "ahead-ms" ? causes.Rule.AheadMs : causes.CycleMs) = *ms;
    }
    causes.Processors.Held = held->EachProcessor;
    causes.Rule.HoldUps = fixtures::gap_rule::HeldByTheHost(held->HoldUps, causes.Rule.Pace.HoldUps,
                                                            causes.Processors, causes.Rule.AheadMs);
    return causes;
}

// Where a failed check found its faults, in wall-clock seconds, for the test
// to show the program's and the host's record around them: the first few,
// one of those within a second of each other.
void PrintFaults(std::vector<double> at) {
    std::sort(at.begin(), at.end());
    std::vector<double> shown;
    for (double t : at)
        if (shown.size() < 3 && (shown.empty() || t - shown.back() > 1)) shown.push_back(t);
    if (shown.empty()) return;
    std::printf("faults at");
    for (double t : shown)
        std::printf(" %.3f", t);
    std::printf(" (wall-clock seconds)\n");
}

// The runs dry the pace log tells of: each must follow a hold-up of the host
// longer than the queue, or the server's missed cycles.
int JudgeRunsDry(const Causes& causes) {
    const std::vector<fixtures::PaceRecord::RunDry>& runsDry = causes.Rule.Pace.RunsDry;
    if (!runsDry.empty() && !causes.CanJudge(runsDry.front().At, runsDry.back().At)) return 2;
    std::vector<double> faults;
    for (const fixtures::PaceRecord::RunDry& r : runsDry) {
        const fixtures::gap_rule::Verdict verdict = fixtures::gap_rule::Judge(r.At, 0, causes.Rule);
        const double missed = fixtures::gap_rule::MissedAround(r.At, causes.ServerMisses);
        if (verdict.Cause) {
            std::printf("the queue ran dry at %.3f after a hold-up of %.1f ms with %.1f ms queued", r.At,
                        verdict.Cause->Ms(), verdict.QueuedMs);
            causes.PrintHeldWithin(*verdict.Cause);
            std::printf("\n");
        } else if (missed > 0) {
            std::printf("the queue ran dry at %.3f with the server missing %.0f of its cycles\n", r.At,
                        missed);
        } else {
            std::printf("the queue ran dry at %.3f with no hold-up of the host longer than the queue\n",
                        r.At);
            faults.push_back(r.At);
        }
    }
    std::printf("%zu runs dry, %zu of them the program's own\n", runsDry.size(), faults.size());
    PrintFaults(faults);
    return faults.empty() ? 0 : 1;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    std::map<std::string, const char*> options;
    if (argc >= 3 && std::strcmp(argv[1], "--runs-dry") == 0) {
        if (!ReadOptions(3, argc, argv, options)) {
            std::fprintf(stderr, "usage: %s --runs-dry PACE_LOG [--OPTION VALUE]...\n", argv[0]);
            return 2;
        }
        options["pace"] = argv[2];
        const std::optional<Causes> causes = ReadCauses(options);
        return causes ? JudgeRunsDry(*causes) : 2;
    }
    if (argc < 5 || !ReadOptions(5, argc, argv, options)) {
        std::fprintf(stderr, "usage: %s RECORDING.raw RATE FREQUENCY_HZ SECONDS [--OPTION VALUE]...\n",
                     argv[0]);
        return 2;
    }
    const std::optional<double> rateGiven = Number(argv[2]), frequencyGiven = Number(argv[3]),
                                secondsGiven = Number(argv[4]);
    // An option's number, its default where it is not given; nothing, told,
    // where its value is no number (an empty --start: the recording's start
    // was not found).
    const auto option = [&](const char* name, const char* otherwise) {
        const char* text = options[name] ? options[name] : otherwise;
        const std::optional<double> value = Number(text);
        if (!value) std::fprintf(stderr, "%s: --%s takes a number, not \"%s\"\n", argv[0], name, text);
        return value;
    };
    const std::optional<double> start = option("start", "0"), mostGaps = option("most-gaps", "0"),
                                mostLost = option("most-lost", "0.2"),
                                soundingBy = option("sounding-by", "0");
    if (!start || !mostGaps || !mostLost || !soundingBy) return 2;
    if (!rateGiven || *rateGiven <= 0 || !frequencyGiven || *frequencyGiven <= 0 ||
        *frequencyGiven > *rateGiven / 2 || !secondsGiven) {
        std::fprintf(stderr,
                     "%s: RATE and FREQUENCY_HZ must be positive (FREQUENCY_HZ at most RATE / 2), SECONDS a "
                     "number\n",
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
    const std::optional<Causes> causes = ReadCauses(options);
    if (!causes) return 2;
    // A pause of the machine while it recorded leaves the samples after it
    // placed by the recording's start where they did not play.
    if (!causes->Unpaused(*start, *start + wave.Size() / rate)) return 2;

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
    if (!causes->CanJudge(*start + begin / rate, *start + end / rate, soundedAt, *start)) return 2;
    const double seconds = (end - begin) / rate;

    const double halfPeriod = rate / (2 * frequency);
    const std::vector<e2e::Run> runs = wave.Runs(begin, end);
    // Each level's half-period, as the wave plays it (the emulator's halves
    // need not be equal), and how far one may be off it.
    std::vector<double> sounding, silent;
    for (std::size_t r = 1; r + 1 < runs.size(); ++r)
        if (!e2e::IsGap(runs[r], halfPeriod))
            (runs[r].Sounding ? sounding : silent).push_back(runs[r].Length());
    const double soundingHalf = Median(sounding), silentHalf = Median(silent);
    const double offBy = rate / EmulatorRate + EdgeSamples;

    std::size_t gaps = 0, hosts = 0, servers = 0, jumps = 0, periods = 0;
    std::vector<double> faults;       // wall-clock seconds
    double lost = 0, excusedLost = 0; // samples
    // The half-periods next to a gap are part of it: where the queue ran dry
    // the server drops the late sound after the gap; a server that runs a
    // graph takes the sound in whole cycles and fills the one in which the
    // queue ran dry, or came back, only in part, so there those of the
    // graph's cycles around it are part of it too.
    const double nearSamples = fixtures::gap_rule::GraphCycles * causes->CycleMs * rate / 1000;
    std::vector<bool> nearGap(runs.size(), false);
    for (std::size_t r = 0; r < runs.size(); ++r)
        if (e2e::IsGap(runs[r], halfPeriod))
            for (std::size_t n = 0; n < runs.size(); ++n)
                if (n + 1 == r || n == r + 1 ||
                    (runs[n].To >= runs[r].From - nearSamples && runs[n].From <= runs[r].To + nearSamples))
                    nearGap[n] = true;

    // Sound lost: `missing` samples from `from` (samples from the recording's
    // start), judged by the rule, counted and told as a gap; `how` tells
    // where it was lost, when not in a level held.
    const auto judgeLoss = [&](double from, double missing, const std::string& how) {
        const double at = *start + from / rate, missingMs = 1000.0 * missing / rate;
        const fixtures::gap_rule::Verdict host = fixtures::gap_rule::Judge(at, missingMs, causes->Rule);
        const bool server = !host.Excused && fixtures::gap_rule::ServerMissed(
                                                 at, missingMs, causes->ServerMisses, causes->CycleMs);
        ++(host.Excused ? hosts : server ? servers : gaps);
        if (!host.Excused && !server) faults.push_back(at);
        (host.Excused || server ? excusedLost : lost) += missing;
        std::printf("gap of %.1f ms at %.3f s%s", missingMs, (from - first) / rate, how.c_str());
        if (host.Cause) {
            std::printf(", after a hold-up of %.1f ms with %.1f ms queued", host.Cause->Ms(), host.QueuedMs);
            causes->PrintHeldWithin(*host.Cause);
            if (!host.Excused) std::printf(": longer than the rule allows");
        }
        if (host.Silence)
            std::printf(" (the program's silence for it %.1f ms, for a %s)", host.Silence->Ms,
                        host.Silence->Cause.c_str());
        if (server)
            std::printf(", the server missing %.0f of its cycles",
                        fixtures::gap_rule::MissedAround(at, causes->ServerMisses));
        std::printf("\n");
    };
    const auto off = [&](const e2e::Run& run) {
        return std::fabs(run.Length() - (run.Sounding ? soundingHalf : silentHalf)) > offBy;
    };
    // The runs from `from` to `to` (indices), told by their lengths.
    const auto lengths = [&](std::size_t from, std::size_t to) {
        std::string told;
        for (std::size_t r = from; r <= to; ++r) {
            char one[48];
            std::snprintf(one, sizeof one, "%s%.1f %s", r == from ? "" : ", ", runs[r].Length(),
                          runs[r].Sounding ? "sounding" : "silent");
            told += one;
        }
        return told;
    };

    // Each run but the first and the last, which the span's ends cut.
    std::vector<bool> whole(runs.size(), true);
    for (std::size_t r = 1; r + 1 < runs.size(); ++r) {
        if (e2e::IsGap(runs[r], halfPeriod)) {
            whole[r] = false;
            judgeLoss(runs[r].From, runs[r].Length() - halfPeriod, "");
            continue;
        }
        if (nearGap[r] || !off(runs[r])) continue;
        // A stretch of half-periods off their length, up to a whole one.
        std::size_t last = r;
        while (last + 2 < runs.size() && !e2e::IsGap(runs[last + 1], halfPeriod) && !nearGap[last + 1] &&
               off(runs[last + 1]))
            ++last;
        std::fill(whole.begin() + std::ptrdiff_t(r), whole.begin() + std::ptrdiff_t(last + 1), false);
        const e2e::Irregularity irregular =
            e2e::ReadIrregularity(runs, r, last, soundingHalf, silentHalf, offBy);
        char how[200];
        if (irregular.InPhase && irregular.PulseSamples <= offBy) {
            if (irregular.LostSamples > offBy) {
                std::snprintf(how, sizeof how,
                              " (silence in half-periods of %s samples, the tone in phase after it)",
                              lengths(r, last).c_str());
                judgeLoss(runs[r].From, irregular.LostSamples, how);
            }
        } else {
            faults.push_back(*start + runs[r].From / rate);
            if (jumps++ < 5) {
                if (irregular.InPhase)
                    std::snprintf(how, sizeof how, "the sounding level %.1f samples where the tone is silent",
                                  irregular.PulseSamples);
                else
                    std::snprintf(how, sizeof how, "the tone's phase moved by %+.1f samples after them",
                                  irregular.PhaseMovedBy);
                std::printf("half-periods of %s samples (not %.1f sounding, %.1f silent) at %.3f s: %s\n",
                            lengths(r, last).c_str(), soundingHalf, silentHalf, (runs[r].From - first) / rate,
                            how);
            }
        }
        r = last;
    }
    // The periods, each a sounding half and the silent half after it, both
    // whole and away from a gap: the pitch.
    double periodSamples = 0;
    std::optional<double> periodFrom; // where the period now played began
    for (std::size_t r = 1; r + 1 < runs.size(); ++r) {
        const bool counted = whole[r] && !nearGap[r];
        if (runs[r].Sounding) {
            periodFrom.reset();
            if (counted) periodFrom = runs[r].From;
        } else {
            if (periodFrom && counted) {
                ++periods;
                periodSamples += runs[r].To - *periodFrom;
            }
            periodFrom.reset();
        }
    }
    const double measured = periodSamples > 0 ? double(periods) * rate / periodSamples : 0;
    const double error = measured / frequency - 1;
    const double lostShare = lost / (end - begin);
    std::printf(
        "tone of %.2f s checked: %.3f Hz (%+.3f %%) over %zu whole periods; %zu gaps (%.3f %% of the "
        "samples), %zu more the rule excuses and %zu with the server's missed cycles (%.0f samples); "
        "%zu stretches of half-periods more than %.2f samples off that skipped, played twice or held a "
        "pulse\n",
        seconds, measured, 100 * error, periods, gaps, 100 * lostShare, hosts, servers, excusedLost, jumps,
        offBy);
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
        const bool fromTheStart = first <= 2 * halfPeriod;
        if (fromTheStart && *start > *soundingBy)
            std::printf("the recording began %.0f ms after that, the tone sounding from its first sample\n",
                        (*start - *soundingBy) * 1000);
        else if (soundedAt > *soundingBy) {
            failure("the tone sounded too late");
            faults.push_back(*soundingBy);
        }
    }
    char limit[64];
    std::snprintf(limit, sizeof limit, "more than %.0f gaps the rule does not excuse", *mostGaps);
    if (double(gaps) > *mostGaps) failure(limit);
    std::snprintf(limit, sizeof limit, "more than %g %% of the samples lost", *mostLost);
    if (100 * lostShare > *mostLost) failure(limit);
    if (jumps > 0) failure("the tone jumps or holds a pulse (sound skipped, played twice or cut wrongly)");
    if (std::fabs(error) > 0.001) failure("the pitch is off by more than 0.1 %");
    if (!ok) PrintFaults(faults);
    return ok ? 0 : 1;
}
