#include "services/OfflineStore.h"

#include <QDir>

QString OfflineStore::defaultPath() {
    QString fromEnvironment = qEnvironmentVariable("LABCARD_OFFLINE_STORE");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    // The machine-wide data folder, not a user's profile: every user of the computer shares it.
    QString programData = qEnvironmentVariable("ProgramData");
    if (programData.isEmpty())
        programData = QStringLiteral("C:\\ProgramData");
    return QDir(programData).filePath(QStringLiteral("labcard/queue.db"));
}
