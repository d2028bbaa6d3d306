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
// reach the server.
//
// The server starts to play once the start level is queued and then plays on
// as a clock (no prebuffering after a run dry): what comes too late for its
// time is dropped, and the queue comes back to its level. The level is told
// from the server's reports of where it reads, asked for at every look; the
// device's buffer (what the server has taken from the queue ahead of playing
// it) is asked to be short, since it carries little through a hold-up of ours.
#pragma once

#include "platform/sound_buffer.h"

#include <memory>
#include <string>

namespace platform_qt {

class PulseSoundDevice : public platform::SoundDevice {
  public:
    // The server connected to, or null when there is none: no server
    // running, none answering within a couple of seconds.
    static std::unique_ptr<PulseSoundDevice> Connect(const std::string& clientName);
    ~PulseSoundDevice() override;
    PulseSoundDevice(const PulseSoundDevice&) = delete;
    PulseSoundDevice& operator=(const PulseSoundDevice&) = delete;

    // Null when the server cannot play the format or the stream fails.
    std::shared_ptr<platform::LoopingSoundBuffer> CreateLoopingBuffer(const platform::SoundFormat& format,
                                                                      uint32_t sizeBytes) override;

    // How long the server is asked to keep in its device's buffer, at most.
    static constexpr double DeviceBufferMs = 10;

    struct Connection;

  private:
    explicit PulseSoundDevice(std::shared_ptr<Connection> connection);
    std::shared_ptr<Connection> connection_;
};

} // namespace platform_qt
