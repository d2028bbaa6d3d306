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
    remainderNs_ = aheadNs_ = 0;
    soundFresh_ = true;
    // The sound's figures go on: its queue outlasts a stop.
    const TFigures sound = figures_;
    figures_ = {};
    figures_.TargetMs = sound.TargetMs;
    figures_.Underruns = sound.Underruns;
    figures_.RunsDry = sound.RunsDry;
    figures_.LastMissingMs = sound.LastMissingMs;
    figures_.Cuts = sound.Cuts;
    figures_.CutMs = sound.CutMs;
    figures_.LastCutMs = sound.LastCutMs;
    figures_.Queue = sound.Queue;
    figures_.QueuesStarted = sound.QueuesStarted;
    figures_.Silences = sound.Silences;
    figures_.LastSilence = sound.LastSilence;
    figures_.HoldUps = sound.HoldUps;
    figures_.LastHoldUp = sound.LastHoldUp;
    figures_.LeastTargetMs = sound.LeastTargetMs;
}

std::int64_t TEmulationPace::Elapsed(std::int64_t rate) {
    rate_ = rate;
    const time_point now = clock_->Now();
    const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(now - lastTick_);
    figures_.LongestBetweenTicks = std::max<Ms>(figures_.LongestBetweenTicks, since);
    figures_.Wall = now - started_;
    // Whole T-states, the rest of a T-state's time kept for the next tick;
    // what the machine ran ahead of is not run again; beyond the catch-up
    // limit (and this tick's own slice) the time is dropped.
    std::int64_t ns = std::max<std::int64_t>(since.count(), 0) + remainderNs_;
    const std::int64_t owed = std::min(ns, aheadNs_);
    ns -= owed;
    aheadNs_ -= owed;
    if (since >= HoldUpFrom) {
        figures_.LastHoldUp = {lastTick_, since, figures_.QueuedMs};
        ++figures_.HoldUps;
        // The queue rode what the machine had run ahead.
        const THoldUp ridden{lastTick_, since - std::chrono::nanoseconds(owed), figures_.QueuedMs};
        if (ridden.Length >= HoldUpFrom) holdUps_.push_back(ridden);
        while (!holdUps_.empty() && holdUps_.front().From + holdUps_.front().Length < now - QuietStretch)
            holdUps_.pop_front();
    }
    lastTick_ = now;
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

void TEmulationPace::RanAhead(std::int64_t tstates) {
    aheadNs_ += std::max<std::int64_t>(tstates, 0) * NsPerSecond / TStatesPerSecond;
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
    queue_ = 0;
}

double TEmulationPace::Held(const platform::SoundQueueLevel& level) {
    return level.QueuedMs + level.DeviceMs + level.UnreportedMs;
}

void TEmulationPace::StartQueue(platform::SoundStream& stream, const platform::SoundQueueLevel& level) {
    queue_ = level.Queue;
    // The least target of this server; a target that had not grown starts there.
    const double least = std::max(MinTargetMs, level.GraphMs + MinQueueMs);
    if (targetMs_ <= leastTargetMs_) targetMs_ = least;
    leastTargetMs_ = figures_.LeastTargetMs = least;
    cycleMs_ = level.CycleMs;
    figures_.TargetMs = targetMs_;
    ++figures_.QueuesStarted;
    underruns_ = level.Underruns;
    quietSince_ = lastSound_ = clock_->Now();
    offTargetMs_ = 0;
    windowTicks_ = 0;
    stream.Restart(std::round(targetMs_));
}

void TEmulationPace::Grow(const platform::SoundQueueLevel& level, time_point now) {
    const double missingMs = std::max(-level.QueuedMs, 0.0);
    // No queue rides through what the machine cannot make up (a stop, a
    // suspend): that does not grow the target. A server that takes the
    // queue in cycles ran dry for up to a cycle more than the queue lacked.
    const double cycleMs = level.QueuedMs < 0 ? level.CycleMs : 0;
    if (Ms(missingMs) <= CatchUpLimit)
        targetMs_ =
            std::min(MaxTargetMs, targetMs_ + std::min(GrowStepMs, missingMs + cycleMs + GrowMarginMs));
    ++figures_.RunsDry;
    figures_.LastMissingMs = missingMs;
    figures_.TargetMs = targetMs_;
    quietSince_ = lastRunDry_ = now;
}

void TEmulationPace::PrepareSound(platform::SoundStream& stream, std::int64_t budget) {
    AttachSound(stream);
    // Right after a stop there is no catch-up: the sound broke off anyway.
    const bool afterStop = std::exchange(soundFresh_, false);
    const platform::SoundQueueLevel level = stream.Level();
    figures_.Queue = level.Queue;
    if (level.Queue == 0) return; // no server: the machine runs on in silence
    if (level.Queue != queue_) return StartQueue(stream, level);
    if (!level.Playing || !level.Known) return; // the stream holds the start level back
    // The server ran dry, and drops what comes for the time it played since.
    // (Told of it again right after, as a server tells of one run dry twice,
    // it is the same one.)
    const time_point now = clock_->Now();
    bool ranDry = false;
    if (level.Underruns != underruns_ && (level.QueuedMs < 0 || now - lastRunDry_ > RunDryEcho)) {
        Grow(level, now);
        ranDry = level.QueuedMs < 0;
    }
    underruns_ = level.Underruns;
    // The tick makes up the time since the last, and the next tick the time
    // since this one's budget was reckoned (the thread may have been held up
    // in between); beyond the catch-up limit that is less than the server,
    // playing on, got ahead by, and the queue would not come back.
    const Ms sinceBudget = std::min<Ms>(now - lastTick_, CatchUpLimit + SliceTime);
    const double comingMs = 1000.0 * double(budget) / TStatesPerSecond + std::max(sinceBudget.count(), 0.0);
    const double heldMs = Held(level);
    if (afterStop || ranDry || heldMs + comingMs < targetMs_ / 2) {
        // The sound broke off (a stop, a run dry, a hold-up beyond the
        // catch-up limit): silence makes up what the queue lacks of the
        // target (its head, for the time the server already played, is
        // dropped), and the sound goes on at the target's delay.
        windowTicks_ = 0;
        const double padMs = targetMs_ - heldMs - comingMs;
        const TSilenceCause cause = ranDry      ? TSilenceCause::RunDry
                                    : afterStop ? TSilenceCause::Stop
                                                : TSilenceCause::Behind;
        if (padMs > StretchDeadBandMs) PutSilence(stream, cause, padMs, heldMs, comingMs);
    }
}

void TEmulationPace::PutSilence(platform::SoundStream& stream, TSilenceCause cause, double ms, double heldMs,
                                double comingMs) {
    const std::size_t samples = Samples(stream, std::min(ms, 4 * MaxTargetMs));
    figures_.LastSilence = {
        cause,  stream.Position(), samples, 1000.0 * double(samples) / stream.SampleRate(), targetMs_,
        heldMs, comingMs};
    ++figures_.Silences;
    stream.Pad(samples);
}

void TEmulationPace::HandBack(double seconds) {
    // What the hold-ups of the stretch need: the longest of them, the
    // server's cycle and the margin.
    const time_point from = clock_->Now() - QuietStretch;
    while (!holdUps_.empty() && holdUps_.front().From + holdUps_.front().Length < from)
        holdUps_.pop_front();
    Ms longest{};
    for (const THoldUp& h : holdUps_)
        longest = std::max(longest, h.Length);
    const double needed = std::max(leastTargetMs_, longest.count() + cycleMs_ + GrowMarginMs);
    if (targetMs_ > needed) targetMs_ = std::max(needed, targetMs_ - HandBackMsPerSecond * seconds);
}

void TEmulationPace::CutExcess(platform::SoundStream& stream, double queuedMs) {
    sumMs_ = windowTicks_ ? sumMs_ + queuedMs : queuedMs;
    // The machine's own excess (faster than real time) at once.
    if (++windowTicks_ < (rate_ > TStatesPerSecond ? 1 : CutWindowTicks)) return;
    const double excessMs = sumMs_ / windowTicks_ - targetMs_;
    windowTicks_ = 0;
    if (excessMs <= CutMarginMs) return;
    stream.Cut(Samples(stream, excessMs));
    ++figures_.Cuts;
    figures_.CutMs += excessMs;
    figures_.LastCutMs = excessMs;
}

void TEmulationPace::KeepSound(platform::SoundStream& stream) {
    AttachSound(stream);
    stream.Flush();
    const time_point now = clock_->Now();
    const double seconds = std::chrono::duration<double>(now - lastSound_).count();
    lastSound_ = now;
    const platform::SoundQueueLevel level = stream.Level();
    figures_.Queue = level.Queue;
    // A queue made anew since the tick began is started by the next.
    if (level.Queue == 0 || level.Queue != queue_ || !level.Known) return;

    cycleMs_ = level.CycleMs;
    if (now - quietSince_ > QuietStretch) HandBack(seconds);

    TFigures& f = figures_;
    const double queued = std::max(Held(level), 0.0);
    f.TargetMs = targetMs_;
    f.Underruns = level.Underruns;
    f.DeviceMs = level.DeviceMs;
    f.QueuedMs = queued;
    f.QueuedMinMs = f.QueuedCount ? std::min(f.QueuedMinMs, queued) : queued;
    f.QueuedMaxMs = f.QueuedCount ? std::max(f.QueuedMaxMs, queued) : queued;
    f.QueuedSumMs += queued;
    ++f.QueuedCount;

    if (!level.Playing) return; // filling up to the start level
    // The queue as it is once the cuts asked for are done, less what the
    // machine ran ahead (the ticks to come run that much less).
    const auto coming = [&] {
        return Held(level) - 1000.0 * double(stream.CutPending()) / stream.SampleRate() -
               double(aheadNs_) / 1e6;
    };
    CutExcess(stream, coming());
    // Silent stretches take the whole distance (what they took before is out
    // of the queue already); the rate follows the distance as it stays.
    const double off = coming() - targetMs_;
    const double stretchMs = std::abs(off) > StretchDeadBandMs ? off : 0.0;
    stream.SetStretchAdjust(std::llround(stretchMs * stream.SampleRate() / 1000));
    offTargetMs_ += (off - offTargetMs_) * OffTargetSmoothing;
    stream.SetRateAdjust(offTargetMs_ / RateWindowMs * platform::SoundStream::MaxRateAdjust);
}
