// The emulation's pace, the one rule that ties the machine to wall time: how
// much machine time each tick of the emulation clock runs, and how much of the
// speaker's sound waits in the sound server's queue. Everything here is read
// off the clock, the T-states the machine ran and the queue's fill.
//
// Machine time. A tick runs the machine for the wall time that passed since
// the tick before (8 million T-states a second under automatic speed control,
// the speed bar's T-states per 10 ms by hand), less what ran meanwhile. A tick
// that comes late (the host held the program up, the window thread was busy)
// so makes up the slices it missed, up to CatchUpLimit behind; the rest is
// dropped and the clock goes on from now, so that a machine woken from suspend
// does not race through minutes. A tick's budget runs in pieces of at most one
// slice, so that keys, stops and the debugger's step-over still come between.
//
// Sound. The machine's samples go to the server as it makes them. When the
// server has a queue for them that was not started (a new machine, the
// server reached at last, or back after it went), the stream is restarted:
// it holds the sound back until the target has gathered and hands on the
// newest of it only (platform/sound_stream.h), which starts the queue; a
// first tick after a slow start runs up to the catch-up limit, and none of
// that is kept as delay. The server then plays on at its own rate, so the
// queue holds the target from then on: the sound of a tick is played while
// the ticks after it add theirs, and a hold-up of the program shorter than
// the queue costs nothing, since the catch-up refills it. The queue here is
// all the server holds of ours: its queue, its device's buffer (as far as the
// program asked for one) and what a server that runs a graph holds beyond
// what its reports tell (two of its cycles), the delay of what is written
// now. On such a server the target is at least that and MinQueueMs of its
// own queue.
// - Only the machine's own sound is delay. Sound that gathered in the queue
//   because the server read late (a sink that woke from suspend, cycles the
//   server missed) or because the machine ran faster than real time is cut
//   once the queue has stood above its target by more than CutMarginMs on
//   average over CutWindowTicks readings (so that the server's reading in
//   chunks does not count), back to the target: where the speaker is silent
//   if that comes soon, else from one edge of the wave to another.
// - A hold-up longer than the queue runs it dry: the server plays silence for
//   as long as the queue is empty and drops the late sound. When the server
//   tells of it, the target grows by what was missing (and, while the queue
//   is dry, the server's cycle, where it takes the queue in cycles) and a
//   margin (a step at most,
//   up to MaxTargetMs; not at all when more was missing than the catch-up
//   limit, which no queue rides through), and while the queue is still dry
//   it rejoins at the grown target (silence makes up what it lacks; the gap
//   is longer by the growth), so that the next such hold-up passes; told of
//   it once the queue is back, the queue grows to the target in ways no ear
//   hears. A run dry told again right after is the same one. After a quiet
//   stretch without running dry the target comes back down within seconds
//   (the excess cut as above), to what the longest hold-up of that stretch
//   needs (its length, a cycle of the server's and the margin), or the least
//   target: a host that holds the program up every few seconds keeps it.
// - A stop loses the queue what played from the last tick to the stop (the
//   machine does not run that time), or leaves it dry: the first tick after
//   it makes up with silence what the queue lacks of the target. So does a
//   tick whose catch-up cannot bring the queue back to half its target (after
//   a hold-up beyond the catch-up limit: the server, playing on, would
//   otherwise stay ahead of every write).
// - Each silence the pace puts in is noted (Figures: LastSilence), with its
//   cause and where it went in what the stream handed to the server; so is
//   each time the ticks came late (LastHoldUp), which is what the queue must
//   ride.
// - Before work that is known to hold the window thread up for a while (a file
//   dialog opening lists a folder: 40 to 80 ms on a slow machine), the
//   machine runs RunAheadTime ahead of the wall time at once (RanAhead), so
//   that the queue holds that much more and rides the wait; the ticks after
//   run that much less, and meanwhile the queue is judged less what ran ahead.
// - Small distances from the target are closed in ways no ear hears: where
//   the speaker holds one level for a while (silence), by shortening or
//   lengthening that stretch; where it sounds without pause, by dropping or
//   repeating single samples, at most 0.05 % of them.
#pragma once

#include "ui/timer/timer_clock.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>

namespace platform {
class SoundStream;
struct SoundQueueLevel;
} // namespace platform

class TEmulationPace {
  public:
    using time_point = TTimerClock::time_point;
    using Ms = std::chrono::duration<double, std::milli>;

    static constexpr std::int64_t TStatesPerSecond = 8'000'000;
    static constexpr std::int32_t SliceTStates = 80000; // one tick of 10 ms
    static constexpr auto SliceTime = std::chrono::milliseconds(10);
    static constexpr auto CatchUpLimit = std::chrono::milliseconds(200);
    static constexpr std::int64_t CatchUpLimitTStates = TStatesPerSecond / 5;

    // The least target: the delay of all the server holds of ours; and of its
    // queue alone, where the server holds more beyond it: a desktop graph's
    // cycle, a tick and a margin.
    static constexpr double MinTargetMs = 70;
    static constexpr double MinQueueMs = 40;
    static constexpr double MaxTargetMs = 250;
    // When the queue ran dry the target grows by what was missing (and the
    // server's cycle) and this margin, by GrowStepMs at most.
    static constexpr double GrowMarginMs = 5;
    static constexpr double GrowStepMs = 100;
    // A run dry told this soon after the one before is that one, told again.
    static constexpr auto RunDryEcho = std::chrono::milliseconds(100);
    static constexpr auto QuietStretch = std::chrono::seconds(30);
    // The target's way down after a quiet stretch: the most it grows is
    // handed back within 5 s.
    static constexpr double HandBackMsPerSecond = 40;
    // Ticks this far apart (two slices) are a hold-up of the program's.
    static constexpr auto HoldUpFrom = std::chrono::milliseconds(20);
    // A queue this far off its target gets the full rate adjustment, a nearer
    // one a share of it.
    static constexpr double RateWindowMs = 5;
    // A queue nearer its target than this is left as it is in silent stretches.
    static constexpr double StretchDeadBandMs = 2;
    // A queue that stood beyond the target by more than this on average over
    // CutWindowTicks readings has that excess cut (every tick while the
    // machine runs faster than real time, whose excess is its own). The
    // server's reading in chunks (a cycle of 21 ms on a desktop's graph)
    // moves a single reading by half a chunk either way, their mean over
    // the window by a millisecond or two.
    static constexpr double CutMarginMs = 8;
    static constexpr int CutWindowTicks = 30;

    // `clock` null: the steady clock.
    explicit TEmulationPace(std::shared_ptr<TTimerClock> clock = nullptr);

    // The emulation starts (Run): the next tick runs the wall time from now.
    void Start();

    // The budget of a tick under automatic speed control: `carried` (the last
    // budget) plus the wall time since the last tick, less the T-states
    // `executed` since. Between 0 and the catch-up limit plus one slice.
    std::int64_t AutomaticBudget(std::int64_t carried, std::int64_t executed);
    // The budget of a tick at a hand-set speed: `perSlice` T-states for every
    // slice of wall time since the last tick (the catch-up limit applies).
    std::int64_t ManualBudget(std::int32_t perSlice);
    // How far the machine runs ahead of the wall time before work that holds
    // the window thread up; and the T-states it ran so (whole instructions),
    // which the ticks after do not run again.
    static constexpr auto RunAheadTime = std::chrono::milliseconds(100);
    static constexpr std::int64_t RunAheadTStates = TStatesPerSecond / 10;
    void RanAhead(std::int64_t tstates);
    // The next piece of a budget of which `remaining` T-states are left: at
    // most a slice (0 still runs one instruction).
    static std::int32_t Piece(std::int64_t remaining);

    // Before a tick's slices, which run `budget` T-states: a queue not yet
    // started is started at the target; a run dry the server told of grows
    // the target; after a stop, a run dry or when the tick cannot bring the
    // queue back, what the queue lacks of the target is made up.
    void PrepareSound(platform::SoundStream& stream, std::int64_t budget);
    // After a tick's slices: keeps the server's queue on its target.
    void KeepSound(platform::SoundStream& stream);

    // Why the pace put silence in front of the machine's sound: the server
    // told of a run dry while the queue was dry; the emulation was stopped;
    // the tick's catch-up could not bring the queue back to half its target.
    enum class TSilenceCause { RunDry, Stop, Behind };
    struct TSilence {
        TSilenceCause Cause = TSilenceCause::Stop;
        std::uint64_t Sample = 0; // where it went in what the stream handed to the server
        std::uint64_t Samples = 0;
        double Ms = 0;
        // The target, what the server held (below 0: how far behind it
        // was) and what the tick was to make up: the silence is the target
        // less the other two.
        double TargetMs = 0, HeldMs = 0, ComingMs = 0;
    };
    // A time the ticks came late: from the tick before to the late one, and
    // the sound queued after the tick before.
    struct THoldUp {
        time_point From{};
        Ms Length{};
        double QueuedMs = 0;
    };

    // What the pace has seen since Start (the sound's since the first KeepSound).
    struct TFigures {
        std::int64_t TStates = 0;      // run by the ticks' budgets and pieces (reported by Ran)
        Ms Wall{};                     // from Start to the last tick
        Ms Dropped{};                  // machine time given up beyond the catch-up limit
        Ms LongestBetweenTicks{};      // the longest time between two ticks
        double TargetMs = MinTargetMs; // the sound's target queue now
        double QueuedMs = 0;           // in the server's queue after the last tick (0 when run dry)
        double QueuedMinMs = 0, QueuedMaxMs = 0, QueuedSumMs = 0;
        std::int64_t QueuedCount = 0; // ticks the queue was measured at
        double DeviceMs = 0;          // in the server's device buffer at the last tick
        std::uint64_t Underruns = 0;  // as the server counts them
        // The runs dry the server told of (each grew the target), and the last one.
        std::uint64_t RunsDry = 0;
        double LastMissingMs = 0; // how far behind the queue was when told
        // The cuts of sound that gathered beyond the target, and the last one.
        std::uint64_t Cuts = 0;
        double CutMs = 0, LastCutMs = 0;
        // The silences put in, and the last one.
        std::uint64_t Silences = 0;
        TSilence LastSilence;
        // The hold-ups of the ticks, and the last one.
        std::uint64_t HoldUps = 0;
        THoldUp LastHoldUp;
        double LeastTargetMs = MinTargetMs; // of the server the queue is on
        // The server's queue at the last look (0: no server), and the
        // queues started since the program began.
        std::uint64_t Queue = 0, QueuesStarted = 0;
    };
    const TFigures& Figures() const { return figures_; }
    // The pace's clock now, on which the figures' times are.
    time_point Now() const { return clock_->Now(); }
    // The T-states the machine ran since the last call, as the driver counts them.
    void Ran(std::int64_t tstates) { figures_.TStates += tstates; }
    // Starts the figures of a stretch afresh: the longest time between ticks,
    // and the queue's least, mean and most.
    void ResetWindowFigures();

  private:
    // T-states of wall time since the last tick at `rate` a second; over the
    // catch-up limit the rest counts as dropped.
    std::int64_t Elapsed(std::int64_t rate);

    std::shared_ptr<TTimerClock> clock_;
    time_point started_{}, lastTick_{};
    std::int64_t remainderNs_ = 0;         // wall time not yet turned into whole T-states
    std::int64_t aheadNs_ = 0;             // wall time the machine already ran ahead of
    std::int64_t rate_ = TStatesPerSecond; // of the last tick: T-states a second of wall time
    bool soundFresh_ = true;               // no sound prepared since Start
    TFigures figures_;

    // A stream not seen before: its queue is yet to be started.
    void AttachSound(platform::SoundStream& stream);
    // A queue of the server's not seen before: the stream starts it at the target.
    void StartQueue(platform::SoundStream& stream, const platform::SoundQueueLevel& level);
    // The delay of what the server holds of ours: its queue and what it holds
    // beyond it that its reports leave out.
    static double Held(const platform::SoundQueueLevel& level);
    // The server told of a run dry, seen `now`: the target grows by what is
    // missing and the margin (a step at most).
    void Grow(const platform::SoundQueueLevel& level, time_point now);
    // Cuts what stood beyond the target over the window.
    void CutExcess(platform::SoundStream& stream, double queuedMs);
    // Puts `ms` of silence in front of what comes next, for `cause`.
    void PutSilence(platform::SoundStream& stream, TSilenceCause cause, double ms, double heldMs,
                    double comingMs);
    // After a quiet stretch: the target back down towards what the hold-ups
    // of the stretch need, by `seconds` of the way.
    void HandBack(double seconds);

    // The sound's rule.
    double targetMs_ = MinTargetMs;
    double leastTargetMs_ = MinTargetMs; // of the server the queue is on
    double cycleMs_ = 0;                 // of the server the queue is on
    std::uint64_t underruns_ = 0;        // the server's count for this queue, as taken in
    std::deque<THoldUp> holdUps_;        // of the last quiet stretch
    time_point quietSince_{}, lastSound_{}, lastRunDry_{};
    std::uint64_t attached_ = 0; // the stream's Id
    std::uint64_t queue_ = 0;    // the server's queue the stream started
    double offTargetMs_ = 0;     // the queue's distance from the target, smoothed over ticks
    double sumMs_ = 0;           // the queue's readings in the cut's window so far, summed
    int windowTicks_ = 0;        // readings in the cut's window so far
};
