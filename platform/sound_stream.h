// The way from a looping sound buffer to the sound server, for a buffer that
// streams: the device takes what the program writes into the buffer at once,
// in order, and hands it on to the server's queue, which plays it after what
// it holds.
//
//   LoopingSoundBuffer --Unlock--> SoundStream --Write--> SoundOutput (server)
//
// The server starts to play once the start level is queued and from then on
// plays at its own rate, like a clock: when the queue runs dry it plays
// silence, and what the program writes afterwards for the time it already
// played is dropped. So a queue that ran dry comes back to the level it had,
// and the gap lasts as long as the queue was empty: late sound is never
// carried on as added delay.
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
//   program's, and to close what is left of a change of the target);
// - before the server starts, it holds what is handed until the start level
//   has gathered by the end of a tick (its Flush), and hands on the newest of
//   it only: a first tick that ran long is not kept as delay;
// - it drops a run of samples at once when asked (the machine ran faster than
//   real time);
// - and it puts silence in front of what comes next when asked: after the
//   queue ran dry that silence falls into the time the server already played,
//   where it is dropped in place of the late sound, which then stays queued
//   instead; after a stop it makes up what the queue lost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

// How much sound the server holds, as the output last knew it.
struct SoundQueueLevel {
    bool Known = false; // false: no measure yet (nothing written, or no timing from the server)
    // Written and not yet taken by the server: what carries the sound through
    // a hold-up of the program. Below 0 after the queue ran dry: how far the
    // writes lag behind what the server plays (that much of what comes next
    // is dropped).
    double QueuedMs = 0;
    // Taken into the server's device buffer and not yet heard. The delay of
    // what is written now is QueuedMs + DeviceMs.
    double DeviceMs = 0;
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
    // How much must be queued before the server starts to play (once: from
    // then on it plays on at its rate until held).
    virtual void SetStartLevel(double milliseconds) = 0;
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
    // `count` samples of silence go on before the next sample handed.
    void Pad(std::size_t count);

    // The server starts once this much is queued: until then what is handed
    // is held, and at the first Flush by which that much has gathered its
    // newest part goes on as one (what is older goes).
    void SetStartLevel(double milliseconds);
    void Hold(bool held) { output_->Hold(held); }
    SoundQueueLevel Level() { return output_->Level(); }
    int SampleRate() const { return sampleRate_; }
    // Tells this stream from any other made in this process.
    std::uint64_t Id() const { return id_; }

    // Samples handed by the program, and how many of them went on to the
    // server changed in number: dropped and repeated; and silence put in.
    struct Counts {
        std::uint64_t Handed = 0, Dropped = 0, Repeated = 0, Padded = 0;
    };
    const Counts& Totals() const { return counts_; }

    // 0.05 %: under a cent, well within what a steady tone's pitch may vary.
    static constexpr double MaxRateAdjust = 0.0005;
    // A batch: 10 ms at 64000 samples a second, a tick's worth.
    static constexpr std::size_t FlushSamples = 640;
    // A stretch of one level is long from this many ms on: longer than half a
    // period of any tone the ear hears as one (above 100 Hz).
    static constexpr double RunMs = 5;

  private:
    // Drops all but the newest `count` samples gathered.
    void KeepNewest(std::size_t count);

    std::shared_ptr<SoundOutput> output_;
    const int sampleRate_;
    const std::uint64_t id_;
    const std::uint64_t longRun_; // samples
    double adjust_ = 0;
    double phase_ = 0; // fraction of a sample owed to the rate adjustment
    std::int64_t stretch_ = 0;
    std::size_t dropping_ = 0;
    std::size_t startSamples_ = 0;
    bool holding_ = false, started_ = false; // held before the start; the start level went on
    std::int16_t runLevel_ = 0;
    std::uint64_t runLength_ = 0; // samples of runLevel_ handed in a row
    Counts counts_;
    std::vector<std::int16_t> out_; // gathered for the server
};

} // namespace platform
