#pragma once

#include <QObject>
#include <QString>

class QFrame;
class QLabel;
class QWidget;
class FlatButton;

// The lock screen's notices around its panels: the retry panel after a failed start-up, the busy
// line while the program waits for the database, and the line saying that the server is away
// (offline queue). Their widgets are children of the window; this places, fills and shows them.
class LockScreenNotices final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LockScreenNotices)
public:
    // `registrationPanel` and `enrolmentPanel` are the window's two panels the notices keep
    // clear of.
    LockScreenNotices(QWidget* window, QWidget* registrationPanel, QWidget* enrolmentPanel);
    ~LockScreenNotices() override;

    // Shown when a failure cut the start-up sequence short, with a button to try again.
    QFrame* RetryPanel = nullptr;
    QLabel* RetryLabel = nullptr;
    FlatButton* RetryButton = nullptr;
    void showStartUpFailure(const QString& text);
    void hideStartUpFailure();
    // The window changed its size.
    void placeRetryPanel();

    // While the program waits for the database: a busy cursor and the line "正在连接服务器…"
    // under the panel.
    QLabel* BusyLabel = nullptr;
    void setWaiting(bool waiting);
    bool isWaiting() const { return m_waiting; }

    // The line above the registration panel saying that the server is away and the registration
    // will be kept on the computer. Made on first use, so a program without the offline queue
    // has none; follows the panel when it moves, and shows only while the panel is up.
    void showServerAway(bool away);
    bool isServerAwayShown() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildRetryPanel();
    void buildBusyLabel();
    void placeBusyLabel();
    void placeServerAway();
    // The panel that is up, if any: the notices keep clear of it.
    const QWidget* shownPanel() const;

    QWidget* m_window;
    QWidget* m_registrationPanel;
    QWidget* m_enrolmentPanel;
    QLabel* m_serverAway = nullptr;
    bool m_away = false;
    bool m_waiting = false;
};
