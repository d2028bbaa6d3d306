// The emulation's pace on a clock the test moves: how much machine time a tick
// runs (the wall time since the last, exactly, with a limit), and how it keeps
// the sound server's queue on its target: the start levels it sets, the target
// growing when the queue ran dry and coming back after a quiet stretch, silent
// stretches and the rate adjusted by the distance from the target, and the
// excess of a machine faster than real time dropped.
#include "ui/timer/emulation_pace.h"

#include "fixtures/manual_clock.h"
#include "platform/sound_stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A server end whose level the test sets; it notes the start levels asked.
class ScriptedOutput : public platform::SoundOutput {
  public:
    void Write(const std::int16_t*, std::size_t count) override { Written += count; }
    platform::SoundQueueLevel Level() override { return Now; }
    void SetStartLevel(double ms, double afterRunningDryMs) override {
        StartLevel = ms;
        AfterRunningDry = afterRunningDryMs;
    }
    void Hold(bool) override {}

    platform::SoundQueueLevel Now{true, 0, 0, true};
    double StartLevel = -1, AfterRunningDry = -1;
    std::size_t Written = 0;
};

class PaceTest : public ::testing::Test {
  protected:
    // One tick of 10 ms with the queue at `queuedMs`.
    void SoundTick(double queuedMs) {
        Clock->Advance(10ms);
        Output->Now.QueuedMs = queuedMs;
        Pace.KeepSound(Stream);
    }
    // Silence handed over, as a tick of the machine hands it: what went on.
    std::size_t HandSilence(std::size_t samples) {
        const std::vector<std::uint8_t> bytes(2 * samples, 0);
        const std::size_t before = Output->Written;
        Stream.Hand(bytes.data(), bytes.size());
        Stream.Flush();
        return Output->Written - before;
    }

    std::shared_ptr<fixtures::ManualClock> Clock = std::make_shared<fixtures::ManualClock>();
    TEmulationPace Pace{Clock};
    std::shared_ptr<ScriptedOutput> Output = std::make_shared<ScriptedOutput>();
    platform::SoundStream Stream{Output, 64000};
};

TEST_F(PaceTest, TicksRunTheWallTimeSinceTheLastExactlyUpToTheLimit) {
    // Ticks of 10.0000125 ms on average: a tenth of a T-state over each, kept
    // until it makes a whole one, so that no time is lost to rounding.
    std::int64_t ran = 0;
    for (int i = 0; i < 800; ++i) {
        Clock->Advance(10'000'012ns + std::chrono::nanoseconds(i % 2));
        ran += Pace.AutomaticBudget(0, 0);
    }
    EXPECT_EQ(ran, 64'000'080);

    Pace.Start();
    Clock->Advance(3s); // a host woken from suspend
    EXPECT_EQ(Pace.AutomaticBudget(0, 0), TEmulationPace::CatchUpLimitTStates + TEmulationPace::SliceTStates);
    EXPECT_NEAR(Pace.Figures().Dropped.count(), 2790, 0.001);
    Clock->Advance(10ms);
    EXPECT_EQ(Pace.AutomaticBudget(0, 0), 80000) << "and the clock goes on from now";

    // Time while stopped is not run: Start begins anew.
    Clock->Advance(5s);
    Pace.Start();
    Clock->Advance(10ms);
    EXPECT_EQ(Pace.AutomaticBudget(0, 0), 80000);
    EXPECT_EQ(Pace.Figures().Dropped.count(), 0);
    Clock->Advance(20ms);
    EXPECT_EQ(Pace.ManualBudget(12345), 24690) << "the bar's T-states a slice";
}

TEST_F(PaceTest, APieceIsAtMostASlice) {
    EXPECT_EQ(TEmulationPace::Piece(-5), 0);
    EXPECT_EQ(TEmulationPace::Piece(0), 0);
    EXPECT_EQ(TEmulationPace::Piece(79999), 79999);
    EXPECT_EQ(TEmulationPace::Piece(1'680'000), 80000);
}

// The target starts short; the queue running dry raises it a step at a time
// (the server told beforehand), up to the most; after a quiet stretch it comes
// back down slowly to the least.
TEST_F(PaceTest, TheTargetGrowsWhenTheQueueRunsDryAndComesBackAfterAQuietStretch) {
    Pace.AttachSound(Stream);
    EXPECT_EQ(Output->StartLevel, 70);
    EXPECT_EQ(Output->AfterRunningDry, 100);

    SoundTick(70);
    Output->Now.Underruns = 1;
    SoundTick(120); // the catch-up after the hold-up
    EXPECT_EQ(Pace.Figures().TargetMs, 100);
    EXPECT_EQ(Output->StartLevel, 100);
    EXPECT_EQ(Output->AfterRunningDry, 130);
    for (int dry = 2; dry <= 10; ++dry) {
        Output->Now.Underruns = std::uint64_t(dry);
        SoundTick(100);
    }
    EXPECT_EQ(Pace.Figures().TargetMs, TEmulationPace::MaxTargetMs);
    EXPECT_EQ(Output->StartLevel, 250);
    EXPECT_EQ(Output->AfterRunningDry, 250);

    // Quiet for the stretch: no change yet; then 2 ms a second.
    for (int i = 0; i < 1000; ++i)
        SoundTick(250);
    EXPECT_EQ(Pace.Figures().TargetMs, 250);
    for (int i = 0; i < 1000; ++i)
        SoundTick(250);
    EXPECT_NEAR(Pace.Figures().TargetMs, 230, 0.1);
    EXPECT_EQ(Output->StartLevel, 230) << "whole milliseconds";
    for (int i = 0; i < 20000; ++i)
        SoundTick(70);
    EXPECT_EQ(Pace.Figures().TargetMs, TEmulationPace::MinTargetMs);

    // A new stream of a new machine starts from the target as it is.
    auto other = std::make_shared<ScriptedOutput>();
    platform::SoundStream next(other, 64000);
    Pace.AttachSound(next);
    EXPECT_EQ(other->StartLevel, 70);
}

// Off target, silent stretches take the whole distance and the rate a share of
// it; near it, silent stretches are left alone. Nothing changes while the
// server fills up to its start level.
TEST_F(PaceTest, TheQueueIsBroughtToItsTargetInSilenceAndByTheRate) {
    struct Case {
        const char* what;
        double queuedMs;
        bool playing;
        std::int64_t stretch; // samples
        int rateSign;
    };
    const Case cases[] = {
        {"on target", 70, true, 0, 0},
        {"within the dead band", 71.5, true, 0, 1},
        {"20 ms over", 90, true, 1280, 1},
        {"10 ms under", 60, true, -640, -1},
        {"filling up to the start level", 20, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TEmulationPace pace(Clock);
        platform::SoundStream stream(Output, 64000);
        Output->Now.Playing = c.playing;
        Output->Now.QueuedMs = c.queuedMs;
        for (int i = 0; i < 100; ++i) { // a second, for the rate to settle
            Clock->Advance(10ms);
            pace.KeepSound(stream);
        }
        EXPECT_EQ(stream.StretchAdjust(), c.stretch);
        EXPECT_EQ(stream.RateAdjust() > 0 ? 1 : stream.RateAdjust() < 0 ? -1 : 0, c.rateSign);
        EXPECT_LE(std::abs(stream.RateAdjust()), platform::SoundStream::MaxRateAdjust);
    }
}

// A machine run faster than real time by hand makes more sound than plays:
// beyond the target by more than the overrun, the excess goes at once. At real
// time a queue as far over (after the catch-up of a long hold-up) is played
// whole, its silences shortened.
TEST_F(PaceTest, TheExcessOfAMachineFasterThanRealTimeIsDroppedAtOnce) {
    Pace.AttachSound(Stream);
    Clock->Advance(10ms);
    Pace.AutomaticBudget(0, 0);
    SoundTick(70 + TEmulationPace::OverrunMs + 130);
    EXPECT_EQ(HandSilence(640), 480u) << "at real time nothing is dropped but in silence";

    Clock->Advance(10ms);
    Pace.ManualBudget(80001); // faster than real time
    SoundTick(70 + TEmulationPace::OverrunMs - 1);
    EXPECT_EQ(HandSilence(640), 320u) << "the silence goes on: every other sample goes";
    SoundTick(70 + TEmulationPace::OverrunMs + 30);
    EXPECT_EQ(HandSilence(64 * 130), 0u) << "130 ms dropped";
    EXPECT_EQ(HandSilence(640), 640u);
}

} // namespace
