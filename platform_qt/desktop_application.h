// The application object of a program that opens its windows on the user's
// desktop (the emulator, the disc manager): a GuardedApplication on X11
// wherever an X server answers, Xwayland beside a Wayland compositor too,
// and on Wayland only where none does. On X11 the program places its windows
// itself; on Wayland the compositor places every window, wherever it likes.
// A platform the user names in QT_QPA_PLATFORM always wins.
#pragma once

#include "platform_qt/guarded.h"

#include <optional>
#include <string>

namespace platform_qt {

// The window systems Qt tries, in this order, when the user names none: X11
// first where DISPLAY names an X server; Wayland first where it names none,
// so that a Wayland desktop without Xwayland is not told at every start that
// the X server could not be reached.
inline constexpr const char* PlatformsX11First = "xcb;wayland";
inline constexpr const char* PlatformsWaylandFirst = "wayland;xcb";

// While the object lives, QT_QPA_PLATFORM names the list above, unless the
// user set it to a platform (an empty value names none: Qt takes it as
// unset); then it is put back as the user left it, so that no process the
// program starts inherits the choice.
class TPreferredPlatforms {
  public:
    TPreferredPlatforms();
    ~TPreferredPlatforms();
    TPreferredPlatforms(const TPreferredPlatforms&) = delete;
    TPreferredPlatforms& operator=(const TPreferredPlatforms&) = delete;

  private:
    bool Chosen = false;
    std::optional<std::string> UserValue;
};

class DesktopApplication : public GuardedApplication {
  public:
    DesktopApplication(int& argc, char** argv);

  private:
    // The choice lives while the application object is made, and ends with
    // the full expression that makes it: right after.
    DesktopApplication(int& argc, char** argv, const TPreferredPlatforms& choice);
};

} // namespace platform_qt
