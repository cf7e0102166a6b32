/*
 * Walks the offline store's waiting rows and inserts each into the server, sorting the outcome per
 * row: removed when written, set aside when refused, left queued with a noted attempt when the
 * connection or statement gives out, which also stops the round.
 */
#include "services/offline/OfflineDelivery.h"

#include "services/Failure.h"
#include "services/database/RecordDatabase.h"
#include "services/offline/OfflineStore.h"

#include <QtDebug>

DeliveryRound deliverQueuedRegistrations(RecordDatabase& database, OfflineStore& store) {
    DeliveryRound round;
    try {
        for (const QueuedRegistration& row : store.waiting()) {
            // A time-out closes the connection; what is left waits for the next round.
            if (!database.isOpen()) {
                round.stopped = true;
                break;
            }
            try {
                database.InsertRegistration(row.record, row.id, row.clientTime);
            } catch (const ConnectionLost& lost) {
                qWarning().noquote()
                    << "queued registration" << row.id << "not delivered:" << lost.message();
                store.noteAttempt(row.id, lost.message());
                round.stopped = true;
                break;
            } catch (const StatementTimedOut& late) {
                // The server is there but cancelled the row for its time-out: nothing was
                // written, and the rest would fare no better now.
                qWarning().noquote()
                    << "queued registration" << row.id << "not delivered:" << late.message();
                store.noteAttempt(row.id, late.message());
                round.stopped = true;
                break;
            } catch (const DatabaseError& refused) {
                qWarning().noquote() << "queued registration" << row.id
                                     << "refused by the server:" << refused.message();
                // continue skips the removal below and the delivered count.
                store.setAside(row.id, refused.message());
                ++round.refused;
                continue;
            }
            store.remove(row.id);
            ++round.delivered;
        }
    } catch (const Failure& failure) {
        qWarning().noquote() << "offline queue:" << failure.message();
        round.stopped = true;
    }
    return round;
}
