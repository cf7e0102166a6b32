#include "services/database/EmbeddedDatabase.h"

#include <QFile>
#include <QFileInfo>

bool userMayWriteFile(const QString& path) {
    // Opening is the only answer that holds for ACLs, read-only mounts and immutable files alike.
    QFile file(path);
    return file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly);
}

bool registersThroughSystemPart(const ConnectionSettings& connection, const OfflineLayout& layout) {
    if (connection.kind != DatabaseKind::Sqlite || !QFileInfo::exists(connection.sqlitePath))
        return false;
    return !userMayWriteFile(connection.sqlitePath) && layout.handOverInstalled();
}
