// The sound output of the desktop: the user's sound server, spoken to in the
// PulseAudio protocol (PulseAudio's own server, or PipeWire's that speaks it).
// Each buffer it makes streams (platform/sound_stream.h): what the program
// writes goes to the server's queue at once, and the server, a process of its
// own, plays on from it while this program is held up.
//
// The client runs no thread of its own: the thread that uses the device (the
// window thread, which makes the sound) sends each write to the server as it
// writes, and reads the server's reports whenever it writes or asks the
// level. So nothing else of ours must be run by the host for the sound to
// reach the server. Nothing it does waits for the server either: it connects
// step by step, at each look at the level.
//
// A server that is not there, goes away (it ends or restarts, its sink is
// removed) or refuses a write leaves the output silent: what is written goes
// nowhere, and about once a second a look at the level tries to reach the
// server again. Once it answers, the output has a new queue, which the stream
// starts afresh. Standard error tells once that the server went, and once
// that it is back.
//
// The server plays the queue once it is started, then plays on as a clock (no
// prebuffering after a run dry): what comes too late for its time is dropped,
// and the queue comes back to its level. The level is told from the server's
// reports of where it reads, asked for at every look and carried forward on
// the monotonic clock. The server is asked for requests of RequestMs: the
// length of a desktop's usual cycle, so that a server that runs one graph for
// every program (PipeWire) keeps its cycle for them all.
#pragma once

#include "platform/sound_buffer.h"

#include <memory>
#include <string>

namespace platform_qt {

class PulseSoundDevice : public platform::SoundDevice {
  public:
    // A device whose outputs reach the server as `clientName`.
    explicit PulseSoundDevice(std::string clientName) : clientName_(std::move(clientName)) {}
    ~PulseSoundDevice() override = default;
    PulseSoundDevice(const PulseSoundDevice&) = delete;
    PulseSoundDevice& operator=(const PulseSoundDevice&) = delete;

    // A streaming buffer, whether a server answers now or not; null when the
    // format is not 16-bit mono.
    std::shared_ptr<platform::LoopingSoundBuffer> CreateLoopingBuffer(const platform::SoundFormat& format,
                                                                      uint32_t sizeBytes) override;

    // The request size (minreq): 1024 samples at 48000 a second, a desktop's
    // usual cycle. Early requests of it keep the server's device buffer about
    // this long.
    static constexpr double RequestMs = 1024.0 * 1000.0 / 48000.0;
    // How long the output waits between tries to reach the server.
    static constexpr double RetryMs = 1000;

  private:
    std::string clientName_;
};

} // namespace platform_qt
