/*
 * Sums the sessions' time within a report's days. The constructor clips each session to the period
 * and to countedUntil, then adds the clipped span to the totals per computer, class, day and hour
 * of the week. It finds the most sessions open at once from the same spans. Sessions that started
 * on the days are also counted whole for the average. The accessors only read these sums.
 */
#include "admin/SessionHours.h"

#include "admin/UsageReport.h"

#include <algorithm>

SessionHours::SessionHours(const Sessions& sessions, QDate firstDay, QDate lastDay,
                           const QDateTime& countedUntil)
    : m_firstDay(firstDay), m_lastDay(lastDay) {
    const QDateTime periodStart(firstDay, QTime(0, 0), Qt::UTC);
    const QDateTime afterLastDay(lastDay.addDays(1), QTime(0, 0), Qt::UTC);
    // An invalid countedUntil means counting runs to the end of the last day.
    const QDateTime periodEnd =
        countedUntil.isValid() ? std::min(afterLastDay, countedUntil) : afterLastDay;
    QList<std::pair<QDateTime, QDateTime>> spans;
    for (const Session& session : sessions.all()) {
        // Chosen by start alone, so a session running past the last day still adds its whole
        // length to the average.
        if (session.start >= periodStart && session.start < afterLastDay) {
            ++m_sessionCount;
            m_withoutRecordedEnd += session.recordedEnd ? 0 : 1;
            m_startedSeconds += session.seconds();
        }
        // Sessions wholly outside the period, and those of zero length, give from >= to and are
        // skipped.
        const QDateTime from = std::max(session.start, periodStart);
        const QDateTime to = std::min(session.end, periodEnd);
        if (from < to) {
            addSpan(session, from, to);
            spans.append({from, to});
        }
    }
    findPeak(spans);
}

// Cut at each hour boundary, which is also each midnight.
void SessionHours::addSpan(const Session& session, const QDateTime& from, const QDateTime& to) {
    const qint64 seconds = from.secsTo(to);
    m_totalSeconds += seconds;
    m_perComputer[session.computer] += seconds;
    m_perClass[session.className] += seconds;
    // A span from 9:40 to 11:10 adds 20 minutes to hour 9, 60 to hour 10 and 10 to hour 11.
    // dayOfWeek runs 1 to 7, hence the -1.
    for (QDateTime at = from; at < to;) {
        const QDateTime hourEnd =
            QDateTime(at.date(), QTime(at.time().hour(), 0), Qt::UTC).addSecs(3600);
        const QDateTime stop = std::min(hourEnd, to);
        const qint64 part = at.secsTo(stop);
        m_perDay[at.date()] += part;
        m_perHourOfWeek[at.date().dayOfWeek() - 1][at.time().hour()] += part;
        at = stop;
    }
}

void SessionHours::findPeak(const QList<std::pair<QDateTime, QDateTime>>& spans) {
    // +1 at each start, -1 at each end; at the same moment the ends first, so that one person
    // leaving as the next sits down is one session open, not two.
    QList<std::pair<QDateTime, int>> changes;
    changes.reserve(spans.size() * 2);
    for (const auto& [from, to] : spans) {
        changes.append({from, 1});
        changes.append({to, -1});
    }
    // Pairs sort by time, then by change, so -1 comes before +1 at the same moment.
    std::sort(changes.begin(), changes.end());
    int open = 0;
    for (const auto& [at, change] : changes) {
        open += change;
        // A strict comparison keeps the first moment the peak was reached.
        if (open > m_peak) {
            m_peak = open;
            m_peakAt = at;
        }
    }
}

qint64 SessionHours::averageSeconds() const {
    // Integer division, so the average is truncated to whole seconds.
    return m_sessionCount > 0 ? m_startedSeconds / m_sessionCount : 0;
}

QList<std::pair<QDate, qint64>> SessionHours::perDay() const {
    QList<std::pair<QDate, qint64>> days;
    if (!m_firstDay.isValid() || !m_lastDay.isValid())
        return days;
    for (QDate day = m_firstDay; day <= m_lastDay; day = day.addDays(1))
        days.append({day, m_perDay.value(day)});
    return days;
}

qint64 SessionHours::busiestHourOfWeek() const {
    qint64 most = 0;
    for (const auto& day : m_perHourOfWeek)
        most = std::max(most, *std::max_element(day.begin(), day.end()));
    return most;
}

QList<std::pair<QString, qint64>> SessionHours::perComputer() const {
    QList<std::pair<QString, qint64>> computers;
    for (auto it = m_perComputer.cbegin(); it != m_perComputer.cend(); ++it)
        computers.append({it.key(), it.value()});
    std::stable_sort(computers.begin(), computers.end(),
                     [](const auto& a, const auto& b) { return naturalLess(a.first, b.first); });
    return computers;
}

QList<std::pair<QString, qint64>> SessionHours::perClass() const {
    QList<std::pair<QString, qint64>> classes;
    for (auto it = m_perClass.cbegin(); it != m_perClass.cend(); ++it)
        classes.append({it.key(), it.value()});
    std::stable_sort(classes.begin(), classes.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    return classes;
}
