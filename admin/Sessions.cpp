#include "admin/Sessions.h"

#include "admin/UsageReport.h"

#include <algorithm>

namespace {

// The number of `count` digits at `from`; -1 where one is no digit.
int digitsAt(QStringView text, qsizetype from, qsizetype count) {
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return -1;
        value = value * 10 + (text[i].unicode() - '0');
    }
    return value;
}

} // namespace

QDateTime wallClock(QStringView storedTime) {
    // "yyyy-MM-dd HH:mm:ss"; a "T" for the blank, no seconds, or a fraction after them are
    // taken too, as the drivers give them. Read by hand: the report reads a time or two a row.
    const qsizetype size = storedTime.size();
    if (size < 16 || storedTime[4] != QLatin1Char('-') || storedTime[7] != QLatin1Char('-') ||
        (storedTime[10] != QLatin1Char(' ') && storedTime[10] != QLatin1Char('T')) ||
        storedTime[13] != QLatin1Char(':'))
        return {};
    const bool seconds = size >= 19 && storedTime[16] == QLatin1Char(':');
    if (size > 16 && !seconds)
        return {};
    const QDate day(digitsAt(storedTime, 0, 4), digitsAt(storedTime, 5, 2),
                    digitsAt(storedTime, 8, 2));
    const int hour = digitsAt(storedTime, 11, 2);
    const int minute = digitsAt(storedTime, 14, 2);
    const int second = seconds ? digitsAt(storedTime, 17, 2) : 0;
    if (!day.isValid() || !QTime::isValid(hour, minute, second))
        return {};
    return QDateTime(day, QTime(hour, minute, second), Qt::UTC);
}

Sessions::Sessions(QList<SessionRow> rows, int maxSessionHours) {
    const qint64 maxSeconds = static_cast<qint64>(maxSessionHours) * 3600;
    m_sessions.reserve(rows.size());
    for (SessionRow& row : rows) {
        Session session;
        session.start = wallClock(row.start);
        if (!session.start.isValid()) {
            ++m_unreadableTimes;
            continue;
        }
        // An end that does not read is as good as none: the rule closes the session.
        session.end = wallClock(row.end);
        session.recordedEnd = session.end.isValid();
        session.unit = row.unit;
        session.computer = std::move(row.computer);
        session.className = std::move(row.className);
        session.name = std::move(row.name);
        m_sessions.append(std::move(session));
    }
    // By computer, then by time, so that each session's successor on its computer is next.
    std::stable_sort(m_sessions.begin(), m_sessions.end(), [](const Session& a, const Session& b) {
        if (a.unit != b.unit)
            return a.unit < b.unit;
        if (a.computer != b.computer)
            return a.computer < b.computer;
        return a.start < b.start;
    });
    for (qsizetype i = 0; i < m_sessions.size(); ++i) {
        Session& session = m_sessions[i];
        const bool hasNext = i + 1 < m_sessions.size() && m_sessions[i + 1].unit == session.unit &&
                             m_sessions[i + 1].computer == session.computer;
        QDateTime end = session.recordedEnd ? session.end : session.start.addSecs(maxSeconds);
        if (hasNext)
            end = std::min(end, m_sessions[i + 1].start);
        session.end = std::max(end, session.start);
    }
    std::stable_sort(m_sessions.begin(), m_sessions.end(),
                     [](const Session& a, const Session& b) { return a.start < b.start; });
}

QList<Session> Sessions::openAt(const QDateTime& moment) const {
    QList<Session> open;
    for (const Session& session : m_sessions) {
        if (session.openAt(moment))
            open.append(session);
    }
    std::stable_sort(open.begin(), open.end(), [](const Session& a, const Session& b) {
        if (a.unit != b.unit)
            return a.unit < b.unit;
        return naturalLess(a.computer, b.computer);
    });
    return open;
}
