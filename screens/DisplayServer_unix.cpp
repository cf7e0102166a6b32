#include "screens/DisplayServer.h"

#include <QGuiApplication>
#include <QScreen>

#if __has_include(<xcb/xcb.h>) && QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// Xwayland from version 23.1 announces an X extension of its own name.
bool hasXwaylandExtension() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    const char* name = "XWAYLAND";
    xcb_query_extension_reply_t* reply = xcb_query_extension_reply(
        connection, xcb_query_extension(connection, static_cast<uint16_t>(std::strlen(name)), name),
        nullptr);
    const bool present = reply && reply->present;
    std::free(reply);
    return present;
}

} // namespace

bool runsOnXwayland() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    // Every Xwayland names its RandR outputs XWAYLAND0, XWAYLAND1, ..., which Qt's screens carry.
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->name().startsWith(QLatin1String("XWAYLAND")))
            return true;
    }
    return hasXwaylandExtension();
}

#else

bool runsOnXwayland() {
    return false;
}

#endif
