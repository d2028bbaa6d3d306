#include "platform_qt/desktop_application.h"

#include <cstdlib>

namespace platform_qt {

namespace {

const char* const PLATFORM_VARIABLE = "QT_QPA_PLATFORM";

bool IsSet(const char* value) { return value && *value; }

} // namespace

TPreferredPlatforms::TPreferredPlatforms() {
    const char* const value = std::getenv(PLATFORM_VARIABLE);
    if (IsSet(value)) return;
    if (value) UserValue = value;
    const char* const platforms =
        IsSet(std::getenv("DISPLAY")) ? PLATFORMS_X11_FIRST : PLATFORMS_WAYLAND_FIRST;
    Chosen = ::setenv(PLATFORM_VARIABLE, platforms, 1) == 0;
}

TPreferredPlatforms::~TPreferredPlatforms() {
    if (!Chosen) return;
    if (UserValue)
        ::setenv(PLATFORM_VARIABLE, UserValue->c_str(), 1);
    else
        ::unsetenv(PLATFORM_VARIABLE);
}

DesktopApplication::DesktopApplication(int& argc, char** argv)
    : DesktopApplication(argc, argv, TPreferredPlatforms()) {}

DesktopApplication::DesktopApplication(int& argc, char** argv, const TPreferredPlatforms&)
    : GuardedApplication(argc, argv) {}

} // namespace platform_qt
