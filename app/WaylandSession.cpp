#include "app/WaylandSession.h"

#include "screens/Dialogs.h"
#include "services/SystemLog.h"

#include <QCoreApplication>
#include <QGuiApplication>

SessionEnvironment SessionEnvironment::current() {
#ifdef Q_OS_WIN
    // Windows has a desktop of its own; under wine the Linux session's variables show through.
    return {};
#else
    return {qgetenv("XDG_SESSION_TYPE"), qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY"),
            qgetenv("QT_QPA_PLATFORM")};
#endif
}

bool isWaylandSession(const SessionEnvironment& environment) {
    if (environment.sessionType.trimmed().toLower() == "wayland")
        return true;
    // "wayland", "wayland-egl", "wayland;xcb": the first one Qt tries.
    if (environment.platform.split(';').first().trimmed().toLower().startsWith("wayland"))
        return true;
    return !environment.waylandDisplay.isEmpty() && environment.x11Display.isEmpty();
}

QByteArray noticePlatforms(const SessionEnvironment& environment) {
    // Qt falls back to the next one when the X server named does not answer.
    return environment.x11Display.isEmpty() ? QByteArray("offscreen") : QByteArray("xcb;offscreen");
}

int refuseWaylandSession() {
    const QString text = QCoreApplication::translate(
        "main", "labcard ends: it needs an X11 session and cannot lock the screen of this Wayland "
                "session. The lab's logins must use X11 sessions: choose them in the display "
                "manager's settings (see labcard's README)");
    SystemLog::error(text);
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        Dialogs::showError(text);
    return kExitWaylandSession;
}
