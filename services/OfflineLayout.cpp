/*
 * Builds fixed-name paths inside `folder` for the drop folder and the queue, profile and waiting
 * files; nothing on disk is made or checked.
 */
#include "services/OfflineLayout.h"

#include <QDir>

QString OfflineLayout::dropFolder() const {
    return QDir(folder).filePath(QStringLiteral("drop"));
}

QString OfflineLayout::queueFile() const {
    return QDir(folder).filePath(QStringLiteral("queue.db"));
}

QString OfflineLayout::profileFile() const {
    return QDir(folder).filePath(QStringLiteral("profile"));
}

QString OfflineLayout::waitingFile() const {
    return QDir(folder).filePath(QStringLiteral("waiting"));
}
