#pragma once

#include <memory>

class QWidget;

// Keeps a top-level window off the task bar and the pager. Both windows are tool windows, which
// already keeps them off the Windows task bar; on X11 the window also carries the
// _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER states, since not every window manager
// leaves utility windows out. Creates the native window when it does not exist yet.
void keepOffTaskBar(QWidget* widget);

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
