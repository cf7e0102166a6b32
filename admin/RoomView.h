#pragma once

#include "admin/Sessions.h"

#include <QDateTime>
#include <QList>
#include <QString>

// When a computer of a unit registered last (before the moment asked).
struct ComputerSeen {
    qint32 unit = 0;
    QString computer;
    QString lastSeen; // the stored time
};

enum class SeatState { InUse, Free, NotSeen };

struct Seat {
    QString computer;
    SeatState state = SeatState::Free;
};

struct Room {
    qint32 unit = 0;
    QString name;      // the unit's, where it has a row in dw
    QList<Seat> seats; // in number order
};

// Which computers of each unit are in use at a moment: a session open then; a computer with no
// registration in the `notSeenDays` days before it is not seen, any other free.
struct RoomView {
    static constexpr int kNotSeenDays = 14;
    QDateTime asOf;    // wall clock, as the stored times
    QList<Room> rooms; // by unit

    static RoomView at(const QDateTime& moment, const QList<ComputerSeen>& computers,
                       const Sessions& sessions);
};
