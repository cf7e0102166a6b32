#pragma once

class QWidget;

// Keeps a top-level window off the task bar and the pager. Both windows are tool windows, which
// already keeps them off the Windows task bar; on X11 the window also carries the
// _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER states, since not every window manager
// leaves utility windows out. Creates the native window when it does not exist yet.
void keepOffTaskBar(QWidget* window);
