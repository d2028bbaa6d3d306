// The speaker: PC2 levels recorded into SpeakerRing by the tick, turned into
// 16-bit samples in a looping sound buffer from the last write position up to
// the play cursor.
//
// A refill never takes more entries than were recorded: the player's index
// into SpeakerRing trails the recorder's, and what was not taken waits for a
// later refill. When the output does not take the sound (a device that stands
// still) and the recorder runs far ahead, the player skips forward as the
// recorder goes, so neither index can lap the other.
//
// The desktop's output streams (platform/sound_stream.h): it takes each refill
// at once, so a refill finds the whole buffer free and hands on everything
// recorded since the last one. No silence is ever written: the sound server
// plays silence only where the machine did not run.
#include "machine/qj47r.h"

#include "platform/sound_buffer.h"
#include "machine/machine_services.h"

#include <algorithm>
#include <string>
#include <utility>

void TQJ47R::InitSound() {
    SecondaryBuffer.reset();
    SoundWritePos = 0;
    LastCursor = 0;
    Unplayed = SoundBufferBytes; // a looping buffer starts full of silence
    if (!SoundOutput) return;
    platform::SoundFormat format;
    format.SampleRate = SampleRate;
    format.Channels = 1;
    format.BitsPerSample = 16;
    auto buffer = SoundOutput->CreateLoopingBuffer(format, SoundBufferBytes);
    if (!buffer || !buffer->Play()) return; // sound stays off; the machine runs silently
    // A stream starts with what the machine records from now on: the ring's
    // starting lag would only be silence at the head of the server's queue,
    // kept there as delay for good.
    if (buffer->Stream()) {
        RingReadIndex = RingWriteIndex;
        Unplayed = 0;
    }
    SecondaryBuffer = std::move(buffer);
}

// The recorder ran far ahead of the player (the output stands still): the
// player goes on from the recent sound.
void TQJ47R::SkipSpeakerBacklog() {
    RingReadIndex = RingWriteIndex - RingStartLag;
    if (RingReadIndex < 0) RingReadIndex += RingSize;
}

void TQJ47R::UpdateSound() {
    if (!SecondaryBuffer) return;
    const std::uint32_t size = SecondaryBuffer->Size();
    std::uint32_t cursor = 0;
    if (!SecondaryBuffer->GetCurrentPosition(cursor)) cursor = 0;
    cursor %= size;

    // Equal positions: everything up to the cursor is written and not yet played,
    std::uint32_t free = cursor >= SoundWritePos ? cursor - SoundWritePos : size - (SoundWritePos - cursor);
    // unless the output has played all that was written ahead of it at the
    // last refill (a streaming output takes it at once; a stalled window
    // thread lets a looping one run past it): then writing starts at the cursor.
    const std::uint32_t moved = cursor >= LastCursor ? cursor - LastCursor : size - (LastCursor - cursor);
    if (moved >= Unplayed) {
        SoundWritePos = cursor;
        free = size;
    }
    LastCursor = cursor;
    Unplayed = size - free;
    const std::uint32_t recorded = 2u * static_cast<std::uint32_t>(RingLag());
    const std::uint32_t bytes = std::min(free & ~1u, recorded);
    if (bytes == 0) return;

    std::uint8_t *part1 = nullptr, *part2 = nullptr;
    std::uint32_t size1 = 0, size2 = 0;
    if (!SecondaryBuffer->Lock(SoundWritePos, bytes, &part1, &size1, &part2, &size2)) {
        // One more try after bringing the buffer back; then this refill is skipped.
        SecondaryBuffer->Restore();
        if (!SoundPaused) SecondaryBuffer->Play();
        if (!SecondaryBuffer->Lock(SoundWritePos, bytes, &part1, &size1, &part2, &size2)) return;
    }
    for (auto [part, partSize] : {std::pair{part1, size1}, std::pair{part2, size2}})
        if (part && partSize) FillSamples(part, static_cast<int>(partSize / 2));
    SecondaryBuffer->Unlock(part1, size1, part2, size2);

    SoundWritePos += bytes;
    if (SoundWritePos >= size) SoundWritePos -= size;
    Unplayed += bytes;
}

void TQJ47R::FillSamples(std::uint8_t* d, int count) {
    SoundCounters = {count, RingReadIndex, RingWriteIndex, true};
    const auto high = static_cast<std::uint16_t>(HighSample);
    for (int i = 0; i < count; ++i) {
        const std::uint16_t s = SpeakerRing[RingReadIndex] ? high : 0;
        d[2 * i] = static_cast<std::uint8_t>(s & 0xFF);
        d[2 * i + 1] = static_cast<std::uint8_t>(s >> 8);
        if (++RingReadIndex >= RingSize) RingReadIndex = 0;
    }
}

void TQJ47R::ShowSoundCounters() {
    if (!SoundCounters.Fresh || !Services->HasIOMonitor()) return;
    SoundCounters.Fresh = false;
    Services->SetIOLabel(8, std::to_string(SoundCounters.Count));
    Services->SetIOLabel(9, std::to_string(SoundCounters.Read));
    Services->SetIOLabel(10, std::to_string(SoundCounters.Write));
}

// The play cursor stands still while paused (a streaming output's server holds
// its queue), so what was written ahead of it plays on after the pause, and the
// refills go on from where they were.
void TQJ47R::PauseSound() {
    SoundPaused = true;
    if (SecondaryBuffer) SecondaryBuffer->Stop();
}

void TQJ47R::ResumeSound() {
    SoundPaused = false;
    if (SecondaryBuffer) SecondaryBuffer->Play();
}

platform::SoundStream* TQJ47R::SoundStream() const {
    return SecondaryBuffer ? SecondaryBuffer->Stream().get() : nullptr;
}
