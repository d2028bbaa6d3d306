#include "platform_qt/pulse_sound_device.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <sys/time.h>

namespace platform_qt {

namespace {

constexpr pa_usec_t ConnectTimeout = 2 * PA_USEC_PER_SEC;
// The most the server keeps of ours: the pace's largest target and a catch-up
// of the machine behind it fit well within this.
constexpr double QueueLimitMs = 1000;
// Reads and sends of one turn: a write is a packet or a few.
constexpr int MaxDispatches = 64;
// The server's report of where it reads is carried forward at most this far.
constexpr pa_usec_t LongestCarry = 10 * PA_USEC_PER_SEC;

void Unref(pa_operation* operation) {
    if (operation) pa_operation_unref(operation);
}

} // namespace

// The client's main loop and its context, run by the thread that uses them.
struct PulseSoundDevice::Connection {
    pa_mainloop* Loop = nullptr;
    pa_context* Context = nullptr;

    ~Connection() {
        if (Context) {
            pa_context_disconnect(Context);
            pa_context_unref(Context);
        }
        if (Loop) pa_mainloop_free(Loop);
    }

    // Sends what waits to be sent and takes in what the server sent, without waiting.
    void Run() {
        for (int i = 0; i < MaxDispatches && pa_mainloop_iterate(Loop, 0, nullptr) > 0; ++i) {
        }
    }

    // Runs the loop until `ready` or `failed` holds or the time-out passes;
    // true when ready.
    template <class Ready, class Failed> bool WaitFor(Ready ready, Failed failed) {
        bool expired = false;
        pa_time_event* timer = pa_context_rttime_new(
            Context, pa_rtclock_now() + ConnectTimeout,
            [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* flag) {
                *static_cast<bool*>(flag) = true;
            },
            &expired);
        while (!ready() && !failed() && !expired)
            if (pa_mainloop_iterate(Loop, 1, nullptr) < 0) break;
        if (timer) pa_mainloop_get_api(Loop)->time_free(timer);
        return ready();
    }
};

namespace {

// One stream of the server: the server end of a SoundStream.
class PulseOutput : public platform::SoundOutput {
  public:
    PulseOutput(std::shared_ptr<PulseSoundDevice::Connection> connection, const pa_sample_spec& sampleFormat)
        : connection_(std::move(connection)), sampleFormat_(sampleFormat),
          bytesPerMs_(double(pa_bytes_per_second(&sampleFormat)) / 1000.0) {}

    ~PulseOutput() override {
        if (!stream_) return;
        pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        connection_->Run();
    }

    // Connects the stream, held until the start level is queued; false when
    // the server refuses it.
    bool Open() {
        stream_ = pa_stream_new(connection_->Context, "QJ-47R speaker", &sampleFormat_, nullptr);
        if (!stream_) return false;
        pa_stream_set_underflow_callback(
            stream_, [](pa_stream*, void* self) { ++static_cast<PulseOutput*>(self)->underruns_; }, this);
        pa_buffer_attr attributes{};
        attributes.maxlength = Bytes(QueueLimitMs);
        attributes.tlength = attributes.maxlength / 2;
        // No prebuffering: the server plays on through a run dry, as a clock,
        // and drops what comes too late; the stream is started by hand.
        attributes.prebuf = 0;
        // Early requests of this size keep the device's buffer this short.
        attributes.minreq = Bytes(PulseSoundDevice::DeviceBufferMs);
        attributes.fragsize = static_cast<uint32_t>(-1);
        startLevel_ = attributes.tlength; // until the start level is set
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_AUTO_TIMING_UPDATE |
                                                          PA_STREAM_EARLY_REQUESTS | PA_STREAM_START_CORKED);
        if (pa_stream_connect_playback(stream_, nullptr, &attributes, flags, nullptr, nullptr) < 0)
            return false;
        return connection_->WaitFor([this] { return pa_stream_get_state(stream_) == PA_STREAM_READY; },
                                    [this] { return !PA_STREAM_IS_GOOD(pa_stream_get_state(stream_)); });
    }

    void Write(const std::int16_t* samples, std::size_t count) override {
        if (!Ready()) return; // the server went: silence
        const std::size_t bytes = count * sizeof(std::int16_t);
        pa_stream_write(stream_, samples, bytes, nullptr, 0, PA_SEEK_RELATIVE);
        written_ += bytes;
        // Nothing is played before the start, so all written is queued.
        if (!started_ && written_ >= startLevel_) {
            started_ = true;
            UpdateCork();
        }
        connection_->Run();
    }

    platform::SoundQueueLevel Level() override {
        connection_->Run();
        platform::SoundQueueLevel level;
        level.Underruns = underruns_;
        level.Playing = !corked_;
        if (!Ready() || written_ == 0) return level;
        AskReport();
        const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
        // No report yet. (The client counts what it writes on from the last.)
        if (!timing || timing->read_index_corrupt || timing->write_index_corrupt) return level;
        const double write = double(timing->write_index);
        level.QueuedMs = std::clamp((write - ReadNow(*timing)) / bytesPerMs_, -QueueLimitMs, QueueLimitMs);
        level.DeviceMs = double(timing->sink_usec) / 1000.0;
        level.Known = true;
        return level;
    }

    void SetStartLevel(double milliseconds) override { startLevel_ = Bytes(milliseconds); }

    void Hold(bool held) override {
        held_ = held;
        UpdateCork();
        connection_->Run();
    }

  private:
    bool Ready() const { return pa_stream_get_state(stream_) == PA_STREAM_READY; }
    // Asks the server where it reads, unless an answer is awaited: a report a
    // tick old at most, rather than the seconds between automatic ones.
    void AskReport() {
        if (reportAsked_) return;
        pa_operation* asked = pa_stream_update_timing_info(
            stream_,
            [](pa_stream*, int, void* self) { static_cast<PulseOutput*>(self)->reportAsked_ = false; }, this);
        reportAsked_ = asked != nullptr;
        Unref(asked);
    }
    // Where the server reads now, in bytes: its last report, carried forward
    // at its rate when it played then and plays now (it reads on after
    // running dry too), from the later of the report and the start of play.
    double ReadNow(const pa_timing_info& timing) const {
        double read = double(std::max<std::int64_t>(timing.read_index, 0));
        if (!corked_ && timing.playing) {
            const struct timeval* from =
                pa_timeval_cmp(&timing.timestamp, &playingSince_) > 0 ? &timing.timestamp : &playingSince_;
            read += double(std::min(pa_timeval_age(from), LongestCarry)) / 1000.0 * bytesPerMs_;
        }
        return read;
    }
    // The server plays once started and while not held.
    void UpdateCork() {
        const bool cork = held_ || !started_;
        if (cork == corked_ || !Ready()) return;
        corked_ = cork;
        if (!cork) pa_gettimeofday(&playingSince_);
        Unref(pa_stream_cork(stream_, cork ? 1 : 0, nullptr, nullptr));
    }
    uint32_t Bytes(double milliseconds) const {
        return static_cast<uint32_t>(
            pa_usec_to_bytes(static_cast<pa_usec_t>(milliseconds * 1000.0), &sampleFormat_));
    }

    std::shared_ptr<PulseSoundDevice::Connection> connection_;
    const pa_sample_spec sampleFormat_;
    const double bytesPerMs_;
    pa_stream* stream_ = nullptr;
    std::uint64_t written_ = 0; // bytes, since the stream began
    bool reportAsked_ = false;
    std::uint64_t startLevel_ = 0; // bytes
    bool started_ = false, held_ = false, corked_ = true;
    struct timeval playingSince_ {};
    std::uint64_t underruns_ = 0;
};

} // namespace

PulseSoundDevice::PulseSoundDevice(std::shared_ptr<Connection> connection)
    : connection_(std::move(connection)) {}

PulseSoundDevice::~PulseSoundDevice() = default;

std::unique_ptr<PulseSoundDevice> PulseSoundDevice::Connect(const std::string& clientName) {
    auto connection = std::make_shared<Connection>();
    connection->Loop = pa_mainloop_new();
    if (!connection->Loop) return nullptr;
    connection->Context = pa_context_new(pa_mainloop_get_api(connection->Loop), clientName.c_str());
    if (!connection->Context) return nullptr;
    // Never starts a server of its own: no server, no sound.
    if (pa_context_connect(connection->Context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return nullptr;
    Connection& c = *connection;
    if (!c.WaitFor([&c] { return pa_context_get_state(c.Context) == PA_CONTEXT_READY; },
                   [&c] { return !PA_CONTEXT_IS_GOOD(pa_context_get_state(c.Context)); }))
        return nullptr;
    return std::unique_ptr<PulseSoundDevice>(new PulseSoundDevice(std::move(connection)));
}

std::shared_ptr<platform::LoopingSoundBuffer>
PulseSoundDevice::CreateLoopingBuffer(const platform::SoundFormat& format, uint32_t sizeBytes) {
    pa_sample_spec sampleFormat{};
    sampleFormat.format = format.BitsPerSample == 16 ? PA_SAMPLE_S16LE : PA_SAMPLE_INVALID;
    sampleFormat.rate = static_cast<uint32_t>(format.SampleRate);
    sampleFormat.channels = static_cast<uint8_t>(format.Channels);
    if (format.Channels != 1 || !pa_sample_spec_valid(&sampleFormat)) return nullptr;
    auto output = std::make_shared<PulseOutput>(connection_, sampleFormat);
    if (!output->Open()) return nullptr;
    auto buffer = std::make_shared<platform::LoopingSoundBuffer>(format, sizeBytes);
    buffer->StreamTo(std::make_shared<platform::SoundStream>(output, format.SampleRate));
    return buffer;
}

} // namespace platform_qt
