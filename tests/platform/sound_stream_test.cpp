// The stream from a looping buffer to the sound server: a streaming buffer
// hands every write on at its unlock, in order, and its play cursor follows;
// the stream changes the number of samples only where no ear hears it: silent
// stretches shortened or lengthened past their first 5 ms, every other sample
// at most, single samples evenly spread at a bounded rate elsewhere, a cut in
// silence or from edge to edge of the wave, and silence put in when asked;
// at a start, the start level's newest part only.
#include "platform/sound_buffer.h"
#include "platform/sound_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using platform::LoopingSoundBuffer;
using platform::SoundFormat;
using platform::SoundStream;

constexpr std::int16_t High = -24576;

// The server end: keeps what it was given, and whether it is held.
class RecordingOutput : public platform::SoundOutput {
  public:
    void Write(const std::int16_t* samples, std::size_t count) override {
        Samples.insert(Samples.end(), samples, samples + count);
        ++Writes;
    }
    platform::SoundQueueLevel Level() override { return {}; }
    void Start() override { ++Starts; }
    void Hold(bool held) override { Held.push_back(held); }

    std::vector<std::int16_t> Samples;
    int Writes = 0, Starts = 0;
    std::vector<bool> Held;
};

std::vector<std::uint8_t> Bytes(const std::vector<std::int16_t>& samples) {
    std::vector<std::uint8_t> bytes;
    for (const std::int16_t s : samples) {
        bytes.push_back(static_cast<std::uint8_t>(s & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
    }
    return bytes;
}

// `periods` periods of a square wave of 52 samples.
std::vector<std::int16_t> Tone(int periods) {
    std::vector<std::int16_t> s;
    for (int p = 0; p < periods; ++p)
        for (int i = 0; i < 52; ++i)
            s.push_back(i < 26 ? High : 0);
    return s;
}

// The lengths of the runs of one level.
std::vector<std::size_t> Runs(const std::vector<std::int16_t>& s) {
    std::vector<std::size_t> runs;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (i == 0 || s[i] != s[i - 1])
            runs.push_back(1);
        else
            ++runs.back();
    return runs;
}

// Starts the stream's queue at once, with nothing in it.
void StartAtOnce(SoundStream& stream, RecordingOutput& output) {
    stream.Restart(0);
    stream.Flush();
    ASSERT_EQ(output.Starts, 1);
    ASSERT_EQ(output.Writes, 0);
}

// The half periods of a square wave of 52 samples in `s`: whole, or longer
// or shorter (the first and the last, which the ends may cut, not counted).
struct HalfPeriods {
    std::size_t Whole = 0, Broken = 0;
};
HalfPeriods CountHalfPeriods(const std::vector<std::int16_t>& s) {
    HalfPeriods h;
    const std::vector<std::size_t> runs = Runs(s);
    for (std::size_t i = 1; i + 1 < runs.size(); ++i)
        ++(runs[i] == 26 ? h.Whole : h.Broken);
    return h;
}

class StreamTest : public ::testing::Test {
  protected:
    void SetUp() override { StartAtOnce(Stream, *Output); }

    // Hands the samples on and flushes them to the output.
    void Hand(const std::vector<std::int16_t>& samples) {
        const std::vector<std::uint8_t> bytes = Bytes(samples);
        Stream.Hand(bytes.data(), bytes.size());
        Stream.Flush();
    }
    std::shared_ptr<RecordingOutput> Output = std::make_shared<RecordingOutput>();
    SoundStream Stream{Output, 64000};
};

// Every sample goes on as it came, in batches of a tick's worth: a refill's
// dozen samples wait for the batch or the driver's flush.
TEST_F(StreamTest, WithNothingAskedEverySampleGoesOnAsItCameInBatches) {
    const std::vector<std::int16_t> tone = Tone(101); // 5252 samples: 8 batches of 650 and 52
    for (std::size_t at = 0; at < tone.size(); at += 13) {
        const std::vector<std::uint8_t> bytes =
            Bytes({tone.begin() + std::ptrdiff_t(at),
                   tone.begin() + std::ptrdiff_t(std::min(at + 13, tone.size()))});
        Stream.Hand(bytes.data(), bytes.size());
    }
    EXPECT_EQ(Output->Writes, int(tone.size() / 650)) << "a write each time a batch gathered";
    EXPECT_GE(Output->Samples.size(), tone.size() - SoundStream::FlushSamples);
    Stream.Flush();
    Stream.Flush();
    EXPECT_EQ(Output->Samples, tone);
    EXPECT_EQ(Output->Writes, int(tone.size() / 650) + 1) << "the rest at the flush, nothing for nothing";
    EXPECT_EQ(Stream.Totals().Handed, tone.size());
}

// The rate: one sample in 1/|adjust| dropped or repeated, spread evenly, each
// a half period one sample shorter or longer; bounded.
TEST_F(StreamTest, TheRateDropsOrRepeatsSingleSamplesEvenlyUpToItsBound) {
    for (const double adjust : {SoundStream::MaxRateAdjust, -SoundStream::MaxRateAdjust, 0.05, -0.05}) {
        SCOPED_TRACE(adjust);
        auto output = std::make_shared<RecordingOutput>();
        SoundStream stream(output, 64000);
        StartAtOnce(stream, *output);
        stream.SetRateAdjust(adjust);
        EXPECT_EQ(stream.RateAdjust(), adjust > 0 ? SoundStream::MaxRateAdjust : -SoundStream::MaxRateAdjust);
        const std::vector<std::uint8_t> bytes = Bytes(Tone(1231)); // 64012 samples
        stream.Hand(bytes.data(), bytes.size());
        stream.Flush();
        const auto changed = adjust > 0 ? stream.Totals().Dropped : stream.Totals().Repeated;
        EXPECT_NEAR(double(changed), 64012 * SoundStream::MaxRateAdjust, 1);
        EXPECT_EQ(output->Samples.size(), adjust > 0 ? 64012 - changed : 64012 + changed);
        const std::vector<std::size_t> runs = Runs(output->Samples);
        for (const std::size_t run : runs)
            ASSERT_TRUE(run >= 25 && run <= 27) << "a half period of " << run;
        EXPECT_EQ(runs.size(), 2u * 1231u) << "not a half period lost or gained";
    }
}

// Silent stretches: past their first 5 ms, every other sample goes (or comes
// twice) until the asked number is done, across hand-overs; a tone, whose
// levels never last 5 ms, is left alone however much is asked.
TEST_F(StreamTest, SilentStretchesShrinkOrGrowPastTheirFirstFiveMilliseconds) {
    Stream.SetStretchAdjust(1000);
    Hand(Tone(50));
    EXPECT_EQ(Output->Samples, Tone(50)) << "a tone is never shortened";

    Output->Samples.clear();
    const std::vector<std::int16_t> silence(400, 0);
    Hand(silence); // 20 past the first 320 after the tone's last low half...
    Hand(silence); // ...and all 400 of these
    // The tone ended low: its last 26 samples begin the stretch.
    const std::size_t past = 2 * 400 + 26 - 320;
    EXPECT_EQ(Stream.Totals().Dropped, past / 2);
    EXPECT_EQ(Stream.StretchAdjust(), 1000 - std::int64_t(past / 2));
    EXPECT_EQ(Output->Samples.size(), 800 - past / 2);

    Stream.SetStretchAdjust(-50);
    Output->Samples.clear();
    Hand(silence);
    EXPECT_EQ(Output->Samples.size(), 450u) << "50 repeated";
    EXPECT_EQ(Stream.StretchAdjust(), 0);
    Hand(Tone(2));
    EXPECT_EQ(std::vector<std::int16_t>(Output->Samples.end() - 104, Output->Samples.end()), Tone(2));
}

TEST_F(StreamTest, PadPutsSilenceBeforeTheNextSample) {
    const std::vector<std::int16_t> tone = Tone(1);
    Stream.Pad(100);
    Hand(tone);
    std::vector<std::int16_t> padded(100, 0);
    padded.insert(padded.end(), tone.begin(), tone.end());
    EXPECT_EQ(Output->Samples, padded);
    EXPECT_EQ(Stream.Totals().Padded, 100u);
}

// A cut waits a while for a stretch of one level, and takes it from there
// past the stretch's first 5 ms: the tone before it untouched, the silence
// shorter by the whole cut.
TEST_F(StreamTest, ACutTakesASilenceThatComesWithinItsWait) {
    Stream.Cut(1000);
    EXPECT_EQ(Stream.CutPending(), 1000u);
    Hand(Tone(300)); // 15600 samples: within the 19200 of the wait
    EXPECT_EQ(Output->Samples, Tone(300)) << "the tone is not cut while the wait lasts";
    Output->Samples.clear();
    Hand(std::vector<std::int16_t>(2000, 0));
    EXPECT_EQ(Output->Samples.size(), 2000u - 1000u);
    EXPECT_EQ(Stream.CutPending(), 0u);
    EXPECT_EQ(Stream.Totals().Cut, 1000u);
    Hand(Tone(2));
    EXPECT_EQ(std::vector<std::int16_t>(Output->Samples.end() - 104, Output->Samples.end()), Tone(2));
}

// With no silence within the wait, the cut takes the wave itself from an edge
// to a later edge into the same level: what goes on is the wave whole, only
// shorter by whole periods (a cut of 100 samples takes two of 52).
TEST(StreamCut, WithNoSilenceInSightACutTakesWholePeriodsOfTheWave) {
    struct Case {
        const char* what;
        std::size_t cut, handedAtOnce, periodsCut;
    };
    const Case cases[] = {
        {"in one hand-over", 100, 52 * 500, 2},
        {"across refills of a dozen samples", 100, 12, 2},
        {"less than a half period", 10, 52 * 500, 1},
        {"a period exactly", 52, 13, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto output = std::make_shared<RecordingOutput>();
        SoundStream stream(output, 64000);
        StartAtOnce(stream, *output);
        stream.Cut(c.cut);
        const std::vector<std::int16_t> tone = Tone(500);
        for (std::size_t at = 0; at < tone.size(); at += c.handedAtOnce) {
            const std::vector<std::uint8_t> bytes =
                Bytes({tone.begin() + std::ptrdiff_t(at),
                       tone.begin() + std::ptrdiff_t(std::min(at + c.handedAtOnce, tone.size()))});
            stream.Hand(bytes.data(), bytes.size());
        }
        stream.Flush();
        EXPECT_EQ(stream.CutPending(), 0u);
        EXPECT_EQ(stream.Totals().Cut, 52u * c.periodsCut);
        EXPECT_EQ(output->Samples.size(), tone.size() - 52u * c.periodsCut);
        const HalfPeriods halves = CountHalfPeriods(output->Samples);
        EXPECT_EQ(halves.Broken, 0u) << "the wave is broken where it was cut";
        EXPECT_EQ(halves.Whole, 2u * (500 - c.periodsCut) - 2u);
    }
}

// Before any start nothing goes on; a start holds what is handed until the
// start level has gathered by the end of a tick, then hands on its newest
// part as one and starts the queue: a long first tick, however much it made,
// starts the server with the start level only. From then on it goes on as it
// comes; a restart (a new queue of the server's) holds again.
TEST(StreamStart, TheStartLevelGoesOnAtTheTicksEndAsOneAndOnlyItsNewestPart) {
    auto output = std::make_shared<RecordingOutput>();
    SoundStream stream(output, 64000);
    const auto hand = [&stream](int from, int to) {
        std::vector<std::int16_t> samples;
        for (int i = from; i < to; ++i)
            samples.push_back(std::int16_t(i));
        const std::vector<std::uint8_t> bytes = Bytes(samples);
        stream.Hand(bytes.data(), bytes.size());
    };
    hand(0, 5000);
    stream.Flush();
    EXPECT_EQ(output->Writes, 0) << "nothing before a start";
    EXPECT_FALSE(stream.Starting());

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round ? "a restart" : "the first start");
        output->Samples.clear();
        output->Writes = 0;
        stream.Cut(1000);   // forgotten at the restart
        stream.Restart(10); // 640 samples
        EXPECT_TRUE(stream.Starting());
        EXPECT_EQ(stream.CutPending(), 0u);
        hand(0, 600);
        stream.Flush();
        EXPECT_EQ(output->Writes, 0) << "held, flushes and all";
        // A tick of 20000 samples, handed in refills before its flush.
        for (int from = 600; from < 20600; from += 500)
            hand(from, from + 500);
        EXPECT_EQ(output->Writes, 0) << "held to the end of the tick";
        EXPECT_EQ(output->Starts, round);
        stream.Flush();
        EXPECT_EQ(output->Writes, 1);
        EXPECT_EQ(output->Starts, round + 1) << "started once the start level went on";
        ASSERT_EQ(output->Samples.size(), 640u);
        EXPECT_EQ(output->Samples.front(), 20600 - 640) << "the newest 640 of the tick";
        EXPECT_EQ(output->Samples.back(), 20599);
        EXPECT_FALSE(stream.Starting());
        hand(0, 52);
        stream.Flush();
        EXPECT_EQ(output->Samples.size(), 640u + 52u) << "no longer held";
    }
}

// A streaming buffer: each unlock hands the locked region on, the part before
// the wrap first; the play cursor moves to its end, so the whole ring is free
// behind it; playing and stopping hold and free the server.
TEST(StreamingBuffer, HandsEachWriteOnAtItsUnlockAndTheCursorFollows) {
    auto output = std::make_shared<RecordingOutput>();
    LoopingSoundBuffer buffer(SoundFormat{}, 10000);
    buffer.StreamTo(std::make_shared<SoundStream>(output, 64000));
    StartAtOnce(*buffer.Stream(), *output);
    EXPECT_EQ(output->Held, std::vector<bool>{true}) << "held until it plays";
    ASSERT_TRUE(buffer.Play());
    buffer.Stop();
    ASSERT_TRUE(buffer.Play());
    EXPECT_EQ(output->Held, (std::vector<bool>{true, false, true, false}));

    std::vector<std::int16_t> written(1000);
    for (std::size_t i = 0; i < written.size(); ++i)
        written[i] = static_cast<std::int16_t>(i * 7);
    const std::vector<std::uint8_t> bytes = Bytes(written);
    std::uint8_t *p1 = nullptr, *p2 = nullptr;
    std::uint32_t n1 = 0, n2 = 0;
    ASSERT_TRUE(buffer.Lock(9000, 2000, &p1, &n1, &p2, &n2));
    std::copy_n(bytes.begin(), n1, p1);
    std::copy_n(bytes.begin() + n1, n2, p2);
    EXPECT_TRUE(output->Samples.empty()) << "nothing before the unlock";
    ASSERT_TRUE(buffer.Unlock(p1, n1, p2, n2));
    buffer.Stream()->Flush();
    EXPECT_EQ(output->Samples, written);
    std::uint32_t cursor = 0;
    ASSERT_TRUE(buffer.GetCurrentPosition(cursor));
    EXPECT_EQ(cursor, 1000u);

    // A lost buffer hands nothing on; brought back it is held.
    buffer.MarkLost();
    ASSERT_TRUE(buffer.Lock(1000, 100, &p1, &n1, &p2, &n2) == false);
    buffer.Restore();
    EXPECT_EQ(output->Held.back(), true);
    EXPECT_EQ(output->Samples.size(), 1000u);
}

} // namespace
