#include "platform_qt/pulse_sound_device.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>

namespace platform_qt {

namespace {

constexpr pa_usec_t ConnectTimeout = 2 * PA_USEC_PER_SEC;
// The most the server keeps of ours: the pace's largest target and a catch-up
// of the machine behind it fit well within this.
constexpr double QueueLimitSeconds = 1.0;
// How much the server takes from the queue into its device's buffer at a time,
// and asks for: the sound then waits partly there, partly in the queue, and the
// delay is the two together. Its requests wake the client's thread, so not
// too small: at 10 ms they cost the program a tenth more processor time.
constexpr pa_usec_t MinRequestUsec = 40 * PA_USEC_PER_MSEC;

void Unref(pa_operation* operation) {
    if (operation) pa_operation_unref(operation);
}

} // namespace

// The client's own thread (the threaded main loop) and its context. Every
// call into either holds the main loop's lock; the callbacks run on that
// thread with the lock held.
struct PulseSoundDevice::Connection {
    pa_threaded_mainloop* Loop = nullptr;
    pa_context* Context = nullptr;

    ~Connection() {
        if (!Loop) return;
        pa_threaded_mainloop_lock(Loop);
        if (Context) {
            pa_context_disconnect(Context);
            pa_context_unref(Context);
        }
        pa_threaded_mainloop_unlock(Loop);
        pa_threaded_mainloop_stop(Loop);
        pa_threaded_mainloop_free(Loop);
    }

    class Lock {
      public:
        explicit Lock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
        ~Lock() { pa_threaded_mainloop_unlock(loop_); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

      private:
        pa_threaded_mainloop* loop_;
    };

    // Waits, with the lock held, until `ready` or `failed` holds or the
    // time-out passes; true when ready.
    template <class Ready, class Failed> bool WaitFor(Ready ready, Failed failed) {
        struct Expiry {
            pa_threaded_mainloop* Loop;
            bool Expired = false;
        } expiry{Loop};
        pa_time_event* timer = pa_context_rttime_new(
            Context, pa_rtclock_now() + ConnectTimeout,
            [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data) {
                auto* e = static_cast<Expiry*>(data);
                e->Expired = true;
                pa_threaded_mainloop_signal(e->Loop, 0);
            },
            &expiry);
        while (!ready() && !failed() && !expiry.Expired)
            pa_threaded_mainloop_wait(Loop);
        if (timer) pa_threaded_mainloop_get_api(Loop)->time_free(timer);
        return ready();
    }
};

namespace {

// One stream of the server: the server end of a SoundStream.
class PulseOutput : public platform::SoundOutput {
  public:
    PulseOutput(std::shared_ptr<PulseSoundDevice::Connection> connection, const pa_sample_spec& sampleFormat)
        : connection_(std::move(connection)), sampleFormat_(sampleFormat) {}

    ~PulseOutput() override {
        if (!stream_) return;
        PulseSoundDevice::Connection::Lock lock(connection_->Loop);
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
        pa_stream_set_started_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
    }

    // Connects the stream, held; false when the server refuses it. Until its
    // start level is set, the server starts playing only with a full queue.
    bool Open() {
        PulseSoundDevice::Connection::Lock lock(connection_->Loop);
        stream_ = pa_stream_new(connection_->Context, "QJ-47R speaker", &sampleFormat_, nullptr);
        if (!stream_) return false;
        pa_stream_set_state_callback(
            stream_,
            [](pa_stream*, void* loop) {
                pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
            },
            connection_->Loop);
        pa_stream_set_underflow_callback(
            stream_,
            [](pa_stream*, void* self) {
                auto* output = static_cast<PulseOutput*>(self);
                ++output->underruns_;
                output->playing_ = false;
                output->SetPrebuffer(output->afterRunningDry_);
            },
            this);
        pa_stream_set_started_callback(
            stream_, [](pa_stream*, void* self) { static_cast<PulseOutput*>(self)->playing_ = true; }, this);
        attributes_ = {};
        attributes_.maxlength =
            static_cast<uint32_t>(pa_usec_to_bytes(QueueLimitSeconds * PA_USEC_PER_SEC, &sampleFormat_));
        attributes_.tlength = attributes_.maxlength / 2;
        attributes_.prebuf = attributes_.tlength;
        attributes_.minreq = static_cast<uint32_t>(pa_usec_to_bytes(MinRequestUsec, &sampleFormat_));
        attributes_.fragsize = static_cast<uint32_t>(-1);
        // Early requests: the server keeps only MinRequestUsec in its device's
        // buffer. (Left to size that buffer after the queue's limit, it would
        // take the queue into the device's buffer as soon as it came, and play
        // every bit of it as if the queue had run dry.) No latency adjustment
        // either: the queue is ours to keep.
        const auto flags =
            static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE |
                                           PA_STREAM_EARLY_REQUESTS | PA_STREAM_START_CORKED);
        if (pa_stream_connect_playback(stream_, nullptr, &attributes_, flags, nullptr, nullptr) < 0)
            return false;
        held_ = true;
        return connection_->WaitFor([this] { return pa_stream_get_state(stream_) == PA_STREAM_READY; },
                                    [this] { return !PA_STREAM_IS_GOOD(pa_stream_get_state(stream_)); });
    }

    void Write(const std::int16_t* samples, std::size_t count) override {
        PulseSoundDevice::Connection::Lock lock(connection_->Loop);
        if (pa_stream_get_state(stream_) != PA_STREAM_READY) return; // the server went: silence
        pa_stream_write(stream_, samples, count * sizeof(std::int16_t), nullptr, 0, PA_SEEK_RELATIVE);
        written_ = true;
    }

    platform::SoundQueueLevel Level() override {
        platform::SoundQueueLevel level;
        PulseSoundDevice::Connection::Lock lock(connection_->Loop);
        if (pa_stream_get_state(stream_) != PA_STREAM_READY || !written_) return level;
        level.Underruns = underruns_;
        level.Playing = playing_ && !held_;
        if (level.Playing) {
            // Interpolated between the server's reports: queued, and in its device.
            pa_usec_t latency = 0;
            int negative = 0;
            if (pa_stream_get_latency(stream_, &latency, &negative) != 0) return level; // no report yet
            level.QueuedMs = negative ? 0.0 : double(latency) / 1000.0;
        } else {
            // Nothing plays, so the server's last report of what it read holds.
            const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
            if (!timing || timing->write_index_corrupt || timing->read_index_corrupt) return level;
            const std::int64_t bytes = std::max<std::int64_t>(timing->write_index - timing->read_index, 0);
            level.QueuedMs =
                double(pa_bytes_to_usec(static_cast<std::uint64_t>(bytes), &sampleFormat_)) / 1000.0;
        }
        level.Known = true;
        return level;
    }

    void SetStartLevel(double milliseconds, double afterRunningDryMs) override {
        PulseSoundDevice::Connection::Lock lock(connection_->Loop);
        afterRunningDry_ = Bytes(afterRunningDryMs);
        SetPrebuffer(Bytes(milliseconds));
    }

    void Hold(bool held) override {
        PulseSoundDevice::Connection::Lock lock(connection_->Loop);
        if (held == held_ || pa_stream_get_state(stream_) != PA_STREAM_READY) return;
        held_ = held;
        Unref(pa_stream_cork(stream_, held ? 1 : 0, nullptr, nullptr));
    }

  private:
    // With the loop's lock held.
    void SetPrebuffer(uint32_t bytes) {
        if (bytes == attributes_.prebuf || pa_stream_get_state(stream_) != PA_STREAM_READY) return;
        attributes_.prebuf = bytes;
        Unref(pa_stream_set_buffer_attr(stream_, &attributes_, nullptr, nullptr));
    }
    uint32_t Bytes(double milliseconds) const {
        const auto usec = static_cast<pa_usec_t>(milliseconds * 1000.0);
        return std::min(static_cast<uint32_t>(pa_usec_to_bytes(usec, &sampleFormat_)), attributes_.tlength);
    }

    std::shared_ptr<PulseSoundDevice::Connection> connection_;
    const pa_sample_spec sampleFormat_;
    pa_stream* stream_ = nullptr;
    pa_buffer_attr attributes_{};
    // Under the loop's lock.
    uint32_t afterRunningDry_ = 0;
    bool held_ = false, written_ = false;
    // Set on the loop's thread.
    std::atomic<std::uint64_t> underruns_{0};
    std::atomic<bool> playing_{false};
};

} // namespace

PulseSoundDevice::PulseSoundDevice(std::shared_ptr<Connection> connection)
    : connection_(std::move(connection)) {}

PulseSoundDevice::~PulseSoundDevice() = default;

std::unique_ptr<PulseSoundDevice> PulseSoundDevice::Connect(const std::string& clientName) {
    auto connection = std::make_shared<Connection>();
    connection->Loop = pa_threaded_mainloop_new();
    if (!connection->Loop) return nullptr;
    connection->Context = pa_context_new(pa_threaded_mainloop_get_api(connection->Loop), clientName.c_str());
    if (!connection->Context) return nullptr;
    pa_context_set_state_callback(
        connection->Context,
        [](pa_context*, void* loop) {
            pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
        },
        connection->Loop);
    // Never starts a server of its own: no server, no sound.
    if (pa_context_connect(connection->Context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return nullptr;
    if (pa_threaded_mainloop_start(connection->Loop) < 0) return nullptr;
    Connection::Lock lock(connection->Loop);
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
