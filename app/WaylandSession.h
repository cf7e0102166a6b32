#pragma once

#include <QByteArray>

// labcard locks the screen of an X11 session only. On a Wayland session the compositor keeps its
// panel above every window, lets other programs come over it and decides who gets the keyboard;
// the lock screen would be a window among others. There labcard says so and ends instead.

// The exit status when labcard ends because the session is a Wayland one: sysexits.h's
// EX_CONFIG, since the computer's login set-up is at fault, not labcard or its database.
inline constexpr int kExitWaylandSession = 78;

// What the environment tells of the session before Qt picks its platform.
struct SessionEnvironment {
    QByteArray sessionType;    // XDG_SESSION_TYPE: the login manager's word for the whole session
    QByteArray waylandDisplay; // WAYLAND_DISPLAY: the compositor's socket
    QByteArray x11Display;     // DISPLAY
    QByteArray platform;       // QT_QPA_PLATFORM: the Qt platforms to try, in order

    static SessionEnvironment current();
};

// A Wayland session by the environment alone:
// - the session type says "wayland", whichever platform Qt is told to use: an X server in such a
//   session is Xwayland, or a nested one inside a compositor's window;
// - Qt is told to try Wayland first;
// - a compositor's socket is named and no X server is: Qt's X11 platform would abort.
// A compositor's socket beside an X server (say a test's Xvfb, started from a terminal of a
// Wayland desktop with the session type cleared) is not enough: the windows go to that X server.
// Whether that X server is Xwayland is asked once Qt is connected to it (runsOnXwayland()).
bool isWaylandSession(const SessionEnvironment& environment);

// The platforms for telling the administrator on a Wayland session: the X server, where there is
// one that answers (Xwayland), to show the box; otherwise no screen at all, so that the text
// goes to the log and the standard error stream only, instead of Qt aborting without a word.
QByteArray noticePlatforms(const SessionEnvironment& environment);

// Writes why labcard cannot run here to the system log and the standard error stream, shows it in
// the error box where the platform has a screen, and returns kExitWaylandSession. Call with the
// application object made and the program's language applied.
int refuseWaylandSession();
