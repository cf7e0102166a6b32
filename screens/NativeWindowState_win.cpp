#include "screens/NativeWindowState.h"

// The tool window style (WS_EX_TOOLWINDOW, from Qt::Tool) keeps the window off the task bar and
// out of the task switcher.
void keepOffTaskBar(QWidget*) {}
