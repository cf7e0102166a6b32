#pragma once

class OfflineStore;
class RecordDatabase;

struct DeliveryRound {
    int delivered = 0;
    int refused = 0;      // set aside in this round
    bool stopped = false; // the connection was lost (or the store failed); the rest waits
};

// Sends the queued registrations to the server on the open connection, oldest first, each in a
// statement of its own under its registration id and with its client time. A delivered row leaves
// the queue; a row the server refuses is set aside with the reason; a lost connection ends the
// round quietly and leaves the rest queued. Another process delivering the same rows at the same
// time cannot double them: the server's unique key on the id lets only one through, and the other
// counts it as written. Never throws; what goes wrong is logged.
DeliveryRound deliverQueuedRegistrations(RecordDatabase& database, OfflineStore& store);
