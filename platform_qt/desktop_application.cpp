/*
 * Points QT_QPA_PLATFORM at an X11-first or Wayland-first list while the Qt application is
 * constructed, then restores the user's value, unless the user had already named a platform.
 */
#include "platform_qt/desktop_application.h"

#include <cstdlib>

namespace platform_qt {

namespace {

const char* const PlatformVariable = "QT_QPA_PLATFORM";

bool IsSet(const char* value) { return value && *value; }

} // namespace

TPreferredPlatforms::TPreferredPlatforms() {
    const char* const value = std::getenv(PlatformVariable);
    if (IsSet(value)) return;
    // Reached with a non-null value only when it is empty; it is kept so the destructor can put it
    // back.
    if (value) UserValue = value;
    const char* const platforms = IsSet(std::getenv("DISPLAY")) ? PlatformsX11First : PlatformsWaylandFirst;
    // The destructor restores only when this succeeded.
    Chosen = ::setenv(PlatformVariable, platforms, 1) == 0;
}

TPreferredPlatforms::~TPreferredPlatforms() {
    if (!Chosen) return;
    if (UserValue)
        ::setenv(PlatformVariable, UserValue->c_str(), 1);
    else
        ::unsetenv(PlatformVariable);
}

// The temporary lives until the base constructor returns.
DesktopApplication::DesktopApplication(int& argc, char** argv)
    : DesktopApplication(argc, argv, TPreferredPlatforms()) {}

DesktopApplication::DesktopApplication(int& argc, char** argv, const TPreferredPlatforms&)
    : GuardedApplication(argc, argv) {}

} // namespace platform_qt
