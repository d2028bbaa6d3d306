// How a recording of the speaker's square wave is read (recording.h): the
// emulator's own samples, and the same wave resampled as a server with a rate
// of its own hands it on, ringing at the edges.
#include "e2e/recording.h"

#include "fixtures/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double EmulatorRate = 64000, ServerRate = 48000;
constexpr double Frequency = 8000000.0 / 6500; // the tone program's, 52 samples a period at 64000 Hz
constexpr std::int16_t Sounding = -24576;

// `seconds` of the speaker's square wave at `rate`, sounding first (from
// `phase` half periods on), each sample the level at its middle.
std::vector<std::int16_t> Square(double rate, double seconds, double phase = 0) {
    const double halfPeriod = rate / (2 * Frequency);
    std::vector<std::int16_t> s(static_cast<std::size_t>(std::lround(seconds * rate)));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<long long>(std::floor((double(i) + 0.5) / halfPeriod + phase)) % 2 == 0 ? Sounding
                                                                                                   : 0;
    return s;
}

// The samples as a server resampling `from` to `to` hands them on: each one
// the input interpolated by a Blackman-windowed sinc cut off below the lower
// rate's Nyquist frequency, so that the edges ring and no two samples of a
// level need be equal.
std::vector<std::int16_t> Resample(const std::vector<std::int16_t>& in, double from, double to) {
    constexpr int Taps = 32;                                // input samples on either side
    const double cutoff = 0.45 * std::min(from, to) / from; // cycles per input sample
    std::vector<std::int16_t> out(static_cast<std::size_t>(double(in.size()) * to / from));
    for (std::size_t k = 0; k < out.size(); ++k) {
        const double t = double(k) * from / to;
        double sum = 0;
        for (long i = long(t) - Taps + 1; i <= long(t) + Taps; ++i) {
            if (i < 0 || i >= long(in.size())) continue;
            const double x = t - double(i);
            const double sinc =
                x == 0 ? 1
                       : std::sin(2 * std::numbers::pi * cutoff * x) / (2 * std::numbers::pi * cutoff * x);
            const double w = 0.42 + 0.5 * std::cos(std::numbers::pi * x / Taps) +
                             0.08 * std::cos(2 * std::numbers::pi * x / Taps);
            sum += in[std::size_t(i)] * 2 * cutoff * sinc * w;
        }
        out[k] = static_cast<std::int16_t>(std::clamp(std::lround(sum), -32768L, 32767L));
    }
    return out;
}

// The pitch from the edges into the sounding level, in Hz.
double Pitch(const e2e::SquareWave& wave) {
    double first = -1, last = -1;
    int periods = -1;
    for (const e2e::Edge& e : wave.Edges())
        if (e.ToSounding) {
            if (first < 0) first = e.At;
            last = e.At;
            ++periods;
        }
    return periods > 0 ? periods * wave.Rate() / (last - first) : 0;
}

std::vector<e2e::Run> Gaps(const e2e::SquareWave& wave, double halfPeriod) {
    std::vector<e2e::Run> gaps;
    const std::vector<e2e::Run> runs = wave.Runs(0, wave.Size());
    for (std::size_t r = 1; r + 1 < runs.size(); ++r) // the first and last are cut
        if (e2e::IsGap(runs[r], halfPeriod)) gaps.push_back(runs[r]);
    return gaps;
}

TEST(SquareWaveReading, PlacesTheEmulatorsOwnEdgesHalfwayBetweenTheirSamples) {
    const e2e::SquareWave wave(Square(EmulatorRate, 0.1), EmulatorRate);
    ASSERT_TRUE(wave.HasTone());
    EXPECT_EQ(wave.FirstSounding(), 0);
    ASSERT_GE(wave.Edges().size(), 200u);
    for (std::size_t k = 0; k < wave.Edges().size(); ++k) {
        EXPECT_DOUBLE_EQ(wave.Edges()[k].At, 26.0 * double(k + 1) - 0.5) << "edge " << k;
        EXPECT_EQ(wave.Edges()[k].ToSounding, k % 2 == 1) << "edge " << k;
    }
}

TEST(SquareWaveReading, MeasuresTheResampledWavesPitchFromItsEdges) {
    for (const double phase : {0.0, 0.3, 0.77}) {
        const std::vector<std::int16_t> samples =
            Resample(Square(EmulatorRate, 2, phase), EmulatorRate, ServerRate);
        const e2e::SquareWave wave(samples, ServerRate);
        ASSERT_TRUE(wave.HasTone());
        EXPECT_NEAR(double(wave.Edges().size()), 2 * 2 * Frequency, 2) << "phase " << phase;
        EXPECT_NEAR(Pitch(wave) / Frequency - 1, 0, 0.0001) << "phase " << phase;
        const double halfPeriod = ServerRate / (2 * Frequency);
        for (std::size_t k = 1; k < wave.Edges().size(); ++k)
            ASSERT_NEAR(wave.Edges()[k].At - wave.Edges()[k - 1].At, halfPeriod, 0.2) << "edge " << k;
        EXPECT_TRUE(Gaps(wave, halfPeriod).empty());
    }
}

// An edge that wavers about the threshold on its way (-12288 here) is one
// edge, where it crossed last.
TEST(SquareWaveReading, TakesAWaveringEdgeForOne) {
    std::vector<std::int16_t> s(100, 0);
    const std::vector<std::int16_t> edge{-12000, -12400, -12100, -12500};
    s.insert(s.end(), edge.begin(), edge.end());
    s.insert(s.end(), 100, Sounding);
    const e2e::SquareWave wave(s, EmulatorRate);
    ASSERT_EQ(wave.Edges().size(), 1u);
    EXPECT_NEAR(wave.Edges()[0].At, 102 + 188.0 / 400, 1e-9);
    EXPECT_TRUE(wave.Edges()[0].ToSounding);
}

// A level held 30 ms in the middle of the tone, after a whole number of
// periods, as a server plays where a queue ran dry (silence) or a device held
// its last sample.
TEST(SquareWaveReading, FindsALevelHeldAsOneGapAtEitherRate) {
    constexpr double HeldSeconds = 0.03, WholePeriods = 0.4875; // 600 periods
    for (const bool resampled : {false, true})
        for (const std::int16_t held : {std::int16_t(0), Sounding}) {
            std::vector<std::int16_t> s = Square(EmulatorRate, WholePeriods);
            const std::size_t from = s.size();
            s.insert(s.end(), std::size_t(HeldSeconds * EmulatorRate), held);
            const std::vector<std::int16_t> after = Square(EmulatorRate, 0.5);
            s.insert(s.end(), after.begin(), after.end());
            const double rate = resampled ? ServerRate : EmulatorRate;
            const e2e::SquareWave wave(resampled ? Resample(s, EmulatorRate, ServerRate) : s, rate);
            const double halfPeriod = rate / (2 * Frequency);
            const std::vector<e2e::Run> gaps = Gaps(wave, halfPeriod);
            ASSERT_EQ(gaps.size(), 1u) << "resampled " << resampled << ", held " << held;
            EXPECT_EQ(gaps[0].Sounding, held == Sounding);
            // The held stretch joins the half period of its level next to it:
            // silence the silent one before, the sounding level the one after.
            EXPECT_NEAR(gaps[0].From / rate,
                        double(from) / EmulatorRate - (held == 0 ? halfPeriod / rate : 0), 2 / rate);
            EXPECT_NEAR(gaps[0].Length() / rate, HeldSeconds + halfPeriod / rate, 2 / rate);
        }
}

TEST(SquareWaveReading, TakesSilenceAndFaintNoiseForNoTone) {
    std::vector<std::int16_t> noise(48000);
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<std::int16_t>((i * 7919) % 801) - 400;
    for (const auto& samples : {std::vector<std::int16_t>(48000, 0), noise, std::vector<std::int16_t>{}}) {
        const e2e::SquareWave wave(samples, ServerRate);
        EXPECT_FALSE(wave.HasTone());
        EXPECT_TRUE(wave.Edges().empty());
        EXPECT_EQ(wave.FirstSounding(), wave.Size());
        EXPECT_EQ(wave.LastSounding(), 0);
    }
}

// Silence, a tone, silence: where it sounds, and the runs between two points
// cut there with the level each has.
TEST(SquareWaveReading, TellsWhereTheToneSoundsAndCutsRunsAtTheirEnds) {
    std::vector<std::int16_t> s(1000, 0);
    const std::vector<std::int16_t> tone = Square(EmulatorRate, 0.1); // 123 periods, then 4 samples sounding
    s.insert(s.end(), tone.begin(), tone.end());
    s.insert(s.end(), 1000, 0);
    const e2e::SquareWave wave(s, EmulatorRate);
    EXPECT_DOUBLE_EQ(wave.FirstSounding(), 999.5);
    EXPECT_DOUBLE_EQ(wave.LastSounding(), 1000 + 6400 - 0.5);
    EXPECT_FALSE(wave.SoundingAt(999));
    EXPECT_TRUE(wave.SoundingAt(1000));
    EXPECT_FALSE(wave.SoundingAt(1026));
    const std::vector<e2e::Run> runs = wave.Runs(1010, 1060);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_DOUBLE_EQ(runs[0].From, 1010);
    EXPECT_DOUBLE_EQ(runs[0].To, 1025.5);
    EXPECT_TRUE(runs[0].Sounding);
    EXPECT_DOUBLE_EQ(runs[1].Length(), 26);
    EXPECT_FALSE(runs[1].Sounding);
    EXPECT_DOUBLE_EQ(runs[2].To, 1060);
    EXPECT_TRUE(runs[2].Sounding);
    EXPECT_NEAR(wave.MedianHalfPeriod(1000, 7000), 26, 1e-9);
    EXPECT_EQ(wave.MedianHalfPeriod(0, 990), 0); // silence only
}

TEST(SquareWaveReading, ReadsLittleEndianSamplesAndRefusesAPartOfOne) {
    fixtures::TempDir dir;
    const std::string whole = dir.File("whole.raw"), odd = dir.File("odd.raw");
    std::ofstream(whole, std::ios::binary).write("\x00\xa0\xff\x7f\x01\x00", 6);
    std::ofstream(odd, std::ios::binary).write("\x00\xa0\xff", 3);
    const auto samples = e2e::ReadRawSamples(whole.c_str());
    ASSERT_TRUE(samples);
    EXPECT_EQ(*samples, (std::vector<std::int16_t>{Sounding, 32767, 1}));
    EXPECT_FALSE(e2e::ReadRawSamples(odd.c_str()));
    EXPECT_FALSE(e2e::ReadRawSamples(dir.File("missing.raw").c_str()));
}

} // namespace
