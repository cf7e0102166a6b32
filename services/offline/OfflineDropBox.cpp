/*
 * Holds the platform-neutral half of the drop box: it encodes a registration into drop text and
 * passes it to the platform's handText, adds the platform's handed-over count to the count the
 * delivery part publishes, and reads the kept profile from the layout's profile file.
 */
#include "services/offline/OfflineDropBox.h"

#include "drop/DropText.h"
#include "services/Failure.h"
#include "services/StoredTime.h"
#include "services/offline/KeptProfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>
#include <stdexcept>

namespace {

// toStdString converts to UTF-8.
std::string utf8(const QString& text) {
    return text.toStdString();
}

} // namespace

QByteArray OfflineDropBox::dropText(const QString& id, const RegistrationRecord& record,
                                    const QDateTime& clientTime) {
    DropRegistration drop;
    drop.id = utf8(id);
    // The client time, not the time of handing over, is written in the stored format.
    drop.time = utf8(clientTime.toString(kStoredTimeFormat));
    drop.dwid = record.dwid;
    drop.ip = utf8(record.ip);
    drop.mac = utf8(record.mac);
    drop.className = utf8(record.class_);
    drop.jsjbh = utf8(record.jsjbh);
    drop.name = utf8(record.name);
    drop.zdy1 = utf8(record.zdy1);
    drop.zdy2 = utf8(record.zdy2);
    // Turned into Failure so callers catch one type.
    try {
        return QByteArray::fromStdString(encodeDropText(drop));
    } catch (const std::invalid_argument& bad) {
        throw Failure(
            QCoreApplication::translate("OfflineDropBox", "the registration cannot be kept: %1")
                .arg(QString::fromStdString(bad.what())));
    }
}

void OfflineDropBox::hand(const QString& id, const RegistrationRecord& record,
                          const QDateTime& clientTime) {
    handText(dropText(id, record, clientTime));
}

int OfflineDropBox::waitingCount() {
    // Either part may throw; no partial sum is returned.
    return handedCount() + systemQueueCount();
}

void OfflineDropBox::askForDelivery() {
    try {
        kick();
    } catch (const Failure& failure) {
        // The delivery part still runs at its own times.
        qWarning().noquote() << "offline queue: delivery not asked for:" << failure.message();
    }
}

std::optional<UnitRow> OfflineDropBox::keptProfile(qint32 unitId) const {
    return readKeptProfile(m_layout.profileFile(), unitId);
}

int OfflineDropBox::systemQueueCount() const {
    // Published by the delivery part; before its first round there is none.
    const QString path = m_layout.waitingFile();
    QFile file(path);
    if (!file.exists())
        return 0;
    // A link is refused rather than followed.
    if (QFileInfo(path).isSymLink() || !file.open(QIODevice::ReadOnly))
        throw Failure(QCoreApplication::translate("OfflineDropBox", "%1 cannot be read")
                          .arg(QDir::toNativeSeparators(path)));
    bool ok = false;
    // At most 32 bytes are read and trimmed: "12\n" gives 12; text that is no number, or a
    // negative one, is refused.
    const int count = file.read(32).trimmed().toInt(&ok);
    if (!ok || count < 0)
        throw Failure(QCoreApplication::translate("OfflineDropBox", "%1 does not hold a count")
                          .arg(QDir::toNativeSeparators(path)));
    return count;
}
