/*
 * Every five minutes, while the status bar is shown and the lock screen is hidden, counts the
 * queue's waiting registrations and updates the bar's mark. When any wait, it asks the delivery
 * part to send them with the bar disabled. m_running stops a round from starting inside another.
 */
#include "app/QueueRetryTimer.h"

#include "screens/TForm1.h"
#include "screens/TForm2.h"
#include "services/Failure.h"
#include "services/offline/OfflineDropBox.h"
#include "workflow/OfflineRegistration.h"
#include "workflow/WorkflowContext.h"

#include <QtDebug>

QueueRetryTimer::QueueRetryTimer(WorkflowContext& context) : m_context(context) {
    m_timer.setInterval(std::chrono::minutes(kIntervalMinutes));
    connect(&m_timer, &QTimer::timeout, this, [this] { retryNow(); });
    m_timer.start();
}

bool QueueRetryTimer::retryNow() {
    TForm1& form1 = m_context.form1;
    TForm2& form2 = m_context.form2;
    if (m_running || !form2.isVisible() || form1.isVisible())
        return false;
    int waiting = 0;
    try {
        waiting = m_context.offline->waitingCount();
    } catch (const Failure& failure) {
        qWarning().noquote() << "offline queue:" << failure.message();
        return false;
    }
    form2.showWaitingMark(waiting);
    if (waiting == 0)
        return false;
    m_running = true;
    form2.setEnabled(false);
    m_context.offline->askForDelivery();
    form2.setEnabled(true);
    m_running = false;
    return true;
}
