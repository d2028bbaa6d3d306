#include "platform/sound_stream.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace platform {

namespace {
std::atomic<std::uint64_t> StreamsMade{0};
}

SoundStream::SoundStream(std::shared_ptr<SoundOutput> output, int sampleRate)
    : output_(std::move(output)), sampleRate_(sampleRate), id_(++StreamsMade),
      longRun_(static_cast<std::uint64_t>(RunMs * sampleRate / 1000)) {}

void SoundStream::SetRateAdjust(double adjust) {
    adjust_ = std::clamp(adjust, -MaxRateAdjust, MaxRateAdjust);
}

void SoundStream::Drop(std::size_t count) { dropping_ += count; }

void SoundStream::Pad(std::size_t count) {
    out_.insert(out_.end(), count, std::int16_t{0});
    counts_.Padded += count;
}

void SoundStream::SetStartLevel(double milliseconds) {
    output_->SetStartLevel(milliseconds);
    if (started_) return;
    startSamples_ = static_cast<std::size_t>(std::ceil(std::max(milliseconds, 0.0) * sampleRate_ / 1000));
    holding_ = true;
}

void SoundStream::Hand(const std::uint8_t* bytes, std::size_t size) {
    const std::size_t count = size / 2;
    for (std::size_t i = 0; i < count; ++i) {
        const auto sample = static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        runLength_ = sample == runLevel_ ? runLength_ + 1 : 1;
        runLevel_ = sample;
        if (dropping_ > 0) {
            --dropping_;
            ++counts_.Dropped;
            continue;
        }
        if (runLength_ > longRun_) {
            // Every other sample of a long stretch may go or come twice.
            if (stretch_ > 0 && runLength_ % 2 == 0) {
                --stretch_;
                ++counts_.Dropped;
                continue;
            }
            out_.push_back(sample);
            if (stretch_ < 0 && runLength_ % 2 == 0) {
                ++stretch_;
                out_.push_back(sample);
                ++counts_.Repeated;
            }
            continue;
        }
        // Every 1/|adjust| samples one is dropped or played twice: for a
        // beeper's square wave, one of its half periods a sample shorter or
        // longer.
        phase_ += adjust_;
        if (phase_ >= 1) {
            phase_ -= 1;
            ++counts_.Dropped;
            continue;
        }
        out_.push_back(sample);
        if (phase_ <= -1) {
            phase_ += 1;
            out_.push_back(sample);
            ++counts_.Repeated;
        }
    }
    counts_.Handed += count;
    if (holding_) {
        // Only the newest start level can go on: what is older goes now and
        // then, so that a long first tick holds no more than twice that.
        if (out_.size() >= 2 * startSamples_ + FlushSamples) KeepNewest(startSamples_);
        return;
    }
    if (out_.size() >= FlushSamples) Flush();
}

void SoundStream::Flush() {
    if (holding_) {
        // The tick's sound is all in: once the start level gathered, its
        // newest part starts the server.
        if (out_.size() < startSamples_ || out_.empty()) return;
        KeepNewest(startSamples_);
        holding_ = false;
        started_ = true;
    }
    if (out_.empty()) return;
    output_->Write(out_.data(), out_.size());
    out_.clear();
}

void SoundStream::KeepNewest(std::size_t count) {
    const std::size_t older = out_.size() - std::min(count, out_.size());
    out_.erase(out_.begin(), out_.begin() + std::ptrdiff_t(older));
    counts_.Dropped += older;
}

} // namespace platform
