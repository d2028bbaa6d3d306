// The way from a looping sound buffer to the sound server, for a buffer that
// streams: the device takes what the program writes into the buffer at once,
// in order, and hands it on to the server's queue, which plays it after what
// it holds. The program's whole delay is then the server's queue.
//
//   LoopingSoundBuffer --Unlock--> SoundStream --Write--> SoundOutput (server)
//
// The stream changes the number of samples it hands on only in ways no ear
// hears, as the emulation's pace asks, to keep the server's queue on its
// target:
// - in a long stretch of one level (the speaker silent, or held), it drops or
//   repeats every other sample beyond the stretch's first RunMs, until the
//   asked number of samples is dropped or added; the silence between two
//   sounds comes out a little shorter or longer;
// - elsewhere it drops or repeats single samples, evenly spread, at a rate of
//   at most MaxRateAdjust (for the drift between the server's clock and the
//   program's, while the speaker sounds without pause);
// - and it drops a run of samples at once when asked (the machine ran faster
//   than real time).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

// How much sound the server holds, as the output last knew it.
struct SoundQueueLevel {
    bool Known = false;          // false: no measure yet (nothing written, or no timing from the server)
    double QueuedMs = 0;         // written and not yet played: the delay of what is written now
    std::uint64_t Underruns = 0; // times the queue ran dry while playing, since the output began
    bool Playing = false;        // the server plays (the start level was reached, and not held)
};

// The server end: a queue the server plays at the format's rate.
class SoundOutput {
  public:
    virtual ~SoundOutput() = default;
    // Appends 16-bit samples (the buffer's format, mono) to the queue.
    virtual void Write(const std::int16_t* samples, std::size_t count) = 0;
    virtual SoundQueueLevel Level() = 0;
    // How much must be queued before the server starts playing; and, from
    // the moment the queue runs dry, before it starts again (the output sets
    // that itself when it learns of it, so that the queue grows while the
    // sound is broken off anyway, not after).
    virtual void SetStartLevel(double milliseconds, double afterRunningDryMs) = 0;
    // Held: the server plays nothing and keeps what it holds.
    virtual void Hold(bool held) = 0;
};

// Used on one thread, the one that writes the buffer (the window thread).
class SoundStream {
  public:
    SoundStream(std::shared_ptr<SoundOutput> output, int sampleRate);

    // 16-bit little-endian samples the program wrote into the buffer. They
    // go on to the server in batches: once FlushSamples have gathered, and
    // at each Flush.
    void Hand(const std::uint8_t* bytes, std::size_t size);
    // Hands on what has gathered (the driver calls it after each tick).
    void Flush();

    // Samples to drop (above 0) or add (below 0) in long stretches of one
    // level, from now on; replaces what was asked before.
    void SetStretchAdjust(std::int64_t samples) { stretch_ = samples; }
    std::int64_t StretchAdjust() const { return stretch_; }
    // The share of samples to drop (above 0) or repeat (below 0) outside such
    // stretches, at most MaxRateAdjust either way.
    void SetRateAdjust(double adjust);
    double RateAdjust() const { return adjust_; }
    // The next `count` samples handed are dropped.
    void Drop(std::size_t count);

    void SetStartLevel(double milliseconds, double afterRunningDryMs) {
        output_->SetStartLevel(milliseconds, afterRunningDryMs);
    }
    void Hold(bool held) { output_->Hold(held); }
    SoundQueueLevel Level() { return output_->Level(); }
    int SampleRate() const { return sampleRate_; }
    // Tells this stream from any other made in this process.
    std::uint64_t Id() const { return id_; }

    // Samples handed by the program, and how many of them went on to the
    // server changed in number: dropped and repeated.
    struct Counts {
        std::uint64_t Handed = 0, Dropped = 0, Repeated = 0;
    };
    const Counts& Totals() const { return counts_; }

    static constexpr double MaxRateAdjust = 0.0005;
    // A batch: 10 ms at 64000 samples a second, a tick's worth.
    static constexpr std::size_t FlushSamples = 640;
    // A stretch of one level is long from this many ms on: longer than half a
    // period of any tone the ear hears as one (above 100 Hz).
    static constexpr double RunMs = 5;

  private:
    std::shared_ptr<SoundOutput> output_;
    const int sampleRate_;
    const std::uint64_t id_;
    const std::uint64_t longRun_; // samples
    double adjust_ = 0;
    double phase_ = 0; // fraction of a sample owed to the rate adjustment
    std::int64_t stretch_ = 0;
    std::size_t dropping_ = 0;
    std::int16_t runLevel_ = 0;
    std::uint64_t runLength_ = 0; // samples of runLevel_ handed in a row
    Counts counts_;
    std::vector<std::int16_t> out_; // gathered for the server
};

} // namespace platform
