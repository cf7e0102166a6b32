#pragma once

#include <QObject>
#include <QTimer>

struct WorkflowContext;

// While the status bar is up and registrations wait, asks the system's delivery part every few
// minutes to send them, and keeps the bar's mark up to date. A round runs only between the
// user's actions: never while the lock screen is up, and the bar takes no clicks during it.
class QueueRetryTimer : public QObject {
public:
    static constexpr int kIntervalMinutes = 5;

    explicit QueueRetryTimer(WorkflowContext& context);

    // One round now (what the timer does); false when it was not the time for one or nothing
    // waited.
    bool retryNow();

private:
    WorkflowContext& m_context;
    QTimer m_timer;
    bool m_running = false;
};
