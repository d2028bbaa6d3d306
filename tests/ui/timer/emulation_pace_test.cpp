// The emulation's pace on a clock the test moves: how much machine time a tick
// runs (the wall time since the last, exactly, with a limit), and how it keeps
// the sound server's queue on its target: the start level it sets, the aim
// growing by what was missing when the server tells of a run dry and coming
// back after a quiet stretch, the target following the queue up to it, the
// queue made up with silence after a stop or a hold-up beyond the catch-up
// limit, silent stretches and the rate adjusted by the distance from the
// target, and the excess of a machine faster than real time dropped.
#include "ui/timer/emulation_pace.h"

#include "fixtures/manual_clock.h"
#include "platform/sound_stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A server end whose level the test sets; it notes the start level asked.
class ScriptedOutput : public platform::SoundOutput {
  public:
    void Write(const std::int16_t*, std::size_t count) override { Written += count; }
    platform::SoundQueueLevel Level() override { return Now; }
    void SetStartLevel(double ms) override { StartLevel = ms; }
    void Hold(bool) override {}

    platform::SoundQueueLevel Now{true, 0, 0, 0, true};
    double StartLevel = -1;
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
    // A tick that finds the queue at `beforeMs` (the server having counted
    // `underruns` runs dry), makes up `catchUpMs`, hands 10 ms of silence on
    // and leaves the queue at `afterMs`: the silence the pace put in front, in
    // samples.
    std::uint64_t FullTick(double beforeMs, std::uint64_t underruns, double afterMs, double catchUpMs = 10) {
        Output->Now.QueuedMs = beforeMs;
        Output->Now.Underruns = underruns;
        const std::uint64_t padded = Stream.Totals().Padded;
        Pace.PrepareSound(Stream, Budget(catchUpMs));
        HandSilence(640, false);
        Output->Now.QueuedMs = afterMs;
        Pace.KeepSound(Stream);
        return Stream.Totals().Padded - padded;
    }
    // The budget of a tick `ms` after the last, reckoned as the driver does.
    std::int64_t Budget(double ms) {
        Clock->Advance(std::chrono::microseconds(std::llround(ms * 1000)));
        return Pace.AutomaticBudget(0, 0);
    }
    // Silence handed over, as a tick of the machine hands it: what went on.
    std::size_t HandSilence(std::size_t samples, bool flush = true) {
        const std::vector<std::uint8_t> bytes(2 * samples, 0);
        const std::size_t before = Output->Written;
        Stream.Hand(bytes.data(), bytes.size());
        if (flush) Stream.Flush();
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

// The server telling of a run dry grows the aim by what was missing and a
// margin, a step at most, up to the most (what the pace reckons alone is not a
// run dry); the target rises to it by what the stream adds to the queue, here
// in silence a step a tick. After a quiet stretch the aim comes back down
// slowly, and the target with it.
TEST_F(PaceTest, TheAimGrowsByWhatWasMissingWhenTheServerTellsOfARunDryAndTheTargetFollowsTheQueue) {
    Pace.AttachSound(Stream);
    EXPECT_EQ(Output->StartLevel, 70);
    HandSilence(64 * 70);
    FullTick(60, 0, 70);
    FullTick(-25, 0, 70, 95);
    EXPECT_EQ(Pace.Figures().AimMs, 70) << "behind, but not told";
    FullTick(-25, 1, 70, 95);
    EXPECT_EQ(Pace.Figures().AimMs, 100) << "told: 25 ms missing and 5 more";
    EXPECT_EQ(Output->StartLevel, 100);
    EXPECT_EQ(Pace.Figures().TargetMs, 70) << "the queue has yet to grow";
    for (int i = 0; i < 10; ++i) {
        const double queued = Pace.Figures().TargetMs;
        EXPECT_EQ(FullTick(queued, 1, queued), 0u) << "no silence put in";
    }
    EXPECT_NEAR(Pace.Figures().TargetMs, 100, 0.01) << "grown in silence, 5 ms a tick";
    FullTick(40, 2, 50);
    EXPECT_EQ(Pace.Figures().AimMs, 105) << "told of one the queue is back from: the margin";
    FullTick(-3, 3, 105, 110);
    EXPECT_EQ(Pace.Figures().AimMs, 113);
    for (std::uint64_t dry = 4; dry <= 12; ++dry)
        FullTick(-100, dry, 100, 210);
    EXPECT_EQ(Pace.Figures().AimMs, TEmulationPace::MaxTargetMs);
    EXPECT_EQ(Output->StartLevel, 250);
    EXPECT_EQ(Pace.Figures().RunsDry, 12u);
    for (int i = 0; i < 40; ++i) {
        const double queued = Pace.Figures().TargetMs;
        FullTick(queued, 12, queued);
    }
    EXPECT_NEAR(Pace.Figures().TargetMs, 250, 0.01);

    // Quiet for the stretch: no change yet; then 0.4 ms a second.
    for (int i = 0; i < 2561; ++i)
        SoundTick(250);
    EXPECT_EQ(Pace.Figures().AimMs, 250);
    for (int i = 0; i < 5400; ++i) // 80 s since the last run dry
        SoundTick(250);
    EXPECT_NEAR(Pace.Figures().AimMs, 230, 0.1);
    EXPECT_NEAR(Pace.Figures().TargetMs, 230, 0.1);
    EXPECT_EQ(Output->StartLevel, 230) << "whole milliseconds";
    for (int i = 0; i < 41000; ++i)
        SoundTick(70);
    EXPECT_EQ(Pace.Figures().AimMs, TEmulationPace::MinTargetMs);
    EXPECT_EQ(Pace.Figures().TargetMs, TEmulationPace::MinTargetMs);

    // A new stream of a new machine starts from the target as it is.
    auto other = std::make_shared<ScriptedOutput>();
    platform::SoundStream next(other, 64000);
    Pace.AttachSound(next);
    EXPECT_EQ(other->StartLevel, 70);
}

// A stop loses the queue what played between the last tick and the stop, or
// leaves it dry: the first tick after it makes up with silence what the queue
// lacks of the aim, once; so does a tick whose catch-up cannot bring the
// queue back to half its target.
TEST_F(PaceTest, AfterAStopWhatTheQueueLacksOfTheTargetIsMadeUpWithSilenceOnce) {
    Pace.AttachSound(Stream);
    HandSilence(64 * 70); // started
    Pace.Start();
    Output->Now.QueuedMs = 40;
    Pace.PrepareSound(Stream, Budget(10));
    EXPECT_EQ(HandSilence(640), 640u + 64u * 20) << "70 less 40 queued and 10 to come";
    Pace.PrepareSound(Stream, Budget(10));
    EXPECT_EQ(HandSilence(640), 640u);

    // Stopped while dry, run again: the target grows, and the silence before
    // the first sound, its first 40 ms dropped by the server, starts the
    // queue at the target.
    Pace.Start();
    Output->Now.QueuedMs = -40;
    Output->Now.Underruns = 1;
    Pace.PrepareSound(Stream, Budget(10));
    EXPECT_EQ(Pace.Figures().AimMs, 100);
    EXPECT_EQ(HandSilence(640), 640u + 64u * 130) << "100 and 40 behind less 10 to come";

    // A tick whose catch-up cannot bring the queue back to half its target
    // (after a hold-up beyond the catch-up limit the server is ahead of every
    // write): it is restored.
    Output->Now.QueuedMs = 45;
    std::uint64_t padded = Stream.Totals().Padded;
    Pace.PrepareSound(Stream, Budget(10));
    EXPECT_EQ(Stream.Totals().Padded - padded, 0u) << "55 ms with this tick's: more than half";
    Output->Now.QueuedMs = -200;
    padded = Stream.Totals().Padded;
    Pace.PrepareSound(Stream, Budget(400)); // 210 ms made up
    EXPECT_EQ(Stream.Totals().Padded - padded, 64u * 90) << "100 and 200 behind less 210 to come";

    // A thread held up between the budget and the look at the queue: the
    // next tick makes that time up, and nothing is put in.
    const std::int64_t budget = Budget(10);
    Clock->Advance(120ms);
    Output->Now.QueuedMs = -30;
    padded = Stream.Totals().Padded;
    Pace.PrepareSound(Stream, budget);
    EXPECT_EQ(Stream.Totals().Padded - padded, 0u) << "30 behind, 10 and 120 to come";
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
    EXPECT_EQ(HandSilence(64 * 70), 64u * 70) << "the start level";
    Clock->Advance(10ms);
    Pace.AutomaticBudget(0, 0);
    SoundTick(70 + TEmulationPace::OverrunMs + 130);
    EXPECT_EQ(HandSilence(640), 320u) << "at real time nothing is dropped but in silence";

    Clock->Advance(10ms);
    Pace.ManualBudget(80001); // faster than real time
    SoundTick(70 + TEmulationPace::OverrunMs - 1);
    EXPECT_EQ(HandSilence(640), 320u) << "the silence goes on: every other sample goes";
    SoundTick(70 + TEmulationPace::OverrunMs + 30);
    EXPECT_EQ(HandSilence(64 * 130), 0u) << "130 ms dropped";
    EXPECT_EQ(HandSilence(640), 640u);
}

} // namespace
