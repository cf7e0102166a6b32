/*
 * Gives the store's file: the environment variable when non-empty, else a fixed system path.
 */
#include "services/OfflineStore.h"

QString OfflineStore::defaultPath() {
    QString fromEnvironment = qEnvironmentVariable("LABCARD_OFFLINE_STORE");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStringLiteral("/var/lib/labcard/offline/queue.db");
}
