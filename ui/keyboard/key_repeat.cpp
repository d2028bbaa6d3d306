/*
 * Sorts each key event into a typed stroke, a held key's repeat, or the two halves of an unmarked
 * repeat pair. For each key slot it keeps the last typed press's timestamp and arrival time, and
 * the timestamp of a release that is still the key's last event; Classify both reads and updates
 * that state.
 */
#include "ui/keyboard/key_repeat.h"

#include <QKeyEvent>
#include <algorithm>

namespace keyboard {

namespace {

bool Within(std::int64_t since, std::int64_t floor) { return since >= 0 && since < floor; }

} // namespace

std::int64_t RepeatFloorFor(std::optional<std::int64_t> delayMs) {
    if (!delayMs || *delayMs <= 0) return RepeatFloorMs;
    // A 500 ms delay gives 375, clamped to 100; 40 gives 30; 20 gives 15, raised to 20.
    return std::clamp(*delayMs * 3 / 4, LowestRepeatFloorMs, RepeatFloorMs);
}

TStroke TRepeatFilter::Classify(const QKeyEvent& event, int virtualKey, std::int64_t arrivedMs) {
    const quint32 scanCode = event.nativeScanCode();
    // Scan codes 1 to 255 index directly and virtual keys 1 to 255 from 256; slot 0 keeps no
    // state.
    const int slot = scanCode > 0 && scanCode < 256       ? int(scanCode)
                     : virtualKey > 0 && virtualKey < 256 ? 256 + virtualKey
                                                          : 0;
    if (slot == 0) return event.isAutoRepeat() ? TStroke::HeldRepeat : TStroke::Typed;
    TKey& key = Keys[std::size_t(slot)];
    const bool press = event.type() == QEvent::KeyPress;
    const std::uint64_t timestamp = event.timestamp();
    const auto byTimestamp = static_cast<std::int64_t>(timestamp - key.PressedAt);
    const std::int64_t byArrival = arrivedMs - key.PressArrived;
    // Without timestamps a repeat cannot show that it is the key typed again.
    // No floor is above RepeatFloorMs: the delay is read only below it.
    const bool soonAfterPress = timestamp != 0 && key.PressedAt != 0 && Within(byArrival, RepeatFloorMs) &&
                                Within(byTimestamp, RepeatFloorMs) &&
                                Within(byTimestamp, RepeatFloorFor(ReadDelay ? ReadDelay() : std::nullopt));
    const bool heldLong = timestamp != 0 && key.PressedAt != 0 && !soonAfterPress;
    if (event.isAutoRepeat()) {
        if (!soonAfterPress) return TStroke::HeldRepeat;
    } else if (press && heldLong && key.ReleasedAt == timestamp) {
        key.ReleasedAt = 0;
        return TStroke::PressOfUnmarkedRepeat;
    }
    if (press) {
        key.PressedAt = timestamp;
        key.PressArrived = arrivedMs;
    }
    key.ReleasedAt = press ? 0 : timestamp;
    return !press && !event.isAutoRepeat() && heldLong ? TStroke::ReleaseAfterHold : TStroke::Typed;
}

} // namespace keyboard
