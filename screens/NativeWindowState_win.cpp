#include "screens/NativeWindowState.h"

#include <QWidget>
#include <QWindow>

#include <windows.h>

void keepOffTaskBar(QWidget* widget) {
    if (!widget || !widget->isWindow())
        return;
    const auto window = reinterpret_cast<HWND>(widget->winId());
    // The task bar leaves out owned windows and tool windows, unless WS_EX_APPWINDOW asks for a
    // button. Qt makes a window with a transient parent (a box over the lock screen or the bar)
    // owned by it, and gives Qt::Tool windows WS_EX_TOOLWINDOW; a box shown while neither window
    // is up has no owner and is made a tool window here.
    const QWindow* handle = widget->windowHandle();
    const bool owned = handle && handle->transientParent();
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_EXSTYLE);
    LONG_PTR wanted = style & ~LONG_PTR(WS_EX_APPWINDOW);
    if (!owned)
        wanted |= WS_EX_TOOLWINDOW;
    if (wanted == style)
        return;
    SetWindowLongPtrW(window, GWL_EXSTYLE, wanted);
    // A shown window's frame is drawn anew for its new style.
    if (IsWindowVisible(window))
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// Windows hands the keyboard to another process's window only when the caller may set the
// foreground window: it is the foreground process, was started by it, had the last input event,
// or there is no foreground window; otherwise it flashes the window's task bar button instead
// (which these windows do not have). Started at logon from the Run key, labcard is started by
// explorer, the foreground process then, and keeps that right until the user gives input to
// another program: the lock screen is put on the screen and made the foreground window first
// thing, before the start-up sequence waits for the server. After one of the program's boxes the
// program is the foreground process itself. No input tricks (AttachThreadInput, synthetic keys)
// where Windows refuses: the student's click on the lock screen activates it.
bool bringToForeground(QWidget* window) {
    const auto handle = reinterpret_cast<HWND>(window->winId());
    SetForegroundWindow(handle);
    // Qt's own activation: the same call, and the keyboard focus inside the window.
    window->activateWindow();
    return GetForegroundWindow() == handle;
}

// A hidden window leaves the screen with the window itself; there is no frame of another
// program's around it.
bool windowManagerStillShows(QWidget*) {
    return false;
}

// WS_EX_TOPMOST (from Qt::WindowStaysOnTopHint) keeps the window above full-screen windows too.
class TopmostKeeper::Watcher {};

TopmostKeeper::TopmostKeeper(QWidget*) {}

TopmostKeeper::~TopmostKeeper() = default;

void TopmostKeeper::setActive(bool) {}
