/*
 * Runs one round of the delivery part in a fixed order: pickup, then delivery and profile keeping
 * while the server answers, then publishing the count. Pickup does not depend on the server, so
 * handed-over files reach the queue even while it is away. The waiting count is always published
 * from the store at the end of the round.
 */
#include "services/offline/OfflineSystemRound.h"

#include "services/Failure.h"
#include "services/database/RecordDatabase.h"
#include "services/offline/KeptProfile.h"
#include "services/offline/OfflineLayout.h"
#include "services/offline/OfflineStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QtDebug>

void writeWaitingCount(const QString& path, int waiting) {
    // The count is written as decimal text with a newline; 3 waiting rows give "3\n".
    publishForEveryUser(path, QByteArray::number(waiting) + '\n');
}

SystemRound runSystemRound(const OfflineLayout& layout, OfflineStore& store,
                           RecordDatabase& database, std::optional<qint32> unitId) {
    SystemRound round;
    round.pickup = pickUpHandedRegistrations(layout.dropFolder(), store);
    // When the server cannot be reached, delivery and the profile are skipped, and the kept
    // profile stays as it was.
    if (database.connectQuietly()) {
        round.serverReached = true;
        round.delivery = deliverQueuedRegistrations(database, store);
        // The profile is fetched only when a unit id was given and the connection is still open
        // after delivery.
        if (unitId && database.isOpen()) {
            try {
                const UnitLookup lookup = database.FindUnit(*unitId);
                if (lookup.firstRow) {
                    writeKeptProfile(layout.profileFile(), *lookup.firstRow);
                    round.profileKept = true;
                }
            } catch (const Failure& failure) {
                // A failed profile lookup is only logged; the round goes on and profileKept stays
                // false.
                qWarning().noquote() << "unit profile not kept:" << failure.message();
            }
        }
        database.CloseConnection();
    }
    // The count is taken after delivery, so rows delivered in this round no longer count as
    // waiting.
    round.waiting = store.waitingCount();
    try {
        writeWaitingCount(layout.waitingFile(), round.waiting);
    } catch (const Failure& failure) {
        // A labcard reading the count just then (Windows keeps an open file in place): the
        // marks show the old count until the next round.
        qWarning().noquote() << "waiting count not published:" << failure.message();
    }
    return round;
}
