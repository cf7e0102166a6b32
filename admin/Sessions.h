#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

// One registration as read for sessions: its stored time and, when the computer recorded one,
// the stored time of its end (empty for none).
struct SessionRow {
    QString start;
    QString end;
    qint32 unit = 0;
    QString computer;
    QString className;
    QString name;
};

// A time on the computers' wall clock, held as UTC so that no summer time change of this
// computer's zone moves, doubles or refuses it: stored times are never converted.
QDateTime wallClock(QStringView storedTime);

// How long a session without a recorded end lasts at most, unless the next registration on its
// computer comes first.
inline constexpr int kDefaultMaxSessionHours = 4;
inline constexpr int kLongestMaxSessionHours = 24;

// One person's time at a computer: [start, end).
struct Session {
    QDateTime start;
    QDateTime end;
    bool recordedEnd = false; // false: closed by the rule (next registration or the maximum)
    qint32 unit = 0;
    QString computer;
    QString className;
    QString name;

    qint64 seconds() const { return start.secsTo(end); }
    bool openAt(const QDateTime& moment) const { return start <= moment && moment < end; }
};

// The sessions of registrations. A session lasts from its registration to its recorded end;
// without one, to the next registration on the same computer (same unit and computer number)
// but at most `maxSessionHours`. A recorded end after the next registration there is cut at it,
// and one before its own start makes the session last nothing. Registrations whose time does not
// read make no session.
class Sessions {
public:
    Sessions(QList<SessionRow> rows, int maxSessionHours);

    // In the order of their starts.
    const QList<Session>& all() const { return m_sessions; }
    int unreadableTimes() const { return m_unreadableTimes; }
    // The sessions open at `moment`, by unit and computer number (numbers as numbers).
    QList<Session> openAt(const QDateTime& moment) const;

private:
    QList<Session> m_sessions;
    int m_unreadableTimes = 0;
};
