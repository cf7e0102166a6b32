#include "screens/MinimiseGuard.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

MinimiseGuard::MinimiseGuard(QWidget* window) : QObject(window), m_window(window) {
    window->installEventFilter(this);
}

bool MinimiseGuard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::WindowStateChange &&
        m_window->isMinimized())
        // After the state change has been delivered everywhere, as a new request of its own.
        QTimer::singleShot(0, this, &MinimiseGuard::restore);
    return false;
}

void MinimiseGuard::restore() {
    if (!m_window->isMinimized() || !m_window->isVisible())
        return;
    // Mapping the window again is how a program takes an iconified window back (ICCCM).
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->raise();
    QWidget* keys = QApplication::activeModalWidget();
    if (!keys && !m_window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus))
        keys = m_window;
    if (keys)
        keys->activateWindow();
}
