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
// Sound. The machine's samples go to the server as it makes them; the server
// starts to play once the start level is queued, so the queue holds the target
// delay (TargetMs) from then on: the sound of a tick is played while the ticks
// after it add theirs, and a hold-up shorter than the queue costs nothing,
// since the catch-up refills it. The target starts short (MinTargetMs). When
// the queue ran dry all the same (a longer hold-up), the target grows by a
// step, up to MaxTargetMs: the server, told beforehand, waits for the larger
// queue before it plays again, so that the queue grows while the sound is
// broken off anyway and the next such hold-up passes. After a quiet stretch
// without one the target comes back down slowly. The queue is kept on target
// in ways no ear hears (platform/sound_stream.h): where the speaker holds one
// level for a while (silence), by shortening or lengthening that stretch;
// where it sounds without pause, by dropping or repeating single samples, at
// most 0.05 % of them. Sound the machine made in real time is never skipped;
// only when the machine runs faster than real time (by hand) is the excess
// dropped at once. Silence is played only where the machine did not run:
// before the start level is reached and after the queue ran dry.
#pragma once

#include "ui/timer/timer_clock.h"

#include <chrono>
#include <cstdint>
#include <memory>

namespace platform {
class SoundStream;
}

class TEmulationPace {
  public:
    using time_point = TTimerClock::time_point;
    using Ms = std::chrono::duration<double, std::milli>;

    static constexpr std::int64_t TStatesPerSecond = 8'000'000;
    static constexpr std::int32_t SliceTStates = 80000; // one tick of 10 ms
    static constexpr auto SliceTime = std::chrono::milliseconds(10);
    static constexpr auto CatchUpLimit = std::chrono::milliseconds(200);
    static constexpr std::int64_t CatchUpLimitTStates = TStatesPerSecond / 5;

    static constexpr double MinTargetMs = 70;
    static constexpr double MaxTargetMs = 250;
    static constexpr double GrowStepMs = 30; // added to the target each time the queue ran dry
    static constexpr auto QuietStretch = std::chrono::seconds(10);
    static constexpr double DecayMsPerSecond = 2; // the target's way down after a quiet stretch
    // A queue this far off its target gets the full rate adjustment, a nearer
    // one a share of it.
    static constexpr double RateWindowMs = 10;
    // A queue nearer its target than this is left as it is in silent stretches.
    static constexpr double StretchDeadBandMs = 2;
    // Beyond the target by this much while the machine runs faster than real
    // time (by hand): the excess is dropped at once.
    static constexpr double OverrunMs = 100;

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
    // The next piece of a budget of which `remaining` T-states are left: at
    // most a slice (0 still runs one instruction).
    static std::int32_t Piece(std::int64_t remaining);

    // Before a tick's slices: a stream not seen before gets the target as its
    // start level before any sound reaches it.
    void AttachSound(platform::SoundStream& stream);
    // After a tick's slices: keeps the server's queue on its target.
    void KeepSound(platform::SoundStream& stream);

    // What the pace has seen since Start (the sound's since the first KeepSound).
    struct TFigures {
        std::int64_t TStates = 0;      // run by the ticks' budgets and pieces (reported by Ran)
        Ms Wall{};                     // from Start to the last tick
        Ms Dropped{};                  // machine time given up beyond the catch-up limit
        Ms LongestBetweenTicks{};      // the longest time between two ticks
        double TargetMs = MinTargetMs; // the sound's target delay now
        double QueuedMs = 0;           // in the server's queue after the last tick
        double QueuedMinMs = 0, QueuedMaxMs = 0, QueuedSumMs = 0;
        std::int64_t QueuedCount = 0; // ticks the queue was measured at
        std::uint64_t Underruns = 0;
    };
    const TFigures& Figures() const { return figures_; }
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
    std::int64_t rate_ = TStatesPerSecond; // of the last tick: T-states a second of wall time
    TFigures figures_;

    // The sound's rule.
    double targetMs_ = MinTargetMs;
    std::uint64_t underruns_ = 0;
    time_point quietSince_{}, lastSound_{};
    std::uint64_t attached_ = 0; // the stream's Id
    double offTargetMs_ = 0;     // the queue's distance from the target, smoothed over ticks
};
