// The window systems the desktop programs ask Qt for while their application
// object is made: the user's platform, or X11 first where DISPLAY names an X
// server and Wayland first where it names none; after, the environment as the
// user left it.
#include "fixtures/scoped_env.h"
#include "platform_qt/desktop_application.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>

namespace {

std::optional<std::string> Platform() {
    const char* value = std::getenv("QT_QPA_PLATFORM");
    return value ? std::optional<std::string>(value) : std::nullopt;
}

struct Case {
    const char* name;
    const char* user;    // QT_QPA_PLATFORM as the user set it; nullptr: unset
    const char* display; // DISPLAY; nullptr: unset
    const char* asked;   // what Qt reads while the application object is made
};

// An empty value names nothing, as Qt reads it.
const Case Cases[] = {
    {"NoneWithDisplay", nullptr, ":1", "xcb;wayland"},
    {"EmptyWithDisplay", "", ":1", "xcb;wayland"},
    {"NoneWithoutDisplay", nullptr, nullptr, "wayland;xcb"},
    {"NoneWithEmptyDisplay", nullptr, "", "wayland;xcb"},
    {"EmptyWithoutDisplay", "", nullptr, "wayland;xcb"},
    {"WaylandWithDisplay", "wayland", ":1", "wayland"},
    {"XcbWithoutDisplay", "xcb", nullptr, "xcb"},
    {"OffscreenWithDisplay", "offscreen", ":1", "offscreen"},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PreferredPlatformsTest : public ::testing::TestWithParam<Case> {};

TEST_P(PreferredPlatformsTest, QtIsAskedForTheUsersPlatformOrTheListAndTheUsersValueIsBackAfter) {
    const Case& c = GetParam();
    fixtures::ScopedEnv user("QT_QPA_PLATFORM", c.user);
    fixtures::ScopedEnv display("DISPLAY", c.display);
    const std::optional<std::string> before = Platform();
    {
        platform_qt::TPreferredPlatforms choice;
        EXPECT_EQ(Platform(), std::optional<std::string>(c.asked));
    }
    EXPECT_EQ(Platform(), before) << "a process the program starts would inherit the choice";
}

INSTANTIATE_TEST_SUITE_P(UserSettings, PreferredPlatformsTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
