// The sound output of the desktop: the user's sound server, spoken to in the
// PulseAudio protocol (PulseAudio's own server, or PipeWire's that speaks it).
// Each buffer it makes streams (platform/sound_stream.h): what the program
// writes goes to the server's queue at once, from the thread that writes it,
// so the queue is the only delay, and the server, a process of its own, plays
// on from it while this program is held up.
//
// The server is asked to start playing (and to start again after the queue
// ran dry) only once the start level is queued, and to keep up to a second; it
// reports how much is queued and every time the queue ran dry.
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

    struct Connection;

  private:
    explicit PulseSoundDevice(std::shared_ptr<Connection> connection);
    std::shared_ptr<Connection> connection_;
};

} // namespace platform_qt
