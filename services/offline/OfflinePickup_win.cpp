#include "services/offline/OfflinePickup.h"

#include "drop/DropText.h"
#include "services/Failure.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

// Qt looks at NTFS owners and rights only while this is non-zero.
extern Q_CORE_EXPORT int qt_ntfs_permission_lookup;

HandedFile readHandedFile(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink() || info.isShortcut() || !info.isFile())
        throw Failure(QCoreApplication::translate("OfflinePickup", "not a plain file"));
    if (info.size() > static_cast<qint64>(kMaxDropTextBytes))
        throw Failure(QCoreApplication::translate("OfflinePickup", "too large"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(file.errorString());
    HandedFile handed;
    handed.bytes = file.read(static_cast<qint64>(kMaxDropTextBytes) + 1);
    if (handed.bytes.size() > static_cast<qsizetype>(kMaxDropTextBytes))
        throw Failure(QCoreApplication::translate("OfflinePickup", "too large"));
    // The owner (a user's account) decides the share; Qt reads it from the file's security
    // descriptor.
    ++qt_ntfs_permission_lookup;
    handed.owner = QFileInfo(path).owner();
    --qt_ntfs_permission_lookup;
    return handed;
}
