// The stream from a looping buffer to the sound server: a streaming buffer
// hands every write on at its unlock, in order, and its play cursor follows;
// the stream changes the number of samples only where no ear hears it: silent
// stretches shortened or lengthened past their first 5 ms, every other sample
// at most, single samples evenly spread at a bounded rate elsewhere, and a
// run dropped when asked, and silence put in when asked; before the start,
// the start level's newest part only.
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
    void SetStartLevel(double) override {}
    void Hold(bool held) override { Held.push_back(held); }

    std::vector<std::int16_t> Samples;
    int Writes = 0;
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

class StreamTest : public ::testing::Test {
  protected:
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

TEST_F(StreamTest, DropTakesTheNextSamplesWhateverTheyAreAndPadPutsSilenceBeforeThem) {
    Stream.Drop(30);
    Hand(Tone(1));
    const std::vector<std::int16_t> tone = Tone(1);
    EXPECT_EQ(Output->Samples, std::vector<std::int16_t>(tone.begin() + 30, tone.end()));
    EXPECT_EQ(Stream.Totals().Dropped, 30u);

    Output->Samples.clear();
    Stream.Pad(100);
    Hand(Tone(1));
    std::vector<std::int16_t> padded(100, 0);
    padded.insert(padded.end(), tone.begin(), tone.end());
    EXPECT_EQ(Output->Samples, padded);
    EXPECT_EQ(Stream.Totals().Padded, 100u);
}

// Before the start the stream holds what is handed until the start level has
// gathered by the end of a tick, then hands on its newest part as one: a long
// first tick, however much it made, starts the server with the start level
// only. From then on it goes on as it comes.
TEST_F(StreamTest, TheStartLevelGoesOnAtTheTicksEndAsOneAndOnlyItsNewestPart) {
    Stream.SetStartLevel(10); // 640 samples
    std::vector<std::int16_t> handed;
    for (int i = 0; i < 600; ++i)
        handed.push_back(std::int16_t(i));
    Hand(handed);
    EXPECT_EQ(Output->Writes, 0) << "held, flushes and all";
    // A tick of 20000 samples, handed in refills before its flush.
    for (int from = 600; from < 20600; from += 500) {
        std::vector<std::int16_t> more;
        for (int i = from; i < from + 500; ++i)
            more.push_back(std::int16_t(i));
        const std::vector<std::uint8_t> bytes = Bytes(more);
        Stream.Hand(bytes.data(), bytes.size());
    }
    EXPECT_EQ(Output->Writes, 0) << "held to the end of the tick";
    Stream.Flush();
    EXPECT_EQ(Output->Writes, 1);
    ASSERT_EQ(Output->Samples.size(), 640u);
    EXPECT_EQ(Output->Samples.front(), 20600 - 640) << "the newest 640 of the tick";
    EXPECT_EQ(Output->Samples.back(), 20599);
    EXPECT_EQ(Stream.Totals().Dropped, 20600u - 640u);

    Stream.SetStartLevel(100); // a change of the target after the start
    Hand(Tone(1));
    EXPECT_EQ(Output->Samples.size(), 640u + 52u) << "no longer held";
}

// A streaming buffer: each unlock hands the locked region on, the part before
// the wrap first; the play cursor moves to its end, so the whole ring is free
// behind it; playing and stopping hold and free the server.
TEST(StreamingBuffer, HandsEachWriteOnAtItsUnlockAndTheCursorFollows) {
    auto output = std::make_shared<RecordingOutput>();
    LoopingSoundBuffer buffer(SoundFormat{}, 10000);
    buffer.StreamTo(std::make_shared<SoundStream>(output, 64000));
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
