#include "services/offline/OfflineDropBox.h"

#include "services/Failure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <windows.h>

namespace {

// The event the delivery task waits for (packaging/windows).
constexpr DWORD kDeliveryAskedEvent = 100;

[[noreturn]] void dropFailed(const QString& path, const QString& reason) {
    throw Failure(QCoreApplication::translate("OfflineDropBox", "the offline queue: %1: %2")
                      .arg(QDir::toNativeSeparators(path), reason));
}

QString randomName() {
    const quint64 value = QRandomGenerator::system()->generate64();
    return QStringLiteral("%1").arg(value, 16, 16, QLatin1Char('0'));
}

// The folder's ACL lets users add files and list names, never read or remove another user's
// file; a file a user adds is theirs, so it counts against their disk quota.
void writeNew(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        dropFailed(path, file.errorString());
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.remove();
        dropFailed(path, reason);
    }
    file.close();
}

} // namespace

void OfflineDropBox::handText(const QByteArray& text) {
    // Written under a name the delivery part passes over, then renamed: it never picks up half
    // a registration.
    const QDir drop(m_layout.dropFolder());
    const QString name = randomName();
    const QString partial = drop.filePath(name + QStringLiteral(".tmp"));
    writeNew(partial, text);
    if (!QFile::rename(partial, drop.filePath(name + QStringLiteral(".reg")))) {
        QFile::remove(partial);
        dropFailed(partial, QCoreApplication::translate("OfflineDropBox", "cannot be renamed"));
    }
}

int OfflineDropBox::handedCount() {
    const QDir drop(m_layout.dropFolder());
    if (!drop.exists())
        return 0;
    return static_cast<int>(
        drop.entryList({QStringLiteral("*.reg")}, QDir::Files | QDir::System).size());
}

void OfflineDropBox::kick() {
    // Every user may write to the Application event log; the delivery task has a trigger on
    // this event besides its timer. A user who sends it at will only makes the task run sooner.
    HANDLE source = RegisterEventSourceW(nullptr, L"labcard");
    if (!source)
        throw Failure(
            QCoreApplication::translate("OfflineDropBox", "the event log cannot be written"));
    LPCWSTR strings[] = {L"delivery of the offline queue asked for"};
    const bool written = ReportEventW(source, EVENTLOG_INFORMATION_TYPE, 0, kDeliveryAskedEvent,
                                      nullptr, 1, 0, strings, nullptr);
    DeregisterEventSource(source);
    if (!written)
        throw Failure(
            QCoreApplication::translate("OfflineDropBox", "the event log cannot be written"));
}
