#include "ui/timer/emulation_pace.h"

#include "platform/sound_stream.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr std::int64_t NsPerSecond = 1'000'000'000;
// Smoothing of the queue's distance from its target: about a second of
// ticks, over which the server's taking into its device's buffer evens out.
constexpr double OffTargetSmoothing = 0.01;

std::size_t Samples(const platform::SoundStream& stream, double ms) {
    return ms > 0 ? static_cast<std::size_t>(std::llround(ms * stream.SampleRate() / 1000)) : 0;
}

} // namespace

TEmulationPace::TEmulationPace(std::shared_ptr<TTimerClock> clock)
    : clock_(clock ? std::move(clock) : std::make_shared<TSteadyTimerClock>()) {
    Start();
}

void TEmulationPace::Start() {
    started_ = lastTick_ = clock_->Now();
    remainderNs_ = 0;
    soundFresh_ = true;
    const TFigures sound = figures_;
    figures_ = {};
    figures_.TargetMs = sound.TargetMs;
    figures_.AimMs = sound.AimMs;
    figures_.Underruns = sound.Underruns;
    figures_.RunsDry = sound.RunsDry;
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
    repeated_ = stream.Totals().Repeated;
    offTargetMs_ = 0;
    stream.SetStartLevel(std::round(aimMs_));
}

void TEmulationPace::Grow(platform::SoundStream& stream, std::uint64_t underruns, double missingMs) {
    underruns_ = underruns;
    aimMs_ = std::min(MaxTargetMs, aimMs_ + std::min(GrowStepMs, missingMs + GrowMarginMs));
    stream.SetStartLevel(std::round(aimMs_));
    ++figures_.RunsDry;
    figures_.LastMissingMs = missingMs;
    figures_.AimMs = aimMs_;
    quietSince_ = clock_->Now();
}

void TEmulationPace::PrepareSound(platform::SoundStream& stream, std::int64_t budget) {
    AttachSound(stream);
    // Right after a stop there is no catch-up: the sound broke off anyway.
    const bool afterStop = std::exchange(soundFresh_, false);
    const platform::SoundQueueLevel level = stream.Level();
    if (!level.Playing || !level.Known) return; // not started: the stream holds the start level back
    // The server ran dry and drops what comes for the time it played since.
    if (level.Underruns != underruns_) Grow(stream, level.Underruns, std::max(-level.QueuedMs, 0.0));
    // The tick makes up the time since the last, and the next tick the time
    // since this one's budget was reckoned (the thread may have been held up
    // in between); beyond the catch-up limit that is less than the server,
    // playing on, got ahead by, and the queue would not come back.
    const Ms sinceBudget = std::min<Ms>(clock_->Now() - lastTick_, CatchUpLimit + SliceTime);
    const double comingMs = 1000.0 * double(budget) / TStatesPerSecond + std::max(sinceBudget.count(), 0.0);
    if (afterStop || level.QueuedMs + comingMs < targetMs_ / 2) {
        // After a stop the time from the last tick to the stop was not run,
        // and the queue lost it (or ran dry); after a hold-up beyond the
        // catch-up limit the server is ahead by the time given up. Silence
        // makes up what the queue lacks of the aim (its head, for the time the
        // server already played, is dropped): the sound broke off anyway, and
        // goes on at the aim's delay.
        targetMs_ = aimMs_;
        const double padMs = aimMs_ - level.QueuedMs - comingMs;
        if (padMs > StretchDeadBandMs) stream.Pad(Samples(stream, std::min(padMs, 4 * MaxTargetMs)));
    }
}

void TEmulationPace::KeepSound(platform::SoundStream& stream) {
    AttachSound(stream);
    stream.Flush();
    const time_point now = clock_->Now();
    const double seconds = std::chrono::duration<double>(now - lastSound_).count();
    lastSound_ = now;
    const platform::SoundQueueLevel level = stream.Level();
    if (!level.Known) return;

    // Told of a run dry within the tick: the queue is back already.
    if (level.Underruns != underruns_) Grow(stream, level.Underruns, 0);
    if (now - quietSince_ > QuietStretch && aimMs_ > MinTargetMs) {
        aimMs_ = std::max(MinTargetMs, aimMs_ - DecayMsPerSecond * seconds);
        stream.SetStartLevel(std::round(aimMs_));
    }
    // The target rises to the aim by what the stream added to the queue, so
    // that the queue is where the target says; it comes down with the aim.
    const std::uint64_t added = stream.Totals().Repeated - repeated_;
    repeated_ = stream.Totals().Repeated;
    if (targetMs_ < aimMs_)
        targetMs_ = std::min(aimMs_, targetMs_ + 1000.0 * double(added) / stream.SampleRate());
    targetMs_ = std::min(targetMs_, aimMs_);

    TFigures& f = figures_;
    const double queued = std::max(level.QueuedMs, 0.0);
    f.TargetMs = targetMs_;
    f.AimMs = aimMs_;
    f.Underruns = level.Underruns;
    f.DeviceMs = level.DeviceMs;
    f.QueuedMs = queued;
    f.QueuedMinMs = f.QueuedCount ? std::min(f.QueuedMinMs, queued) : queued;
    f.QueuedMaxMs = f.QueuedCount ? std::max(f.QueuedMaxMs, queued) : queued;
    f.QueuedSumMs += queued;
    ++f.QueuedCount;

    if (!level.Playing) return; // filling up to the start level
    // Steered a step beyond the target while it rises, so that the stream
    // adds what it can.
    const double off = level.QueuedMs - std::min(aimMs_, targetMs_ + RateWindowMs);
    if (off > OverrunMs && rate_ > TStatesPerSecond) {
        // A machine faster than real time: back to the target at once.
        stream.Drop(Samples(stream, off));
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
