#pragma once

#include <QByteArray>
#include <QString>

class OfflineStore;

struct PickupRound {
    int pickedUp = 0;
    int malformed = 0;    // files that were no registration: logged and removed
    int leftForShare = 0; // left in the folder: their owner's share of the queue is full
};

// The delivery part's first step: moves each registration users handed over (one file each in
// the drop folder) into the system queue, oldest first, then removes the file. A process killed
// between the two finds the row queued already and only removes the file. Files are believed
// only as far as the format is kept; anything else in the folder is logged and removed, except
// a half-written file younger than kStaleMinutes. Each user has at most kShare rows waiting and
// the queue at most kQueueLimit: beyond that, files wait in the folder, where the drop helper
// counts them against the user. Failures of the store raise Failure.
PickupRound pickUpHandedRegistrations(const QString& dropFolder, OfflineStore& store);

constexpr int kShare = 50;
constexpr int kQueueLimit = 5000;
constexpr int kStaleMinutes = 10;

// One file of the drop folder, read without following a link and only if it is a plain file
// of at most the drop format's size; `owner` is who made it (the user id on Linux).
struct HandedFile {
    QByteArray bytes;
    QString owner;
};
HandedFile readHandedFile(const QString& path); // throws Failure
