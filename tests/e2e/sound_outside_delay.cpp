// The delay of a player's sound as heard from outside: the player, playing a
// square-wave tone, was stopped at the wall-clock time T for longer than it
// queues; the server played on what it held, then fell silent. From a
// recording of the sink (raw 16-bit mono samples at RATE, its first sample
// taken by the sink at the wall-clock time RECORDING_STARTED), prints the
// time from T to where the tone stops, in ms: the last edge before the wave
// holds one level for more than 0.3 s (and one and a half of the half periods
// it had in the quarter second before T, the tone's own pitch; the stop is
// known to half a period). Exits 0; 1, with a message, when the tone was not
// playing at T or did not stop within 2 s after it; 2 on bad arguments or a
// recording that cannot be read.
// Usage: e2e_sound_outside_delay RECORDING.raw RATE RECORDING_STARTED T
#include "arguments.h"
#include "recording.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// The tone's pitch is taken from this long before T.
constexpr double PitchSeconds = 0.25;
// The longest delay looked for.
constexpr double LongestSeconds = 2;
// The silence of the stop is longer than this; shorter gaps, at T or after
// it (the host held the program or the server up), are the tone check's to
// judge, and the tone stops after them.
constexpr double ShortestStop = 0.3;

using e2e::Number;

} // namespace

int main(int argc, char** argv) {
    const std::optional<double> rate = argc == 5 ? Number(argv[2]) : std::nullopt;
    const std::optional<double> started = argc == 5 ? Number(argv[3]) : std::nullopt;
    const std::optional<double> stoppedAt = argc == 5 ? Number(argv[4]) : std::nullopt;
    if (!rate || *rate <= 0 || !started || !stoppedAt) {
        std::fprintf(stderr,
                     "usage: %s RECORDING.raw RATE RECORDING_STARTED T (RATE positive, the times wall-clock "
                     "seconds)\n",
                     argv[0]);
        return 2;
    }
    const auto samples = e2e::ReadRawSamples(argv[1]);
    if (!samples) {
        std::fprintf(stderr, "%s: cannot read %s as 16-bit samples\n", argv[0], argv[1]);
        return 2;
    }
    const e2e::SquareWave wave(*samples, *rate);
    const double at = (*stoppedAt - *started) * *rate; // T in samples
    if (at < 0 || at >= wave.Size()) {
        std::printf("FAIL: T is %.3f s from the recording's start, outside its %.3f s\n", at / *rate,
                    wave.Size() / *rate);
        return 1;
    }
    const double halfPeriod = wave.MedianHalfPeriod(at - PitchSeconds * *rate, at);
    if (halfPeriod == 0) {
        std::printf("FAIL: no tone was playing in the %.2f s before T\n", PitchSeconds);
        return 1;
    }
    // From the run that T falls in on.
    const std::vector<e2e::Run> runs = wave.Runs(at, std::min(wave.Size(), at + LongestSeconds * *rate));
    double runStart = runs.front().From;
    for (const e2e::Edge& e : wave.Edges())
        if (e.At <= at) runStart = e.At;
    // The stop's silence: longer than the tone's gaps and than the shortest stop.
    const double stopLength = std::max(1.5 * halfPeriod, ShortestStop * *rate);
    if (at - runStart > stopLength) {
        std::printf("FAIL: the tone was not playing at T: it had held one level for %.1f ms\n",
                    1000 * (at - runStart) / *rate);
        return 1;
    }
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const e2e::Run whole{r == 0 ? runStart : runs[r].From, runs[r].To, runs[r].Sounding};
        if (whole.Length() > stopLength) {
            std::printf("%.1f\n", 1000 * (whole.From - at) / *rate);
            return 0;
        }
    }
    if (at + LongestSeconds * *rate > wave.Size())
        std::printf("FAIL: the tone played on to the end of the recording, %.3f s after T\n",
                    (wave.Size() - at) / *rate);
    else
        std::printf("FAIL: the tone did not stop within %.0f s after T\n", LongestSeconds);
    return 1;
}
