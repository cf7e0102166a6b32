#include "screens/WindowDeparture.h"

#include "screens/NativeWindowState.h"
#include "screens/backdrop/Backdrop.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QTransform>
#include <QWidget>

#include <cstdlib>

namespace {

// Channels this close count as the same: a display with fewer bits per channel than the drawing
// shows its pixels rounded.
constexpr int kChannelTolerance = 8;
// More than one drawn pixel in this many shown unchanged: the window is still there. A desktop
// may share a few colours with the window, never most of its pixels at their places.
constexpr qsizetype kShownShare = 20;

bool samePixel(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= kChannelTolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= kChannelTolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= kChannelTolerance;
}

// The screen's pixels at a place given in the desktop's coordinates.
QImage screenAt(QScreen* screen, const QRect& place, qreal ratio) {
    const QImage whole = grabScreen(screen);
    if (whole.isNull())
        return {};
    const QRectF area(QPointF(place.topLeft() - screen->geometry().topLeft()) * ratio,
                      QSizeF(place.size()) * ratio);
    return whole.copy(area.toRect());
}

// Qt's offscreen and minimal platforms have no screen beyond the program's own windows (the
// offscreen one paints them over pixels it leaves unset): there a hidden window is gone at once.
bool screenCanBeRead() {
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

} // namespace

WindowDrawing drawingOf(QWidget* window) {
    WindowDrawing drawing;
    drawing.pixels = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = drawing.pixels.devicePixelRatio();
    const QRegion drawn = window->mask().isEmpty() ? QRegion(window->rect()) : window->mask();
    drawing.drawn = QTransform::fromScale(ratio, ratio).map(drawn);
    return drawing;
}

bool screenStillShows(const QImage& screenArea, const WindowDrawing& drawing) {
    if (screenArea.isNull() || screenArea.size() != drawing.pixels.size())
        return false;
    const QImage shown = screenArea.convertToFormat(QImage::Format_RGB32);
    const QRect bounds = shown.rect();
    qsizetype drawn = 0;
    qsizetype unchanged = 0;
    for (const QRect& rect : drawing.drawn) {
        const QRect part = rect & bounds;
        for (int y = part.top(); y <= part.bottom(); ++y) {
            const auto* screenLine = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
            const auto* drawnLine = reinterpret_cast<const QRgb*>(drawing.pixels.constScanLine(y));
            for (int x = part.left(); x <= part.right(); ++x)
                unchanged += samePixel(screenLine[x], drawnLine[x]);
        }
        drawn += qsizetype(part.width()) * part.height();
    }
    return unchanged * kShownShare > drawn;
}

bool hideAndWaitUntilGone(QWidget* window, std::chrono::milliseconds limit) {
    if (window->isHidden())
        return true;
    QScreen* screen = window->screen();
    const WindowDrawing drawing = drawingOf(window);
    const QRect place = window->geometry();
    const qreal ratio = drawing.pixels.devicePixelRatio();
    window->hide();

    // The window manager's word first: it costs a round trip, a look at the screen a whole
    // screen's pixels.
    const bool lookAtScreen = screenCanBeRead();
    const auto gone = [&] {
        return !windowManagerStillShows(window) &&
               !(lookAtScreen && screenStillShows(screenAt(screen, place, ratio), drawing));
    };
    if (gone())
        return true;
    const QDeadlineTimer deadline(limit);
    bool left = false;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        left = gone();
        if (left || deadline.hasExpired())
            loop.quit();
    });
    poll.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!left)
        qWarning("The window '%s' was still on the screen %lld ms after it was hidden",
                 qPrintable(window->objectName()), static_cast<long long>(limit.count()));
    return left;
}
