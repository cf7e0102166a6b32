/*
 * Builds the standalone-mode paths by joining a fixed name onto the layout's folder; these methods
 * never touch the disk. publishForEveryUser is the one part that writes.
 */
#include "services/offline/OfflineLayout.h"

#include "services/Failure.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>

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

void publishForEveryUser(const QString& path, const QByteArray& bytes) {
    // QSaveFile writes to a temporary file and commit() moves it into place, so a reader sees
    // either the old file or the whole new one. A failed open skips the commit, a failed write
    // makes commit() return false, and either way a Failure names the path.
    QSaveFile file(path);
    bool written = file.open(QIODevice::WriteOnly);
    if (written) {
        file.write(bytes);
        // These rights go on the temporary file before it is moved, so the published file is
        // readable by everyone from the moment it appears.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ReadGroup | QFileDevice::ReadOther);
        written = file.commit();
    }
    if (!written)
        throw Failure(QCoreApplication::translate("OfflineSystemRound", "%1: %2")
                          .arg(QDir::toNativeSeparators(path), file.errorString()));
}
