#include "ui/timer/emulation_pace.h"

#include "platform/sound_stream.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::int64_t NsPerSecond = 1'000'000'000;
// Smoothing of the queue's distance from its target: about 20 ticks.
constexpr double OffTargetSmoothing = 0.05;

// The start levels for `target`: whole milliseconds (the server is told only
// of a change), and the next step up for when the queue runs dry.
void SetStartLevels(platform::SoundStream& stream, double target) {
    stream.SetStartLevel(std::round(target), std::round(std::min(TEmulationPace::MaxTargetMs,
                                                                 target + TEmulationPace::GrowStepMs)));
}

} // namespace

TEmulationPace::TEmulationPace(std::shared_ptr<TTimerClock> clock)
    : clock_(clock ? std::move(clock) : std::make_shared<TSteadyTimerClock>()) {
    Start();
}

void TEmulationPace::Start() {
    started_ = lastTick_ = clock_->Now();
    remainderNs_ = 0;
    const TFigures sound = figures_;
    figures_ = {};
    figures_.TargetMs = sound.TargetMs;
    figures_.Underruns = sound.Underruns;
}

std::int64_t TEmulationPace::Elapsed(std::int64_t rate) {
    rate_ = rate;
    const time_point now = clock_->Now();
    const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(now - lastTick_);
    figures_.LongestBetweenTicks = std::max<Ms>(figures_.LongestBetweenTicks, since);
    figures_.Wall = now - started_;
    lastTick_ = now;
    // Whole T-states, the rest of a T-state's time kept for the next tick;
    // beyond the catch-up limit (and this tick's own slice) the time is dropped.
    const std::int64_t ns = std::max<std::int64_t>(since.count(), 0) + remainderNs_;
    const std::int64_t kept =
        std::min<std::int64_t>(ns, std::chrono::nanoseconds(CatchUpLimit + SliceTime).count());
    figures_.Dropped += std::chrono::nanoseconds(ns - kept);
    const std::int64_t tstates = kept * rate / NsPerSecond;
    remainderNs_ = kept - tstates * NsPerSecond / rate;
    return tstates;
}

std::int64_t TEmulationPace::AutomaticBudget(std::int64_t carried, std::int64_t executed) {
    const std::int64_t budget = carried + Elapsed(TStatesPerSecond) - executed;
    // Behind by more than the limit: the rest is dropped. Ahead (steps between
    // ticks, a switch from a hand-set speed): the tick runs one instruction.
    const std::int64_t limit = CatchUpLimitTStates + SliceTStates;
    if (budget > limit) figures_.Dropped += Ms(1000.0 * double(budget - limit) / TStatesPerSecond);
    return std::clamp<std::int64_t>(budget, 0, limit);
}

std::int64_t TEmulationPace::ManualBudget(std::int32_t perSlice) {
    return Elapsed(std::int64_t{std::max(perSlice, 1)} * (std::chrono::seconds(1) / SliceTime));
}

std::int32_t TEmulationPace::Piece(std::int64_t remaining) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(remaining, 0, SliceTStates));
}

void TEmulationPace::ResetWindowFigures() {
    figures_.LongestBetweenTicks = {};
    figures_.QueuedMinMs = figures_.QueuedMaxMs = figures_.QueuedMs;
    figures_.QueuedSumMs = 0;
    figures_.QueuedCount = 0;
}

void TEmulationPace::AttachSound(platform::SoundStream& stream) {
    if (attached_ == stream.Id()) return;
    attached_ = stream.Id();
    quietSince_ = lastSound_ = clock_->Now();
    underruns_ = stream.Level().Underruns;
    offTargetMs_ = 0;
    SetStartLevels(stream, targetMs_);
}

void TEmulationPace::KeepSound(platform::SoundStream& stream) {
    AttachSound(stream);
    stream.Flush();
    const time_point now = clock_->Now();
    const double seconds = std::chrono::duration<double>(now - lastSound_).count();
    lastSound_ = now;
    const platform::SoundQueueLevel level = stream.Level();
    if (!level.Known) return;

    if (level.Underruns != underruns_) {
        // The queue ran dry: the server waits for a step more before it plays
        // again, and the target follows.
        targetMs_ = std::min(MaxTargetMs, targetMs_ + GrowStepMs);
        underruns_ = level.Underruns;
        quietSince_ = now;
        offTargetMs_ = 0;
        SetStartLevels(stream, targetMs_);
    } else if (now - quietSince_ > QuietStretch && targetMs_ > MinTargetMs) {
        targetMs_ = std::max(MinTargetMs, targetMs_ - DecayMsPerSecond * seconds);
        SetStartLevels(stream, targetMs_);
    }

    TFigures& f = figures_;
    f.TargetMs = targetMs_;
    f.Underruns = underruns_;
    f.QueuedMs = level.QueuedMs;
    f.QueuedMinMs = f.QueuedCount ? std::min(f.QueuedMinMs, level.QueuedMs) : level.QueuedMs;
    f.QueuedMaxMs = f.QueuedCount ? std::max(f.QueuedMaxMs, level.QueuedMs) : level.QueuedMs;
    f.QueuedSumMs += level.QueuedMs;
    ++f.QueuedCount;

    if (!level.Playing) return; // filling up to the start level
    const double off = level.QueuedMs - targetMs_;
    if (off > OverrunMs && rate_ > TStatesPerSecond) {
        // A machine faster than real time: back to the target at once. (At
        // real time the queue is never this far over but after a catch-up of
        // a long hold-up, and that sound is played whole.)
        stream.Drop(static_cast<std::size_t>(off * stream.SampleRate() / 1000));
        offTargetMs_ = 0;
        stream.SetStretchAdjust(0);
        stream.SetRateAdjust(0);
        return;
    }
    // Silent stretches take the whole distance (what they took before is out
    // of the queue already); the rate follows the distance as it stays.
    const double stretchMs = std::abs(off) > StretchDeadBandMs ? off : 0.0;
    stream.SetStretchAdjust(std::llround(stretchMs * stream.SampleRate() / 1000));
    offTargetMs_ += (off - offTargetMs_) * OffTargetSmoothing;
    stream.SetRateAdjust(offTargetMs_ / RateWindowMs * platform::SoundStream::MaxRateAdjust);
}
