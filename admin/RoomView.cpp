/*
 * Builds the room grid at a moment. Computers with an open session are in use. The rest are free,
 * or not seen when their last registration is missing, unreadable or older than kNotSeenDays.
 */
#include "admin/RoomView.h"

#include "admin/UsageReport.h"

#include <QSet>
#include <algorithm>

RoomView RoomView::at(const QDateTime& moment, const QList<ComputerSeen>& computers,
                      const Sessions& sessions) {
    QSet<std::pair<qint32, QString>> inUse;
    for (const Session& session : sessions.openAt(moment))
        inUse.insert({session.unit, session.computer});
    // With kNotSeenDays at 14, a computer last seen 15 days before the moment shows as not seen.
    const QDateTime seenSince = moment.addDays(-kNotSeenDays);
    RoomView view;
    view.asOf = moment;
    QList<ComputerSeen> sorted = computers;
    // Numbers compare as numbers, so computer 2 comes before 10. Grouping by unit here lets the
    // loop below open a new room whenever the unit changes.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a.unit != b.unit ? a.unit < b.unit : naturalLess(a.computer, b.computer);
    });
    for (const ComputerSeen& computer : sorted) {
        if (view.rooms.isEmpty() || view.rooms.last().unit != computer.unit)
            view.rooms.append(Room{computer.unit, {}, {}});
        Seat seat{computer.computer, SeatState::Free};
        const QDateTime lastSeen = wallClock(computer.lastSeen);
        // In use wins over not seen; an unreadable last-seen time gives an invalid value and so
        // counts as not seen.
        if (inUse.contains({computer.unit, computer.computer}))
            seat.state = SeatState::InUse;
        else if (!lastSeen.isValid() || lastSeen < seenSince)
            seat.state = SeatState::NotSeen;
        view.rooms.last().seats.append(seat);
    }
    return view;
}
