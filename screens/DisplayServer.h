#pragma once

// Whether the X server the program shows its windows on is Xwayland: the X server a Wayland
// compositor runs for its X11 programs. The compositor, not an X window manager, then places
// and stacks their windows and decides who gets the keyboard, so no X11 window can lock its
// screen. False on other platforms and on any other X server.
bool runsOnXwayland();
