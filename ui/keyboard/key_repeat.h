// Tells the keyboard's own repeat of a held key from a key typed again at once.
//
// X11 repeats a held key as a release and a press with one timestamp. Qt marks
// the two as a repeat when the press already waits behind the release, so a
// doubled letter typed with no delay (xdotool, an on-screen keyboard, a macro)
// comes marked the same way; and when the press is read only after the release
// has been handled, a repeat comes unmarked, as a release and a press with one
// timestamp. The keyboard's own repeat starts only after its repeat delay: a
// repeat, marked or such a pair, that comes soon after the key's last press
// is the key typed again. Both clocks must say so. By the events' timestamps
// (the window system's time, which a busy program does not shift) it comes
// less than the repeat floor after the press: below the repeat delay the
// window system tells (three quarters of it, at most RepeatFloorMs and at
// least LowestRepeatFloorMs), else RepeatFloorMs. By the time the events
// reached the program it comes less than RepeatFloorMs after: this tells the
// repeats a window system makes with the press's own timestamp (Wayland),
// which does not tell its delay; where the timestamps judge by the delay
// (X11), a program kept busy between a doubled letter's events has as long.
// An event without a timestamp (0: made by a program) cannot show it: its
// repeat is the keyboard's.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

class QKeyEvent;

namespace keyboard {

// The floor where the repeat delay is not known, and the highest: below the
// repeat delay desktops offer (100 ms and more), well above the spread of the
// events a program sends at one instant.
inline constexpr std::int64_t RepeatFloorMs = 100;
// The lowest floor: above that spread (a few ms), so that a letter a program
// types twice at once counts twice however short the delay. A repeat delay
// below it cannot be told from such a letter.
inline constexpr std::int64_t LowestRepeatFloorMs = 20;

// The keyboard's repeat delay in ms as it is now; nothing when not known.
using TRepeatDelayReader = std::function<std::optional<std::int64_t>()>;

// The floor for the repeat delay `delayMs` (nothing: not known).
std::int64_t RepeatFloorFor(std::optional<std::int64_t> delayMs);

enum class TStroke {
    Typed,      // the key pressed or released
    HeldRepeat, // the keyboard's repeat of the key held: nothing
    // A release of a key held past the floor, not marked: the release of an
    // unmarked repeat looks the same, and only the event after it tells.
    ReleaseAfterHold,
    // The press of an unmarked repeat, right after its release.
    PressOfUnmarkedRepeat,
};

class TRepeatFilter {
  public:
    // `readDelay` is asked for the delay only when an event comes less than
    // RepeatFloorMs after its key's press, where the floor decides, every
    // time: the delay may change while the program runs. Without it the delay
    // is not known.
    explicit TRepeatFilter(TRepeatDelayReader readDelay = {}) : ReadDelay(std::move(readDelay)) {}

    // What the event of the key `virtualKey` is; `arrivedMs` is when it
    // reached the program, by a steady clock.
    TStroke Classify(const QKeyEvent& event, int virtualKey, std::int64_t arrivedMs);

  private:
    struct TKey {
        std::uint64_t PressedAt = 0;   // timestamp of the key's last press typed, 0: none known
        std::int64_t PressArrived = 0; // when it reached the program
        std::uint64_t ReleasedAt = 0;  // timestamp of its release when that was its last event, else 0
    };
    TRepeatDelayReader ReadDelay;
    // By native scan code (X11 and Wayland), else by virtual-key code from 256 on.
    std::array<TKey, 512> Keys{};
};

} // namespace keyboard
