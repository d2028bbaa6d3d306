// The way from a looping sound buffer to the sound server, for a buffer that
// streams: the device takes what the program writes into the buffer at once,
// in order, and hands it on to the server's queue, which plays it after what
// it holds.
//
//   LoopingSoundBuffer --Unlock--> SoundStream --Write--> SoundOutput (server)
//
// The server's queue is started by the stream (Restart, then Flush): it holds
// what is handed until the start level has gathered by the end of a tick, and
// hands on the newest start level only, which starts the queue; a first tick
// that ran long is not kept as delay. From then on the server plays at its
// own rate, like a clock: when the queue runs dry it plays silence, and what
// the program writes afterwards for the time it already played is dropped. So
// a queue that ran dry comes back to the level it had, and late sound is never
// carried on as delay. A queue that the server made anew (it restarted, or
// came back after it went) is started the same way.
//
// The stream changes the number of samples it hands on, as the emulation's
// pace asks, to keep the server's queue on its target:
// - in a long stretch of one level (the speaker silent, or held), it drops or
//   repeats every other sample beyond the stretch's first RunMs, until the
//   asked number of samples is dropped or added; the silence between two
//   sounds comes out a little shorter or longer;
// - elsewhere it drops or repeats single samples, evenly spread, at a rate of
//   at most MaxRateAdjust (for the drift between the server's clock and the
//   program's, and to close what is left of a change of the target);
// - it cuts a run of samples when asked (sound that gathered in the queue
//   beyond the target): from the next long stretch of one level that comes
//   within CutWaitMs, where it is silence cut short; else from one edge of the
//   wave to a later edge of the same kind, so that the wave goes on whole;
// - and it puts silence in front of what comes next when asked: after the
//   queue ran dry that silence falls into the time the server already played,
//   where it is dropped in place of the late sound, which then stays queued
//   instead (behind what the target grew, silence too); after a stop it
//   makes up what the queue lost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

// How much sound the server holds, as the output last knew it.
struct SoundQueueLevel {
    // The server's queue the reading is of: the same number for as long as
    // the server keeps the queue, a new one when it makes one anew; 0 while
    // there is no server (what is written goes nowhere).
    std::uint64_t Queue = 0;
    bool Known = false; // false: no measure yet (nothing written, or no timing from the server)
    // Written and not yet taken by the server: what carries the sound through
    // a hold-up of the program. Below 0 after the queue ran dry: how far the
    // writes lag behind what the server plays (that much of what comes next
    // is dropped).
    double QueuedMs = 0;
    // Taken into the server's device buffer and not yet heard, as the server
    // reported it last (carried forward in QueuedMs), as far as the output
    // asked for such a buffer (what a device holds beyond that delays all
    // its sound alike, and is not the program's to keep); and what the server
    // holds of ours besides that its reports leave out (the cycles of a server
    // that runs a graph, taken from the queue as it plays). The delay of what
    // is written now is QueuedMs + DeviceMs + UnreportedMs.
    double DeviceMs = 0;
    double UnreportedMs = 0;
    // What a server that runs a graph holds of ours beyond its reports while
    // it plays (UnreportedMs from a moment after the start on).
    double GraphMs = 0;
    // The server takes the queue in cycles of this long (a server that runs
    // a graph), or 0 (as it needs): a run dry may last up to a cycle longer
    // than the queue lacked.
    double CycleMs = 0;
    std::uint64_t Underruns = 0; // times this queue ran dry while playing
    bool Playing = false;        // the queue was started and is not held
};

// The server end: a queue the server plays at the format's rate.
class SoundOutput {
  public:
    virtual ~SoundOutput() = default;
    // Appends 16-bit samples (the buffer's format, mono) to the queue.
    virtual void Write(const std::int16_t* samples, std::size_t count) = 0;
    // The level now. Also where an output that lost its server tries to
    // reach it again.
    virtual SoundQueueLevel Level() = 0;
    // The server plays the queue from now on at its rate, as a clock, until
    // held (a queue made anew waits for its Start again).
    virtual void Start() = 0;
    // Held: the server plays nothing and keeps what it holds.
    virtual void Hold(bool held) = 0;
};

// Used on one thread, the one that writes the buffer (the window thread).
class SoundStream {
  public:
    SoundStream(std::shared_ptr<SoundOutput> output, int sampleRate);

    // 16-bit little-endian samples the program wrote into the buffer. Once
    // the queue was started they go on to the server in batches: once
    // FlushSamples have gathered, and at each Flush. Before any Restart they
    // go nowhere.
    void Hand(const std::uint8_t* bytes, std::size_t size);
    // Hands on what has gathered (the driver calls it after each tick); the
    // flush by which the start level gathered starts the queue.
    void Flush();

    // Starts the server's queue afresh: what is handed from now on is held
    // until `startMs` have gathered by a Flush, whose newest `startMs` go on
    // and start the queue (0: the next Flush, with whatever gathered). What the
    // stream was asked to change before is forgotten.
    void Restart(double startMs);
    // Holding what is handed for the start.
    bool Starting() const { return phase_ == Phase::Starting; }

    // Samples to drop (above 0) or add (below 0) in long stretches of one
    // level, from now on; replaces what was asked before.
    void SetStretchAdjust(std::int64_t samples) { stretch_ = samples; }
    std::int64_t StretchAdjust() const { return stretch_; }
    // The share of samples to drop (above 0) or repeat (below 0) outside such
    // stretches, at most MaxRateAdjust either way.
    void SetRateAdjust(double adjust);
    double RateAdjust() const { return adjust_; }
    // `count` more samples go, where least heard (see the top of the file).
    void Cut(std::size_t count);
    // Samples asked to be cut that have not gone yet.
    std::size_t CutPending() const { return cut_.Left; }
    // `count` samples of silence go on before the next sample handed.
    void Pad(std::size_t count);
    // Where the next sample goes in all the stream has written to the server
    // (what it holds for the next write included): 0 for the first.
    std::uint64_t Position() const { return written_ + out_.size(); }

    void Hold(bool held) { output_->Hold(held); }
    SoundQueueLevel Level() { return output_->Level(); }
    int SampleRate() const { return sampleRate_; }
    // Tells this stream from any other made in this process.
    std::uint64_t Id() const { return id_; }

    // Samples handed by the program, and how many of them went on to the
    // server changed in number: dropped (by the rate, in silent stretches,
    // before the start), cut and repeated; and silence put in.
    struct Counts {
        std::uint64_t Handed = 0, Dropped = 0, Cut = 0, Repeated = 0, Padded = 0;
    };
    const Counts& Totals() const { return counts_; }

    // 0.05 %: under a cent, well within what a steady tone's pitch may vary.
    static constexpr double MaxRateAdjust = 0.0005;
    // A batch: 10 ms at 64000 samples a second, a tick's worth.
    static constexpr std::size_t FlushSamples = 640;
    // A stretch of one level is long from this many ms on: longer than half a
    // period of any tone the ear hears as one (above 100 Hz).
    static constexpr double RunMs = 5;
    // How long a cut waits for a long stretch of one level before it cuts the
    // wave itself.
    static constexpr double CutWaitMs = 300;

  private:
    enum class Phase { Idle, Starting, Started };

    // Whether the sample, the last of a run of runLength_, goes: a cut.
    bool CutHere(std::int16_t sample);
    // The sample goes on, changed in number by the stretch or the rate.
    void Put(std::int16_t sample);
    // What gathered goes to the server.
    void Write();
    // Drops all but the newest `count` samples gathered.
    void KeepNewest(std::size_t count);

    std::shared_ptr<SoundOutput> output_;
    const int sampleRate_;
    const std::uint64_t id_;
    const std::uint64_t longRun_; // samples
    Phase phase_ = Phase::Idle;
    std::size_t startSamples_ = 0;
    double adjust_ = 0;
    double phaseOwed_ = 0; // fraction of a sample owed to the rate adjustment
    std::int64_t stretch_ = 0;
    struct CutState {
        std::size_t Left = 0; // samples still to go
        std::size_t Wait = 0; // samples handed before the wave itself is cut
        bool InWave = false;  // cutting from an edge: goes on to the next edge into Level
        std::int16_t Level = 0;
    } cut_;
    std::int16_t runLevel_ = 0;
    std::uint64_t runLength_ = 0; // samples of runLevel_ handed in a row
    Counts counts_;
    std::uint64_t written_ = 0;     // samples written to the server
    std::vector<std::int16_t> out_; // gathered for the server
};

} // namespace platform
