#pragma once

#include "services/offline/OfflineDelivery.h"
#include "services/offline/OfflinePickup.h"

#include <QtGlobal>
#include <optional>

class OfflineStore;
class RecordDatabase;
struct OfflineLayout;

struct SystemRound {
    PickupRound pickup;
    DeliveryRound delivery;
    bool serverReached = false;
    bool profileKept = false;
    int waiting = 0; // rows left waiting in the system queue
};

// One round of the system's delivery part (labcard-admin queue deliver, run as root by the
// system at start, on a timer and when a user's labcard asks): picks up what users handed over,
// delivers the queue when the server answers, keeps the profile of the computer's unit (when it
// has one) for start-ups that cannot reach the server, and publishes how many rows wait. A
// server that is away is no failure; a store that cannot be used raises Failure.
SystemRound runSystemRound(const OfflineLayout& layout, OfflineStore& store,
                           RecordDatabase& database, std::optional<qint32> unitId);

// Publishes the count users' labcards show (a new file moved into place, readable by all).
void writeWaitingCount(const QString& path, int waiting);
