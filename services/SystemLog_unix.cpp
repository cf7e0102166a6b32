#include "services/SystemLog.h"

#include <syslog.h>

void SystemLog::writeToSystemLog(Severity severity, const QString& text) {
    // Opened on the first message; the identity is the program's name whatever the binary is
    // called, so that "journalctl -t labcard" finds every one.
    static const bool opened = [] {
        openlog("labcard", LOG_PID, LOG_USER);
        return true;
    }();
    Q_UNUSED(opened);
    const QByteArray utf8 = text.toUtf8();
    syslog(severity == Severity::Error ? LOG_ERR : LOG_WARNING, "%s", utf8.constData());
}
