#include "app/QueueRetryTimer.h"

#include "screens/TForm1.h"
#include "screens/TForm2.h"
#include "services/Failure.h"
#include "services/OfflineStore.h"
#include "services/RecordDatabase.h"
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
    // The lock screen's own steps deliver when they reach the server; a round must not take
    // their connection away while they wait for it.
    if (m_running || !form2.isVisible() || form1.isVisible() || m_context.database.isOpen())
        return false;
    try {
        if (m_context.offline->waitingCount() == 0)
            return false;
    } catch (const Failure& failure) {
        qWarning().noquote() << "offline queue:" << failure.message();
        return false;
    }
    m_running = true;
    form2.setEnabled(false);
    if (m_context.database.connectQuietly()) {
        DeliverOfflineQueue(m_context);
        m_context.database.CloseConnection();
    } else {
        qInfo().noquote() << "offline queue: the server is still away";
    }
    form2.setEnabled(true);
    m_running = false;
    return true;
}
