/*
 * Writes each error or warning text, unquoted, to Qt's warning output first and then to the
 * platform's system log.
 */
#include "services/SystemLog.h"

#include <QtDebug>

namespace SystemLog {

void error(const QString& text) {
    qWarning().noquote() << text;
    writeToSystemLog(Severity::Error, text);
}

void warning(const QString& text) {
    qWarning().noquote() << text;
    writeToSystemLog(Severity::Warning, text);
}

} // namespace SystemLog
