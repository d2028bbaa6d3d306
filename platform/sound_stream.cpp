#include "platform/sound_stream.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace platform {

namespace {
std::atomic<std::uint64_t> StreamsMade{0};

std::size_t SamplesOf(double ms, int rate) {
    return static_cast<std::size_t>(std::ceil(std::max(ms, 0.0) * rate / 1000));
}
} // namespace

SoundStream::SoundStream(std::shared_ptr<SoundOutput> output, int sampleRate)
    : output_(std::move(output)), sampleRate_(sampleRate), id_(++StreamsMade),
      longRun_(static_cast<std::uint64_t>(RunMs * sampleRate / 1000)) {}

void SoundStream::SetRateAdjust(double adjust) {
    adjust_ = std::clamp(adjust, -MaxRateAdjust, MaxRateAdjust);
}

void SoundStream::Restart(double startMs) {
    counts_.Dropped += out_.size();
    out_.clear();
    phase_ = Phase::Starting;
    startSamples_ = SamplesOf(startMs, sampleRate_);
    cut_ = {};
    stretch_ = 0;
    adjust_ = 0;
    phaseOwed_ = 0;
}

void SoundStream::Cut(std::size_t count) {
    if (phase_ != Phase::Started || count == 0) return;
    if (cut_.Left == 0 && !cut_.InWave) cut_.Wait = SamplesOf(CutWaitMs, sampleRate_);
    cut_.Left += count;
}

void SoundStream::Pad(std::size_t count) {
    out_.insert(out_.end(), count, std::int16_t{0});
    counts_.Padded += count;
}

void SoundStream::Hand(const std::uint8_t* bytes, std::size_t size) {
    const std::size_t count = size / 2;
    for (std::size_t i = 0; i < count; ++i) {
        const auto sample = static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        runLength_ = sample == runLevel_ ? runLength_ + 1 : 1;
        runLevel_ = sample;
        if (phase_ == Phase::Idle) {
            ++counts_.Dropped;
        } else if ((cut_.Left > 0 || cut_.InWave) && CutHere(sample)) {
            ++counts_.Cut;
        } else {
            Put(sample);
        }
    }
    counts_.Handed += count;
    if (phase_ == Phase::Starting) {
        // Only the newest start level can go on: what is older goes now and
        // then, so that a long first tick holds no more than twice that.
        if (startSamples_ > 0 && out_.size() >= 2 * startSamples_ + FlushSamples) KeepNewest(startSamples_);
        return;
    }
    if (out_.size() >= FlushSamples) Flush();
}

bool SoundStream::CutHere(std::int16_t sample) {
    const bool quiet = runLength_ > longRun_;
    if (cut_.Left == 0) {
        // A cut of the wave ends at an edge into the level it began at (or
        // in a quiet stretch): the wave goes on whole.
        if (quiet || (runLength_ == 1 && sample == cut_.Level)) {
            cut_.InWave = false;
            return false;
        }
        return true;
    }
    if (quiet || cut_.InWave) {
        --cut_.Left;
        return true;
    }
    if (cut_.Wait > 0) {
        --cut_.Wait;
        return false;
    }
    if (runLength_ != 1) return false; // the next edge
    cut_.InWave = true;
    cut_.Level = sample;
    --cut_.Left;
    return true;
}

void SoundStream::Put(std::int16_t sample) {
    if (runLength_ > longRun_) {
        // Every other sample of a long stretch may go or come twice.
        if (stretch_ > 0 && runLength_ % 2 == 0) {
            --stretch_;
            ++counts_.Dropped;
            return;
        }
        out_.push_back(sample);
        if (stretch_ < 0 && runLength_ % 2 == 0) {
            ++stretch_;
            out_.push_back(sample);
            ++counts_.Repeated;
        }
        return;
    }
    // Every 1/|adjust| samples one is dropped or played twice: for a
    // beeper's square wave, one of its half periods a sample shorter or
    // longer.
    phaseOwed_ += adjust_;
    if (phaseOwed_ >= 1) {
        phaseOwed_ -= 1;
        ++counts_.Dropped;
        return;
    }
    out_.push_back(sample);
    if (phaseOwed_ <= -1) {
        phaseOwed_ += 1;
        out_.push_back(sample);
        ++counts_.Repeated;
    }
}

void SoundStream::Flush() {
    if (phase_ == Phase::Starting) {
        // The tick's sound is all in: once the start level gathered, its
        // newest part starts the queue.
        if (out_.size() < startSamples_) return;
        if (startSamples_ > 0) KeepNewest(startSamples_);
        Write();
        phase_ = Phase::Started;
        output_->Start();
        return;
    }
    if (phase_ == Phase::Started) Write();
}

void SoundStream::Write() {
    if (out_.empty()) return;
    output_->Write(out_.data(), out_.size());
    written_ += out_.size();
    out_.clear();
}

void SoundStream::KeepNewest(std::size_t count) {
    const std::size_t older = out_.size() - std::min(count, out_.size());
    out_.erase(out_.begin(), out_.begin() + std::ptrdiff_t(older));
    counts_.Dropped += older;
}

} // namespace platform
