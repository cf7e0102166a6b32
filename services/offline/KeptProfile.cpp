/*
 * Reads and writes one unit's profile row as a small JSON object in a file. Reading checks, in
 * order, that the path is a plain file and no link, that owner and write permissions pass
 * trustworthyOwner, and that it fits the size cap, then parses it and matches bzid; a failed check
 * raises Failure through fail. Writing builds the object with a save time and leaves the file
 * handling to publishForEveryUser.
 */
#include "services/offline/KeptProfile.h"

#include "services/Failure.h"
#include "services/StoredTime.h"
#include "services/offline/OfflineLayout.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

constexpr qint64 kMaxProfileBytes = qint64{64} * 1024;

[[noreturn]] void fail(const QString& path, const QString& reason) {
    throw Failure(QCoreApplication::translate("KeptProfile", "kept unit profile %1: %2")
                      .arg(QDir::toNativeSeparators(path), reason));
}

// Written by the delivery part (root) or by this user; never by another ordinary user.
bool trustworthyOwner(const QFileInfo& info) {
#ifdef Q_OS_UNIX
    const uint uid = ::getuid();
    // On Unix the owner must be root or the calling user and neither group nor others may write:
    // root-owned with mode 0644 passes, 0664 fails.
    if (info.ownerId() != 0 && info.ownerId() != uid)
        return false;
    return !info.permission(QFileDevice::WriteGroup) && !info.permission(QFileDevice::WriteOther);
#else
    Q_UNUSED(info);
    return true; // the folder's ACL lets only the delivery task and administrators write it
#endif
}

QString text(const QJsonObject& object, const char* key) {
    // A missing or non-string field reads as empty.
    return object.value(QLatin1String(key)).toString(QLatin1String(""));
}

} // namespace

std::optional<UnitRow> readKeptProfile(const QString& path, qint32 unitId) {
    const QFileInfo info(path);
    // A dangling link does not exist but is still a link, so it falls through to the rejection
    // below instead of counting as no file.
    if (!info.exists() && !info.isSymLink())
        return std::nullopt;
    if (info.isSymLink() || !info.isFile())
        fail(path, QCoreApplication::translate("KeptProfile", "not a plain file"));
    if (!trustworthyOwner(info))
        fail(path, QCoreApplication::translate("KeptProfile",
                                               "others than the delivery part may write it"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(path, file.errorString());
    // One byte past the cap is read, so a file of exactly 65536 bytes passes and a longer one is
    // caught without reading it all.
    const QByteArray bytes = file.read(kMaxProfileBytes + 1);
    if (bytes.size() > kMaxProfileBytes)
        fail(path, QCoreApplication::translate("KeptProfile", "too large"));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    const QJsonObject object = document.object();
    if (error.error != QJsonParseError::NoError || !document.isObject() ||
        !object.value(QLatin1String("bzid")).isDouble())
        fail(path, QCoreApplication::translate("KeptProfile", "not a kept profile"));
    UnitRow row;
    row.bzid = object.value(QLatin1String("bzid")).toInt();
    // Another unit's row is no failure, only no kept row for this one.
    if (row.bzid != unitId)
        return std::nullopt;
    row.name = text(object, "name");
    row.bjlist = text(object, "bjlist");
    row.zdy = text(object, "zdy");
    return row;
}

void writeKeptProfile(const QString& path, const UnitRow& row) {
    QJsonObject object;
    object.insert(QLatin1String("bzid"), static_cast<int>(row.bzid));
    object.insert(QLatin1String("name"), row.name);
    object.insert(QLatin1String("bjlist"), row.bjlist);
    object.insert(QLatin1String("zdy"), row.zdy);
    object.insert(QLatin1String("saved"), QDateTime::currentDateTime().toString(kStoredTimeFormat));
    publishForEveryUser(path, QJsonDocument(object).toJson(QJsonDocument::Compact));
}
