#pragma once

#include <QImage>
#include <QRegion>

#include <chrono>

class QWidget;

// A window's own drawing as the screen shows it while the window is up, in device pixels: its
// pixels, and the part of them that reaches the screen (a mask leaves the rest out).
struct WindowDrawing {
    QImage pixels;
    QRegion drawn;
};

// The window's drawing as it is now, rendered by the program itself.
WindowDrawing drawingOf(QWidget* window);

// Whether a picture of the screen where the window lies still shows the window: more than a
// small share of its drawn pixels appear there unchanged. A picture of another size shows
// nothing of it.
bool screenStillShows(const QImage& screenArea, const WindowDrawing& drawing);

// Hides a shown window and returns once the screen no longer shows it, so that a picture of the
// desktop taken next does not contain it. Hiding only asks for it: on X11 the window manager's
// frame keeps the window's last pixels on the screen until it lets the window go, and a window
// beneath may take a moment to repaint what it uncovers. Events flow meanwhile, user input
// excepted. The wait is bounded: after `limit` it gives up with a warning and returns false.
bool hideAndWaitUntilGone(QWidget* window, std::chrono::milliseconds limit);
