// The emulation's pace on a clock the test moves: how much machine time a tick
// runs (the wall time since the last, exactly, with a limit), and how it keeps
// the sound server's queue on its target: each new queue of the server's
// started at the target, the target growing by what was missing when the
// server tells of a run dry while the queue is dry (the queue rejoining at
// it) and coming back after a quiet stretch, the queue made up with silence
// after a stop or a hold-up beyond the catch-up limit, silent stretches and
// the rate adjusted by the distance from the target, and what stood beyond
// the target cut.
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
    void Start() override { ++Starts; }
    void Hold(bool) override {}

    platform::SoundQueueLevel Now{.Queue = 1, .Known = true, .Playing = true};
    int Starts = 0;
    std::size_t Written = 0;
};

class PaceTest : public ::testing::Test {
  protected:
    // The first tick finds the server's queue (number `queue`) and starts it
    // at the target: the stream holds the sound until that much has gathered.
    void StartQueue(std::uint64_t queue = 1) {
        Output->Now.Queue = queue;
        Output->Now.Underruns = 0;
        const int starts = Output->Starts;
        Pace.PrepareSound(Stream, Budget(10));
        ASSERT_TRUE(Stream.Starting());
        HandSilence(Samples(Pace.Figures().TargetMs));
        ASSERT_EQ(Output->Starts, starts + 1);
        ASSERT_FALSE(Stream.Starting());
    }
    static std::size_t Samples(double ms) { return static_cast<std::size_t>(std::lround(ms * 64)); }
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

// Each queue the server makes is started at the target as the first tick
// finds it: the stream holds the sound until that has gathered. Without a server
// nothing is asked of the stream, and the machine's sound goes nowhere; a
// server back with a new queue has it started afresh, at the target as it has
// grown, its own count of runs dry taken as it is.
TEST_F(PaceTest, EachQueueOfTheServersIsStartedAtTheTarget) {
    Output->Now.Queue = 0;
    for (int i = 0; i < 5; ++i)
        FullTick(0, 0, 0);
    EXPECT_EQ(Output->Starts, 0);
    EXPECT_EQ(Output->Written, 0u) << "no sound before a start";
    EXPECT_EQ(Pace.Figures().Queue, 0u);

    StartQueue(1);
    EXPECT_EQ(Output->Written, 64u * 70);
    EXPECT_EQ(Pace.Figures().QueuesStarted, 1u);
    FullTick(-20, 1, 95, 30); // a run dry: the target grows to 95
    EXPECT_EQ(Pace.Figures().TargetMs, 95);

    // The server goes: the machine runs on in silence, and nothing is put in.
    Output->Now.Queue = 0;
    const std::uint64_t padded = Stream.Totals().Padded, written = Output->Written;
    for (int i = 0; i < 5; ++i)
        FullTick(0, 0, 0);
    EXPECT_EQ(Stream.Totals().Padded, padded);
    EXPECT_EQ(Output->Written - written, 5u * 640u) << "written into the void";
    EXPECT_EQ(Pace.Figures().Queue, 0u);

    // Back with a new queue that counts its runs dry from 0.
    StartQueue(2);
    EXPECT_EQ(Pace.Figures().QueuesStarted, 2u);
    EXPECT_EQ(Output->Written - written, 5u * 640u + 64u * 95) << "the grown target starts it";
    EXPECT_EQ(Pace.Figures().TargetMs, 95);
    EXPECT_EQ(FullTick(95, 0, 95), 0u);
    EXPECT_EQ(Pace.Figures().RunsDry, 1u) << "no run dry in the new queue's count";
}

// A server that holds more of ours than its reports tell (a graph's cycles)
// has that counted in the queue, and the target starts at that and the least
// queue of its own; a run dry there may have lasted a cycle longer; a queue
// on a server that tells all starts at the least target again.
TEST_F(PaceTest, WhatAServerHoldsBeyondItsReportsCountsAndTheTargetStartsAtItAndAQueueOfItsOwn) {
    Output->Now.UnreportedMs = Output->Now.GraphMs = 43;
    Output->Now.CycleMs = 21;
    StartQueue(1);
    EXPECT_EQ(Pace.Figures().TargetMs, 83);
    EXPECT_EQ(Output->Written, 64u * 83) << "the start level";
    FullTick(40, 0, 40);
    EXPECT_EQ(Pace.Figures().QueuedMs, 83) << "the delay of what is written";
    EXPECT_EQ(Stream.StretchAdjust(), 0) << "on target";

    Output->Now.UnreportedMs = Output->Now.GraphMs = Output->Now.CycleMs = 0;
    StartQueue(2);
    EXPECT_EQ(Pace.Figures().TargetMs, TEmulationPace::MinTargetMs);

    Output->Now.UnreportedMs = Output->Now.GraphMs = 43;
    Output->Now.CycleMs = 21;
    StartQueue(3);
    EXPECT_EQ(Pace.Figures().TargetMs, 83);
    FullTick(-10, 1, 119, 40);
    EXPECT_EQ(Pace.Figures().TargetMs, 83 + 10 + 21 + 5) << "a run dry: up to a cycle longer";
}

// The server telling of a run dry grows the target by what was missing and a
// margin, a step at most, up to the most, and not when more was missing than
// the catch-up limit (what the pace reckons alone is not a run dry). Told
// while the queue is still dry, the sound has broken off, and it rejoins at
// the grown target at once, silence making up what the queue lacks; told
// once the queue is back, nothing is put in; told again right after (a
// server tells of a run dry twice), it is the same one.
TEST_F(PaceTest, TheTargetGrowsByWhatWasMissingAndTheQueueRejoinsAtItWhileStillDry) {
    StartQueue();
    FullTick(60, 0, 70);
    FullTick(-25, 0, 70, 95);
    EXPECT_EQ(Pace.Figures().TargetMs, 70) << "behind, but not told";
    EXPECT_EQ(FullTick(-25, 1, 100, 35), 64u * 90) << "100 and 25 behind, less 35 to come";
    EXPECT_EQ(Pace.Figures().TargetMs, 100) << "told: 25 ms missing and 5 more";
    EXPECT_EQ(Pace.Figures().RunsDry, 1u);

    EXPECT_EQ(FullTick(100, 2, 100), 0u) << "told again right after: the same run dry";
    EXPECT_EQ(Pace.Figures().TargetMs, 100);
    EXPECT_EQ(Pace.Figures().RunsDry, 1u);
    for (int i = 0; i < 20; ++i)
        FullTick(100, 2, 100);
    EXPECT_EQ(FullTick(100, 3, 100), 0u) << "told of one once the queue is back: nothing put in";
    EXPECT_EQ(Pace.Figures().TargetMs, 105) << "the margin";
    EXPECT_EQ(Pace.Figures().RunsDry, 2u);

    // A hold-up of 300 ms: a step of 100 at most.
    EXPECT_EQ(FullTick(-200, 4, 205, 210), 64u * 195) << "205 and 200 behind, less 210 to come";
    EXPECT_EQ(Pace.Figures().TargetMs, 205);
    // 400 ms missing: more than the machine makes up, which no queue rides through.
    EXPECT_EQ(FullTick(-400, 5, 205, 210), 64u * 395) << "205 and 400 behind, less 210 to come";
    EXPECT_EQ(Pace.Figures().TargetMs, 205) << "no growth";
    for (std::uint64_t dry = 6; dry <= 8; ++dry)
        FullTick(-100, dry, 250, 210);
    EXPECT_EQ(Pace.Figures().TargetMs, TEmulationPace::MaxTargetMs);
    EXPECT_EQ(Pace.Figures().RunsDry, 7u);
}

// The growth rides hold-ups that come again; after a quiet stretch without a
// run dry it is handed back within seconds, down to what the longest hold-up
// of the stretch needs (its length, the server's cycle and the margin) or the
// least target: one hitch is forgotten in about 35 s, a host that holds the
// program up every few seconds keeps its grown target.
TEST_F(PaceTest, AfterAQuietStretchTheGrowthIsHandedBackWithinSecondsToWhatTheHoldUpsOfItNeed) {
    StartQueue();
    // The queue the server holds: where the run dry left it, less what was cut since.
    double rejoinedMs = 0;
    std::uint64_t cutBefore = 0;
    const auto queued = [&] { return rejoinedMs - double(Stream.Totals().Cut - cutBefore) / 64; };
    const auto runDry = [&](std::uint64_t count) {
        FullTick(-90, count, 165, 100);
        rejoinedMs = 165;
        cutBefore = Stream.Totals().Cut;
    };
    // Ticks 10 ms apart for `seconds`, but every `every` s one `holdUpMs` late.
    const auto run = [&](double seconds, double holdUpMs = 10, double every = 0) {
        for (double t = 0; t < seconds - 0.005; t += 0.01) {
            const bool late = every > 0 && std::fmod(t + 0.005, every) < 0.01;
            FullTick(queued(), Output->Now.Underruns, queued(), late ? holdUpMs : 10);
        }
    };
    runDry(1);
    ASSERT_EQ(Pace.Figures().TargetMs, 165) << "70 and 90 missing and 5";

    run(15);
    run(0.01, 130, 1); // a hold-up the grown queue rides
    run(14.8);
    EXPECT_EQ(Pace.Figures().TargetMs, 165) << "30 s after the run dry";
    run(5);
    EXPECT_EQ(Pace.Figures().TargetMs, 135) << "what the hold-up of 130 ms needs";
    EXPECT_NEAR(queued(), 135, TEmulationPace::CutMarginMs) << "the queue brought down by cuts";
    run(10);
    EXPECT_EQ(Pace.Figures().TargetMs, 135);
    run(5);
    EXPECT_EQ(Pace.Figures().TargetMs, TEmulationPace::MinTargetMs) << "30 s after the hold-up";
    EXPECT_NEAR(queued(), TEmulationPace::MinTargetMs, TEmulationPace::CutMarginMs);

    // A host that holds the program up 90 ms every 4 s.
    runDry(2);
    run(60, 90, 4);
    EXPECT_EQ(Pace.Figures().TargetMs, 95);
    EXPECT_EQ(Pace.Figures().RunsDry, 2u);
}

// A stop loses the queue what played between the last tick and the stop, or
// leaves it dry: the first tick after it makes up with silence what the queue
// lacks of the target, once; so does a tick whose catch-up cannot bring the
// queue back to half its target.
TEST_F(PaceTest, AfterAStopWhatTheQueueLacksOfTheTargetIsMadeUpWithSilenceOnce) {
    StartQueue();
    using Cause = TEmulationPace::TSilenceCause;
    // Each silence is noted with its cause, where it went and its length.
    const auto expectSilence = [this](Cause cause, std::uint64_t at, double ms) {
        const TEmulationPace::TSilence& s = Pace.Figures().LastSilence;
        EXPECT_EQ(s.Cause, cause);
        EXPECT_EQ(s.Sample, at);
        EXPECT_DOUBLE_EQ(s.Ms, ms);
        EXPECT_NEAR(s.Ms, s.TargetMs - s.HeldMs - s.ComingMs, 1.0 / 64);
    };
    Pace.Start();
    Output->Now.QueuedMs = 40;
    std::uint64_t at = Stream.Position();
    Pace.PrepareSound(Stream, Budget(10));
    EXPECT_EQ(HandSilence(640), 640u + 64u * 20) << "70 less 40 queued and 10 to come";
    expectSilence(Cause::Stop, at, 20);
    EXPECT_EQ(Pace.Figures().Silences, 1u);
    Pace.PrepareSound(Stream, Budget(10));
    EXPECT_EQ(HandSilence(640), 640u);

    // Stopped while dry, run again: the target grows, and the silence before the
    // first sound, its first 40 ms dropped by the server, starts the queue at
    // the target.
    Pace.Start();
    Output->Now.QueuedMs = -40;
    Output->Now.Underruns = 1;
    at = Stream.Position();
    Pace.PrepareSound(Stream, Budget(10));
    EXPECT_EQ(Pace.Figures().TargetMs, 115);
    EXPECT_EQ(HandSilence(640), 640u + 64u * 145) << "115 and 40 behind less 10 to come";
    expectSilence(Cause::RunDry, at, 145);

    // A tick whose catch-up cannot bring the queue back to half its target
    // (after a hold-up beyond the catch-up limit the server is ahead of every
    // write): it is restored.
    Output->Now.QueuedMs = 50;
    std::uint64_t padded = Stream.Totals().Padded;
    Pace.PrepareSound(Stream, Budget(10));
    EXPECT_EQ(Stream.Totals().Padded - padded, 0u) << "60 ms with this tick's: more than half";
    Output->Now.QueuedMs = -200;
    padded = Stream.Totals().Padded;
    at = Stream.Position();
    Pace.PrepareSound(Stream, Budget(400)); // 210 ms made up
    EXPECT_EQ(Stream.Totals().Padded - padded, 64u * 105) << "115 and 200 behind less 210 to come";
    expectSilence(Cause::Behind, at, 105);
    EXPECT_EQ(Pace.Figures().Silences, 3u);
    EXPECT_EQ(Pace.Figures().LastHoldUp.Length, 400ms) << "the ticks came late";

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
        {"8 ms over", 78, true, 512, 1},
        {"10 ms under", 60, true, -640, -1},
        {"filling up to the start level", 20, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TEmulationPace pace(Clock);
        platform::SoundStream stream(Output, 64000);
        pace.PrepareSound(stream, 0); // starts the queue
        Output->Now.Playing = c.playing;
        Output->Now.QueuedMs = c.queuedMs;
        for (int i = 0; i < 100; ++i) { // a second, for the rate to settle
            Clock->Advance(10ms);
            pace.KeepSound(stream);
        }
        EXPECT_EQ(stream.StretchAdjust(), c.stretch);
        EXPECT_EQ(stream.RateAdjust() > 0 ? 1 : stream.RateAdjust() < 0 ? -1 : 0, c.rateSign);
        EXPECT_LE(std::abs(stream.RateAdjust()), platform::SoundStream::MaxRateAdjust);
        EXPECT_EQ(pace.Figures().Cuts, 0u);
    }
}

// The sound of a machine that ran ahead (before a file dialog) is no excess:
// the ticks after run that much less. Once they did, it counts again.
TEST_F(PaceTest, WhatTheMachineRanAheadIsNotTakenForSoundBeyondTheTarget) {
    StartQueue();
    Pace.RanAhead(TEmulationPace::RunAheadTStates);
    // The queue 100 ms over, and the next ten ticks run nothing while it
    // plays down to the target.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(Budget(10), 0) << "tick " << i;
        Output->Now.QueuedMs = 160 - 10 * i;
        Pace.KeepSound(Stream);
        EXPECT_EQ(Stream.StretchAdjust(), 0) << "tick " << i;
    }
    EXPECT_EQ(Budget(10), 80000) << "the 100 ms it ran ahead not run again";
    Output->Now.QueuedMs = 170;
    Pace.KeepSound(Stream);
    EXPECT_EQ(Stream.StretchAdjust(), 64 * 100) << "now 100 ms over";
    EXPECT_EQ(Pace.Figures().Cuts, 0u);
}

// Sound that gathered beyond the target (the server read late) is cut back to
// the target once a window of readings stood beyond it on average by more
// than the margin;
// while the machine runs faster than real time, at once. A queue over by the
// margin or less, or over only for a while, is left to the stretches and the
// rate.
TEST_F(PaceTest, WhatStoodBeyondTheTargetForAWindowIsCut) {
    StartQueue();
    const int window = TEmulationPace::CutWindowTicks;
    for (int i = 0; i < window; ++i)
        FullTick(78, 0, 78);
    EXPECT_EQ(Pace.Figures().Cuts, 0u) << "8 ms over: within the margin";
    for (int i = 0; i < window; ++i)
        FullTick(70, 0, i == 7 ? 300 : 70);
    EXPECT_EQ(Pace.Figures().Cuts, 0u) << "over only for a while";

    const std::uint64_t cut = Stream.Totals().Cut;
    for (int i = 0; i < window; ++i)
        FullTick(130, 0, 130 + (i % 3) * 10);
    EXPECT_EQ(Pace.Figures().Cuts, 1u);
    EXPECT_NEAR(Pace.Figures().LastCutMs, 70, 0.01) << "the window's mean beyond the target";
    EXPECT_EQ(Stream.CutPending(), 64u * 70) << "cut from what comes next";
    EXPECT_EQ(HandSilence(64 * 70), 0u);
    EXPECT_EQ(Stream.Totals().Cut - cut, 64u * 70) << "from the silence that came";

    // Twice as fast as real time by hand: the excess goes at once.
    Clock->Advance(10ms);
    Pace.ManualBudget(160000);
    SoundTick(70 + TEmulationPace::CutMarginMs + 10);
    EXPECT_EQ(Pace.Figures().Cuts, 2u);
    EXPECT_EQ(Stream.CutPending(), 64u * 18);
}

} // namespace
