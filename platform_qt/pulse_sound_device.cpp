#include "platform_qt/pulse_sound_device.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>

namespace platform_qt {

namespace {

// A server that takes the connection and does not answer is given up after this.
constexpr pa_usec_t AnswerTimeout = 5 * PA_USEC_PER_SEC;
// The most the server keeps of ours: the pace's largest target and a catch-up
// of the machine behind it fit well within this.
constexpr double QueueLimitMs = 1000;
// Reads and sends of one turn: a write is a packet or a few.
constexpr int MaxDispatches = 64;
// How long a report is waited for when the stream plays again after a stop.
constexpr pa_usec_t ReportWait = 5 * PA_USEC_PER_MSEC;
// The server's report of where it reads is carried forward at most this far.
constexpr pa_usec_t LongestCarry = 10 * PA_USEC_PER_SEC;
// A server that runs a graph of cycles (PipeWire) takes a stream's sound a
// cycle ahead into its graph, whose sink takes it a cycle before it plays:
// it holds two of its cycles of ours that its reports of where it reads leave
// out. Its cycle is ours (RequestMs) or shorter.
constexpr double GraphHeldCycles = 2;

// One stream of the server: the server end of a SoundStream, with the client
// connection it runs on, made again whenever it is lost.
class PulseOutput : public platform::SoundOutput {
  public:
    PulseOutput(std::string clientName, const pa_sample_spec& sampleFormat)
        : clientName_(std::move(clientName)), sampleFormat_(sampleFormat),
          bytesPerMs_(double(pa_bytes_per_second(&sampleFormat)) / 1000.0), loop_(pa_mainloop_new()) {
        Step();
    }

    ~PulseOutput() override {
        Drop();
        if (loop_) pa_mainloop_free(loop_);
    }
    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;

    void Write(const std::int16_t* samples, std::size_t count) override {
        if (state_ != State::Linked) return; // no server: silence
        if (pa_stream_write(stream_, samples, count * sizeof(std::int16_t), nullptr, 0, PA_SEEK_RELATIVE) <
            0) {
            Lose("the server refused a write");
            return;
        }
        written_ += count * sizeof(std::int16_t);
        Run();
    }

    platform::SoundQueueLevel Level() override {
        Step();
        platform::SoundQueueLevel level;
        if (state_ != State::Linked) return level;
        level.Queue = queue_;
        level.CycleMs = graph_ ? PulseSoundDevice::RequestMs : 0;
        // The graph takes its cycles from the queue once the stream plays.
        const double playingMs = corked_ ? 0 : double(pa_rtclock_now() - playingSince_) / 1000.0;
        level.GraphMs = GraphHeldCycles * level.CycleMs;
        level.UnreportedMs = std::min(level.GraphMs, playingMs);
        level.Underruns = underruns_;
        level.Playing = !corked_;
        if (written_ == 0) return level;
        AskReport();
        const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
        // No report of ours yet. (The client counts what it writes on from the last.)
        if (!timing || reportAt_ == 0 || timing->read_index_corrupt || timing->write_index_corrupt)
            return level;
        const double write = double(timing->write_index);
        const double read =
            double(std::max<std::int64_t>(timing->read_index, 0)) + Played(*timing) * bytesPerMs_;
        level.QueuedMs = std::clamp((write - read) / bytesPerMs_, -QueueLimitMs, QueueLimitMs);
        // What a device holds beyond the buffer asked for (a sink that
        // renders far ahead, a wireless headset) delays everything by its
        // own, which no cut of ours takes away: it is not counted. A held
        // stream has nothing in it.
        if (!corked_ && timing->playing)
            level.DeviceMs = std::min(double(timing->sink_usec) / 1000.0, PulseSoundDevice::RequestMs);
        level.Known = true;
        return level;
    }

    void Start() override {
        if (state_ != State::Linked) return;
        started_ = true;
        UpdateCork();
    }

    void Hold(bool held) override {
        held_ = held;
        if (state_ == State::Linked) UpdateCork();
    }

  private:
    enum class State { Waiting, Connecting, Opening, Linked };

    // Sends what waits to be sent and takes in what the server sent, without waiting.
    void Run() {
        for (int i = 0; i < MaxDispatches && pa_mainloop_iterate(loop_, 0, nullptr) > 0; ++i) {
        }
    }

    // One step towards a stream on a server, or the loss of the one there was.
    void Step() {
        if (!loop_) return;
        Run();
        const pa_usec_t now = pa_rtclock_now();
        switch (state_) {
        case State::Waiting:
            if (now >= nextTry_) Connect(now);
            break;
        case State::Connecting: {
            const pa_context_state_t context = pa_context_get_state(context_);
            if (context == PA_CONTEXT_READY) {
                AskServer();
                Open(now);
            } else if (!PA_CONTEXT_IS_GOOD(context))
                Lose(pa_strerror(pa_context_errno(context_)));
            else if (now - triedAt_ > AnswerTimeout)
                Lose("the server does not answer");
            break;
        }
        case State::Opening:
        case State::Linked: {
            const pa_stream_state_t stream = pa_stream_get_state(stream_);
            if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)) || !PA_STREAM_IS_GOOD(stream))
                Lose(pa_strerror(pa_context_errno(context_)));
            else if (state_ == State::Opening && stream == PA_STREAM_READY)
                Link();
            else if (state_ == State::Opening && now - triedAt_ > AnswerTimeout)
                Lose("the server does not answer");
            break;
        }
        }
    }

    // Starts a connection to the user's server (never one of its own: no
    // server, no sound).
    void Connect(pa_usec_t now) {
        triedAt_ = now;
        nextTry_ = now + static_cast<pa_usec_t>(PulseSoundDevice::RetryMs * 1000);
        context_ = pa_context_new(pa_mainloop_get_api(loop_), clientName_.c_str());
        if (!context_) return;
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            Drop();
            return;
        }
        state_ = State::Connecting;
    }

    // Asks which server this is (PulseAudio's own, or PipeWire's).
    void AskServer() {
        graph_ = false;
        serverAsked_ = pa_context_get_server_info(
            context_,
            [](pa_context*, const pa_server_info* info, void* self) {
                auto* output = static_cast<PulseOutput*>(self);
                pa_operation_unref(output->serverAsked_);
                output->serverAsked_ = nullptr;
                output->graph_ = info && info->server_name && std::strstr(info->server_name, "PipeWire");
            },
            this);
    }

    // Connects the stream, held until it is started.
    void Open(pa_usec_t now) {
        triedAt_ = now;
        stream_ = pa_stream_new(context_, "QJ-47R speaker", &sampleFormat_, nullptr);
        if (!stream_) return Lose(pa_strerror(pa_context_errno(context_)));
        pa_stream_set_underflow_callback(
            stream_, [](pa_stream*, void* self) { ++static_cast<PulseOutput*>(self)->underruns_; }, this);
        pa_buffer_attr attributes{};
        attributes.maxlength = Bytes(QueueLimitMs);
        attributes.tlength = attributes.maxlength / 2;
        // No prebuffering: the server plays on through a run dry, as a clock,
        // and drops what comes too late; the stream is started by hand.
        attributes.prebuf = 0;
        // Early requests of this size keep the device's buffer about this long.
        attributes.minreq = RequestBytes();
        attributes.fragsize = static_cast<uint32_t>(-1);
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_EARLY_REQUESTS | PA_STREAM_START_CORKED);
        if (pa_stream_connect_playback(stream_, nullptr, &attributes, flags, nullptr, nullptr) < 0)
            return Lose(pa_strerror(pa_context_errno(context_)));
        state_ = State::Opening;
    }

    // The stream is there: a new queue, empty, held until it is started.
    void Link() {
        state_ = State::Linked;
        ++queue_;
        written_ = 0;
        underruns_ = 0;
        started_ = false;
        corked_ = true;
        reportAt_ = 0;
        if (lost_) std::fprintf(stderr, "%s: the sound server is back\n", program_invocation_short_name);
        lost_ = false;
    }

    // The server went, or would not take the stream: silence until the next
    // try. A server that went while it played is tried again sooner, once:
    // it is likely being restarted.
    void Lose(const char* why) {
        if (state_ == State::Linked)
            nextTry_ = pa_rtclock_now() + static_cast<pa_usec_t>(PulseSoundDevice::RetryMs * 250);
        if (state_ == State::Linked && !lost_) {
            std::fprintf(stderr,
                         "%s: the sound server went away (%s); the machine runs on in silence until it is "
                         "back\n",
                         program_invocation_short_name, why);
            lost_ = true;
        }
        Drop();
    }

    // Lets go of the stream and the connection; no callback of theirs comes after.
    // An operation asked for and not yet answered: its answer does not come.
    static void Cancel(pa_operation*& asked) {
        if (!asked) return;
        pa_operation_cancel(asked);
        pa_operation_unref(asked);
        asked = nullptr;
    }

    void Drop() {
        Cancel(report_);
        Cancel(serverAsked_);
        if (stream_) {
            pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
            stream_ = nullptr;
        }
        if (context_) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
            context_ = nullptr;
        }
        if (loop_) Run();
        state_ = State::Waiting;
    }

    // Asks the server where it reads, unless an answer is awaited: a report a
    // tick old at most.
    void AskReport() {
        if (report_) return;
        reportAskedAt_ = pa_rtclock_now();
        report_ = pa_stream_update_timing_info(
            stream_,
            [](pa_stream* stream, int success, void* self) {
                static_cast<PulseOutput*>(self)->Report(stream, success);
            },
            this);
    }
    // The report asked for came: the server took it when the request reached
    // it, which the client tells by the two clocks (on one machine: at once).
    void Report(pa_stream* stream, int success) {
        pa_operation_unref(report_);
        report_ = nullptr;
        const pa_timing_info* timing = pa_stream_get_timing_info(stream);
        if (!success || !timing) return;
        const pa_usec_t now = pa_rtclock_now();
        reportAt_ = reportAskedAt_ + std::min<pa_usec_t>(timing->transport_usec, now - reportAskedAt_);
    }
    // How long the server has played since its last report, in ms: when it
    // played then and plays now (it plays on after running dry too), from the
    // later of the report and the start of play. Where it reads is carried
    // forward by as much: what it has not read yet of that is still in its
    // device's buffer, which the report tells (the delay of what is written
    // now is the queue and that buffer).
    double Played(const pa_timing_info& timing) const {
        if (corked_ || !timing.playing) return 0;
        const pa_usec_t from = std::max(reportAt_, playingSince_), now = pa_rtclock_now();
        return now > from ? double(std::min(now - from, LongestCarry)) / 1000.0 : 0;
    }
    // The server plays once started and while not held.
    // A report taken before a change of that tells nothing of after it (the
    // server played on until the change reached it): one is asked for with
    // the change, and waited for a moment when the stream plays again, so
    // that the first look at the level after a stop sees the queue as it is.
    void UpdateCork() {
        const bool cork = held_ || !started_;
        if (cork != corked_) {
            corked_ = cork;
            if (!cork) playingSince_ = pa_rtclock_now();
            pa_operation* corking = pa_stream_cork(stream_, cork ? 1 : 0, nullptr, nullptr);
            if (corking) pa_operation_unref(corking);
            Cancel(report_);
            reportAt_ = 0;
            AskReport();
            if (!cork) RunWhileReportAwaited(ReportWait);
        }
        Run();
    }
    // Runs the loop until the report asked for has come, `limit` at most.
    void RunWhileReportAwaited(pa_usec_t limit) {
        const pa_usec_t end = pa_rtclock_now() + limit;
        for (pa_usec_t now = pa_rtclock_now(); report_ && now < end; now = pa_rtclock_now())
            if (pa_mainloop_prepare(loop_, static_cast<int>(end - now)) < 0 || pa_mainloop_poll(loop_) < 0 ||
                pa_mainloop_dispatch(loop_) < 0)
                break;
    }
    // Whole samples of at least RequestMs: a server that runs a graph turns
    // them into a cycle at its own rate, rounded down to a power of two.
    uint32_t RequestBytes() const {
        const auto samples =
            static_cast<uint32_t>(std::ceil(PulseSoundDevice::RequestMs * sampleFormat_.rate / 1000));
        return samples * static_cast<uint32_t>(pa_frame_size(&sampleFormat_));
    }
    uint32_t Bytes(double milliseconds) const {
        return static_cast<uint32_t>(
            pa_usec_to_bytes(static_cast<pa_usec_t>(milliseconds * 1000.0), &sampleFormat_));
    }

    const std::string clientName_;
    const pa_sample_spec sampleFormat_;
    const double bytesPerMs_;
    pa_mainloop* const loop_;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    pa_operation* report_ = nullptr;      // the report asked for and not yet come
    pa_operation* serverAsked_ = nullptr; // which server this is, asked and not yet told
    bool graph_ = false;                  // the server runs a graph of cycles (PipeWire)
    State state_ = State::Waiting;
    pa_usec_t triedAt_ = 0, nextTry_ = 0; // on the monotonic clock, as all times here
    std::uint64_t queue_ = 0;             // the queues made: the number of this one
    bool lost_ = false;                   // the server went, and is not back yet
    bool held_ = false;
    // Of the queue there is now.
    std::uint64_t written_ = 0; // bytes
    std::uint64_t underruns_ = 0;
    bool started_ = false, corked_ = true;
    pa_usec_t playingSince_ = 0, reportAskedAt_ = 0, reportAt_ = 0;
};

} // namespace

std::shared_ptr<platform::LoopingSoundBuffer>
PulseSoundDevice::CreateLoopingBuffer(const platform::SoundFormat& format, uint32_t sizeBytes) {
    pa_sample_spec sampleFormat{};
    sampleFormat.format = format.BitsPerSample == 16 ? PA_SAMPLE_S16LE : PA_SAMPLE_INVALID;
    sampleFormat.rate = static_cast<uint32_t>(format.SampleRate);
    sampleFormat.channels = static_cast<uint8_t>(format.Channels);
    if (format.Channels != 1 || !pa_sample_spec_valid(&sampleFormat)) return nullptr;
    auto buffer = std::make_shared<platform::LoopingSoundBuffer>(format, sizeBytes);
    buffer->StreamTo(std::make_shared<platform::SoundStream>(
        std::make_shared<PulseOutput>(clientName_, sampleFormat), format.SampleRate));
    return buffer;
}

} // namespace platform_qt
