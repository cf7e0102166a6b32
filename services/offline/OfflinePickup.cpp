/*
 * Moves the files in the drop folder into the system queue. Empty kick- files are removed, .tmp
 * files are left alone until they go stale, and .reg files are read through readHandedFile, parsed
 * as drop text and appended under their owner. Anything else is logged and removed. PickupRound
 * counts the files queued, the files that could not be read or parsed, and the files left over a
 * full share.
 */
#include "services/offline/OfflinePickup.h"

#include "drop/DropText.h"
#include "services/Failure.h"
#include "services/database/SqlSession.h"
#include "services/offline/OfflineStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

namespace {

// Drop text is UTF-8, and fromStdString decodes it as UTF-8.
QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// Puts the file's name and the reason in the log before removing the file, so the administrator
// can see what vanished from the folder.
void discard(const QFileInfo& file, const QString& why) {
    qWarning().noquote() << "offline queue: removing" << file.fileName()
                         << "from the drop folder:" << why;
    QFile::remove(file.filePath());
}

} // namespace

PickupRound pickUpHandedRegistrations(const QString& dropFolder, OfflineStore& store) {
    PickupRound round;
    const QDir folder(dropFolder);
    if (!folder.exists())
        return round;
    // Dirs, System and Hidden are listed too, so nothing in the folder escapes the checks below.
    // Time with Reversed sorts by modification time, oldest first.
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::System | QDir::Hidden |
                                                         QDir::Dirs | QDir::NoDotAndDotDot,
                                                     QDir::Time | QDir::Reversed);
    // kStaleMinutes 10 gives 600 seconds, so a .tmp file last changed more than ten minutes ago
    // counts as abandoned.
    const QDateTime staleBefore = QDateTime::currentDateTime().addSecs(-60LL * kStaleMinutes);
    // The count is read once and then raised for each row added, instead of being queried for
    // every file.
    int queued = store.waitingCount();
    for (const QFileInfo& file : files) {
        const QString name = file.fileName();
        // A kick- file that has content, or that is a link, does not match here; it is not a .tmp
        // or .reg file, so it is discarded below.
        if (name.startsWith(QLatin1String("kick-")) && file.size() == 0 && !file.isSymLink()) {
            QFile::remove(file.filePath()); // a request for this round, answered by it
            continue;
        }
        // An abandoned .tmp file is discarded without counting as malformed.
        if (name.endsWith(QLatin1String(".tmp")) && file.isFile() && !file.isSymLink()) {
            // Being written now, or left by a writer that was killed: its user was never told
            // that it was kept.
            if (file.lastModified() < staleBefore)
                discard(file, QStringLiteral("left half-written"));
            continue;
        }
        // Every remaining name without the .reg ending, directories included, goes to discard.
        if (!name.endsWith(QLatin1String(".reg"))) {
            discard(file, QStringLiteral("not a handed-over registration"));
            continue;
        }
        HandedFile handed;
        try {
            handed = readHandedFile(file.filePath());
        } catch (const Failure& failure) {
            // A link, a non-plain file, an oversized file or a read error all end here, each
            // logged with its own message.
            ++round.malformed;
            discard(file, failure.message());
            continue;
        }
        std::string why;
        const std::optional<DropRegistration> drop = parseDropText(
            std::string_view(handed.bytes.constData(), static_cast<size_t>(handed.bytes.size())),
            &why);
        // The time is only parsed when the text itself parsed. An invalid QDateTime marks a time
        // text that kStoredTimeFormat does not turn into a real date-time.
        const QDateTime time =
            drop ? QDateTime::fromString(text(drop->time), kStoredTimeFormat) : QDateTime();
        if (!drop || !time.isValid()) {
            ++round.malformed;
            // A text that failed to parse is logged with the parser's own reason. A text that
            // parsed but has a bad time is logged as "no such time".
            discard(file, drop ? QStringLiteral("no such time") : text(why));
            continue;
        }
        // Each append commits, so the per-owner count already includes the rows added earlier in
        // this loop. A user with 50 waiting rows keeps their 51st file in the folder.
        if (queued >= kQueueLimit || store.waitingCountOf(handed.owner) >= kShare) {
            ++round.leftForShare;
            continue;
        }
        RegistrationRecord record;
        record.dwid = drop->dwid;
        record.ip = text(drop->ip);
        record.mac = text(drop->mac);
        record.class_ = text(drop->className);
        record.jsjbh = text(drop->jsjbh);
        record.name = text(drop->name);
        record.zdy1 = text(drop->zdy1);
        record.zdy2 = text(drop->zdy2);
        // The row is queued before the file goes, so a kill between the two steps never loses a
        // registration. A repeated pickup hits the unique id and changes nothing.
        store.append(text(drop->id), record, time, handed.owner);
        QFile::remove(file.filePath());
        ++round.pickedUp;
        ++queued;
    }
    return round;
}
