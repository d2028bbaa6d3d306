// The keyboard's repeat delay as the window system has it now.
#pragma once

#include <cstdint>
#include <optional>

namespace keyboard {

// On X11 the delay of the core keyboard (the XKB controls that `xset r rate`
// sets), asked of the X server on the application's own connection: one round
// trip (some 60 to 90 microseconds to a local server). Nothing where it cannot
// be read: no application, another platform (Wayland, offscreen), or a server
// without the XKB extension.
std::optional<std::int64_t> WindowSystemRepeatDelayMs();

} // namespace keyboard
