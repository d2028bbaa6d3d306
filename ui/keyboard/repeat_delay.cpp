#include "ui/keyboard/repeat_delay.h"

#include <QGuiApplication>

#if QT_CONFIG(xcb)
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>
// The header names a field `explicit`, a C++ keyword.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit
#endif

namespace keyboard {

std::optional<std::int64_t> WindowSystemRepeatDelayMs() {
#if QT_CONFIG(xcb)
    const auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* const connection = app ? app->connection() : nullptr;
    if (!connection) return std::nullopt;
    // A request of an extension the server lacks would close the connection.
    const xcb_query_extension_reply_t* const xkb = xcb_get_extension_data(connection, &xcb_xkb_id);
    if (!xkb || !xkb->present) return std::nullopt;
    xcb_generic_error_t* error = nullptr;
    const std::unique_ptr<xcb_xkb_get_controls_reply_t, decltype(&std::free)> controls(
        xcb_xkb_get_controls_reply(connection, xcb_xkb_get_controls(connection, XCB_XKB_ID_USE_CORE_KBD),
                                   &error),
        &std::free);
    std::free(error);
    if (!controls) return std::nullopt;
    return controls->repeatDelay;
#else
    return std::nullopt;
#endif
}

} // namespace keyboard
