#pragma once

#include <memory>

class QWidget;

// Keeps a top-level window off the task bar and the pager. Creates the native window when it does
// not exist yet, so call it before the window is shown. On X11 the window carries the
// _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER states, since not every window manager
// leaves utility windows out. On Windows the task bar shows a button for every unowned window that
// is not a tool window, and for any window with WS_EX_APPWINDOW: the window loses that style, and
// one that has no owner (no transient parent) becomes a tool window.
void keepOffTaskBar(QWidget* widget);

// Gives a shown window the keyboard, as the active window. On Windows this is SetForegroundWindow,
// which Windows grants only to a process that may set the foreground (see the Windows file); true
// when the window is the foreground window afterwards. Elsewhere it asks the window manager and
// returns true.
bool bringToForeground(QWidget* window);

// Whether the window manager still keeps a window that the program has hidden on the screen. On
// X11 a window manager that frames its windows unmaps the frame, which goes on showing the
// window's last pixels, only when it lets the window go; it then takes the window's WM_STATE to
// withdrawn or removes it. False where no window manager holds the window.
bool windowManagerStillShows(QWidget* window);

// Keeps a shown window above the other programs' windows, as the topmost style does on Windows.
// An X window manager stacks a focused full-screen window above every window that asks to stay
// above (the EWMH stacking layers), so a state alone does not hold there: while active, the keeper
// watches the desktop's stacking order, and when a window of another program comes above this
// one it raises this window again or, when that window is full screen, takes the focus back,
// which sends the full-screen window down among the ordinary ones; while one of the program's
// boxes is open, the box is raised with it and takes the keyboard. Does nothing on Windows, where
// the topmost style holds by itself.
class TopmostKeeper {
public:
    explicit TopmostKeeper(QWidget* window);
    ~TopmostKeeper();
    TopmostKeeper(const TopmostKeeper&) = delete;
    TopmostKeeper& operator=(const TopmostKeeper&) = delete;

    // Off while the window is hidden.
    void setActive(bool active);

private:
    class Watcher;
    std::unique_ptr<Watcher> m_watcher;
};
