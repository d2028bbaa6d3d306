// Checks a recording of a steady square-wave tone as the sound server played
// it: 16-bit mono samples at 64000 Hz as parec writes them. Over the tone,
// less a quarter of a second at either end (at least SECONDS of it):
// - gaps, a level held for more than one and a half half-periods: at most one,
//   and at most 0.2 % of the samples lost in them;
// - jumps, a period more than 2 % off away from any gap (sound skipped or
//   played twice): none;
// - the pitch, over the periods without a gap: within 0.1 %.
// With START (the recording's first sample as wall-clock seconds), HOLDUPS (a
// hold-up probe's lines: start in wall-clock seconds, length in ms) and
// QUEUED_MS (the least sound the program had queued), a gap is excused when a
// hold-up longer than QUEUED_MS began in the second before it: no program can
// play through a hold-up longer than what it holds. So is a jump in the half
// second after such a gap: the server starting again (its null sink rewinds,
// and its monitor, which the recording reads, does not).
// Usage: e2e_sound_tone_check RECORDING.raw FREQUENCY_HZ SECONDS [START HOLDUPS QUEUED_MS]
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr double Rate = 64000;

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

struct HoldUp {
    double Start, Ms;
};

std::vector<HoldUp> ReadHoldUps(const char* path) {
    std::vector<HoldUp> holdUps;
    std::FILE* in = std::fopen(path, "r");
    if (!in) return holdUps;
    HoldUp h{};
    while (std::fscanf(in, "%lf %lf", &h.Start, &h.Ms) == 2)
        holdUps.push_back(h);
    std::fclose(in);
    return holdUps;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 7) {
        std::fprintf(stderr, "usage: %s RECORDING.raw FREQUENCY_HZ SECONDS [START HOLDUPS QUEUED_MS]\n",
                     argv[0]);
        return 2;
    }
    const std::vector<std::int16_t> s = ReadSamples(argv[1]);
    const double frequency = std::atof(argv[2]);
    const double minSeconds = std::atof(argv[3]);
    if (frequency <= 0) return 2;
    const bool judgeHoldUps = argc == 7;
    const double start = judgeHoldUps ? std::atof(argv[4]) : 0;
    const std::vector<HoldUp> holdUps = judgeHoldUps ? ReadHoldUps(argv[5]) : std::vector<HoldUp>{};
    const double queuedMs = judgeHoldUps ? std::atof(argv[6]) : 0;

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
    std::size_t gaps = 0, excused = 0, lost = 0, excusedLost = 0, jumps = 0, excusedJumps = 0;
    std::size_t excusedUntil = 0;               // a jump up to here follows an excused gap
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
            const double at = start + double(i - run) / Rate;
            bool excuse = false;
            for (const HoldUp& h : holdUps)
                excuse = excuse || (h.Ms > queuedMs && h.Start >= at - 1.0 && h.Start <= at + 0.1);
            ++(excuse ? excused : gaps);
            (excuse ? excusedLost : lost) += missing;
            if (excuse) excusedUntil = i + static_cast<std::size_t>(Rate / 2);
            std::printf("gap of %.1f ms at %.3f s%s\n", 1000.0 * double(missing) / Rate,
                        double(i - run - first) / Rate,
                        excuse ? ", after a hold-up longer than the queue" : "");
            gapSinceEdge = true;
        }
        run = 1;
        if (s[i - 1] != 0) continue; // a rising edge ends a period
        if (lastEdge != 0) {
            const std::size_t length = i - lastEdge;
            if (!gapSinceEdge) {
                ++periods;
                periodSamples += length;
                if (std::fabs(double(length) - period) > 0.02 * period) {
                    const bool afterGap = i <= excusedUntil;
                    if (!afterGap && jumps < 5)
                        std::printf("a period of %zu samples at %.3f s\n", length, double(i - first) / Rate);
                    ++(afterGap ? excusedJumps : jumps);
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
                "than 2 %% off (and %zu right after those gaps)\n",
                seconds, measured, 100 * error, periods, gaps, 100 * lostShare, excused, excusedLost, jumps,
                excusedJumps);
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
