#pragma once

#include "admin/Sessions.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <array>
#include <utility>

// The time the sessions were in use on the days of a report, in seconds. Only the part of a
// session on those days and before `countedUntil` counts: a session over midnight or over the
// hour counts in both, each with its own part. Sessions started on those days make the count of
// sessions, those without a recorded end and the average length (their whole length).
class SessionHours {
public:
    static constexpr int kDaysPerWeek = 7;
    static constexpr int kHoursPerDay = 24;
    using HourOfWeekGrid = std::array<std::array<qint64, kHoursPerDay>, kDaysPerWeek>;

    SessionHours() = default;
    SessionHours(const Sessions& sessions, QDate firstDay, QDate lastDay,
                 const QDateTime& countedUntil);

    qint64 totalSeconds() const { return m_totalSeconds; }
    int sessionCount() const { return m_sessionCount; }
    int withoutRecordedEnd() const { return m_withoutRecordedEnd; }
    // Of the sessions started on the days; 0 for none.
    qint64 averageSeconds() const;
    // The most sessions open at once, and the first moment there were that many (invalid for
    // none).
    int peak() const { return m_peak; }
    const QDateTime& peakAt() const { return m_peakAt; }
    // Every day from the first to the last.
    QList<std::pair<QDate, qint64>> perDay() const;
    // [0] is Monday, [6] Sunday; hours 0 to 23.
    const HourOfWeekGrid& perHourOfWeek() const { return m_perHourOfWeek; }
    qint64 busiestHourOfWeek() const;
    // Computers and classes with time on the days: computers in number order, classes the most
    // used first.
    QList<std::pair<QString, qint64>> perComputer() const;
    QList<std::pair<QString, qint64>> perClass() const;

private:
    void addSpan(const Session& session, const QDateTime& from, const QDateTime& to);
    void findPeak(const QList<std::pair<QDateTime, QDateTime>>& spans);

    QDate m_firstDay;
    QDate m_lastDay;
    qint64 m_totalSeconds = 0;
    int m_sessionCount = 0;
    int m_withoutRecordedEnd = 0;
    qint64 m_startedSeconds = 0;
    int m_peak = 0;
    QDateTime m_peakAt;
    QMap<QDate, qint64> m_perDay;
    HourOfWeekGrid m_perHourOfWeek{};
    QMap<QString, qint64> m_perComputer;
    QMap<QString, qint64> m_perClass;
};
