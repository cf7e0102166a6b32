#include "screens/NativeWindowState.h"

// The tool window style (WS_EX_TOOLWINDOW, from Qt::Tool) keeps the window off the task bar and
// out of the task switcher.
void keepOffTaskBar(QWidget*) {}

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
