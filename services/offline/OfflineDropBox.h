#pragma once

#include "services/database/RecordDatabase.h"
#include "services/offline/OfflineLayout.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

// The user's side of standalone mode: hands a registration that could not reach the server to
// the system's delivery part, reads the unit profile that part keeps, and tells how many
// registrations wait. The user's labcard never opens the system queue: on Linux a small
// set-group-id helper writes each registration as a file of its own into a folder users cannot
// read; on Windows the folder's ACL lets users add files there and nothing more. Every step
// ends within kStepMilliseconds with events flowing (the helper is another process). Failures
// raise Failure.
class OfflineDropBox {
public:
    explicit OfflineDropBox(OfflineLayout layout) : m_layout(std::move(layout)) {}

    static constexpr int kStepMilliseconds = 5000;

    const OfflineLayout& layout() const { return m_layout; }

    // Hands the registration over; once this returns it is on the disk.
    void hand(const QString& id, const RegistrationRecord& record, const QDateTime& clientTime);
    // Handed over and not yet picked up, plus what waits in the system queue.
    int waitingCount();
    // The server answered: asks the delivery part to run now rather than at its next round.
    void askForDelivery();
    // The unit's profile as the delivery part last kept it, when it is for `unitId`.
    std::optional<UnitRow> keptProfile(qint32 unitId) const;

    // The text one handed-over registration is written as.
    static QByteArray dropText(const QString& id, const RegistrationRecord& record,
                               const QDateTime& clientTime);

private:
    // Platform parts: through the helper on Linux, straight into the folder on Windows.
    void handText(const QByteArray& text);
    int handedCount();
    void kick();
    int systemQueueCount() const;

    OfflineLayout m_layout;
};
