#pragma once

#include <QObject>

class QWidget;

// Puts a window of the program back the moment it is minimised. The lock screen and its boxes ask
// the window manager for no minimise action, but not every window manager honours that (openbox
// offers it on every box, and minimising a box there minimises the lock screen it belongs to), and
// any program may ask for a window to be iconified. A minimised box would leave the lock screen
// waiting for an answer no one can give, with the desktop free beside it. The keyboard goes back
// to the program's open box, or to the window itself.
class MinimiseGuard : public QObject {
public:
    // Watches `window` for as long as it lives (the guard is its child).
    explicit MinimiseGuard(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restore();

    QWidget* m_window;
};
