#pragma once

#include "admin/RoomView.h"
#include "admin/SessionHours.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>
#include <utility>

// Digits in runs compare as numbers, everything else as text: "A2" before "A10".
bool naturalLess(const QString& a, const QString& b);

// Which registrations a usage report counts: from the start of `since` to the end of `until`
// (all later ones without it), of one unit or of all. The days are the stored wall-clock days.
struct UsageReportFilter {
    QDate since;
    std::optional<QDate> until;
    std::optional<qint32> unit;
};

// The counts of a usage report. Times are counted as stored: the registering computer's local
// wall-clock time, never converted.
class UsageCounts {
public:
    static constexpr int kDaysPerWeek = 7;
    static constexpr int kHoursPerDay = 24;
    using HourOfWeekGrid = std::array<std::array<int, kHoursPerDay>, kDaysPerWeek>;

    UsageCounts() = default;
    // Counts on the days from `firstDay` to `lastDay` only (without it, every later day): a
    // time on another day is one that did not read. So the days a report lists never run past
    // the period asked, whatever text a row holds.
    UsageCounts(QDate firstDay, std::optional<QDate> lastDay)
        : m_firstDay(firstDay), m_lastDay(lastDay) {}

    // One registration: its stored time ("yyyy-MM-dd HH:mm:ss"; a "T" in place of the blank and
    // anything after the hour are taken too), its computer number and its class.
    void add(QStringView storedTime, const QString& computerNo, const QString& className);

    int total() const { return m_total; }
    // Registrations whose stored time did not read as a date and hour (of the days counted);
    // they count in the total, per computer and per class, but on no day and in no hour.
    int unreadableTimes() const { return m_unreadableTimes; }
    // Every day of the period counted, those without registrations given as 0. Without a last
    // day (or a first), the period ends (begins) at the last (first) day with registrations;
    // empty when that leaves no day.
    QList<std::pair<QDate, int>> perDay() const;
    // How many computers and classes registered: an empty computer number or class is none.
    int computerCount() const;
    int classCount() const;
    // [0] is Monday, [6] Sunday; hours 0 to 23.
    const HourOfWeekGrid& perHourOfWeek() const { return m_perHourOfWeek; }
    int busiestHourOfWeek() const;
    // In the order of the computer numbers, numbers as numbers ("2" before "10").
    QList<std::pair<QString, int>> perComputer() const;
    // The most used first; equal counts in the order of the class names.
    QList<std::pair<QString, int>> perClass() const;

private:
    QDate m_firstDay;
    std::optional<QDate> m_lastDay;
    int m_total = 0;
    int m_unreadableTimes = 0;
    QMap<QDate, int> m_perDay;
    HourOfWeekGrid m_perHourOfWeek{};
    QMap<QString, int> m_perComputer;
    QMap<QString, int> m_perClass;
};

struct UsageReport {
    UsageReportFilter filter;
    QString unitName; // of the one unit reported on, when it has a row in dw
    UsageCounts counts;
    QDateTime generatedAt;
    int maxSessionHours = kDefaultMaxSessionHours;
    SessionHours hours;
    RoomView room;
    QMap<qint32, QString> unitNames; // of the units with a row in dw
};

// Seconds as hours with two decimals, as the report gives them.
QString hoursText(qint64 seconds);

// The report as one self-contained HTML page: inline style and SVG charts, no scripts, nothing
// loaded from elsewhere. Texts in the program's current language.
QString usageReportHtml(const UsageReport& report);

// The report's tables as one CSV text (RFC 4180, CRLF line ends) with the columns
// table,key,registrations: one "total" row, then the tables "day" (yyyy-MM-dd), "hour_of_week"
// (all 168 hours, keyed "Mon 00" to "Sun 23"), "computer" and "class", in the page's order.
// After them the sessions' use in hours (two decimals) in the same three columns: the tables
// "hours_day", "hours_hour_of_week", "hours_computer" and "hours_class", and the "sessions" rows
// count, without_recorded_end, hours, average_hours, peak, peak_at and max_session_hours.
QString usageReportCsv(const UsageReport& report);
