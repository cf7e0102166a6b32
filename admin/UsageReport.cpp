/*
 * Counts registrations for the usage report and writes them as CSV. UsageCounts::add tallies each
 * registration in the total, per computer and per class, and also per day and per hour of the week
 * when its stored time reads and falls inside the period. The accessors turn the maps into ordered
 * lists: naturalLess orders the computer numbers, and the classes are sorted by count.
 * usageReportCsv writes these counts and the SessionHours figures as fixed table, key and value
 * rows with csvLine.
 */
#include "admin/UsageReport.h"

#include "admin/Csv.h"
#include "services/StoredTime.h"

#include <algorithm>

// Walks both strings with separate indices, because digit runs of different lengths ("01" and "1")
// move them apart.
bool naturalLess(const QString& a, const QString& b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        // A digit run is compared as a number only when both sides have one at the same place.
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype endA = i;
            qsizetype endB = j;
            while (endA < a.size() && a[endA].isDigit())
                ++endA;
            while (endB < b.size() && b[endB].isDigit())
                ++endB;
            // Without leading zeros, the longer run is the larger number.
            QStringView runA = QStringView(a).mid(i, endA - i);
            QStringView runB = QStringView(b).mid(j, endB - j);
            // Leading zeros are dropped, but one digit is always left, so "000" reads as "0".
            while (runA.size() > 1 && runA.front() == QLatin1Char('0'))
                runA = runA.mid(1);
            while (runB.size() > 1 && runB.front() == QLatin1Char('0'))
                runB = runB.mid(1);
            // Example "A2" against "A10": the 'A's are equal, then the runs "2" and "10" differ in
            // length, so "A2" comes first.
            if (runA.size() != runB.size())
                return runA.size() < runB.size();
            // For runs of equal length, comparing the text gives the numeric order.
            if (const int order = runA.compare(runB); order != 0)
                return order < 0;
            i = endA;
            j = endB;
            continue;
        }
        // Characters other than digits, or a digit against a non-digit, compare by their UTF-16
        // code.
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    // When one string runs out, the one with less left over comes first: "A1" before "A1x".
    if ((a.size() - i) != (b.size() - j))
        return (a.size() - i) < (b.size() - j);
    // The plain comparison orders "01" before "1", because '0' sorts before '1'.
    return a < b; // "01" and "1": a fixed order all the same
}

namespace {

const std::array<const char*, UsageCounts::kDaysPerWeek> kCsvWeekdays = {"Mon", "Tue", "Wed", "Thu",
                                                                         "Fri", "Sat", "Sun"};

// weekday 0 is "Mon"; the hour is padded to two digits, so (2, 15) gives "Wed 15".
QString hourOfWeekKey(int weekday, int hour) {
    return QStringLiteral("%1 %2")
        .arg(QLatin1String(kCsvWeekdays[weekday]))
        .arg(hour, 2, 10, QLatin1Char('0'));
}

} // namespace

// Example: 5400 seconds gives "1.50".
QString hoursText(qint64 seconds) {
    return QString::number(static_cast<double>(seconds) / 3600.0, 'f', 2);
}

void UsageCounts::add(QStringView storedTime, const QString& computerNo, const QString& className) {
    // These three counts are taken before any check, so an unreadable time still counts in the
    // total, per computer and per class.
    ++m_total;
    ++m_perComputer[computerNo];
    ++m_perClass[className];

    // The first ten characters must read as yyyy-MM-dd, or the day is invalid.
    const QDate day = QDate::fromString(storedTime.left(10), u"yyyy-MM-dd");
    bool hourRead = false;
    // An hour is read only when the text is long enough and a blank or "T" follows the date;
    // otherwise the hour is -1 and hourRead stays false.
    const int hour = storedTime.size() >= 13 && (storedTime[10] == QLatin1Char(' ') ||
                                                 storedTime[10] == QLatin1Char('T'))
                         ? storedTime.mid(11, 2).toInt(&hourRead)
                         : -1;
    // An invalid first day means no lower bound, and an absent last day means no upper bound.
    const bool counted =
        (!m_firstDay.isValid() || day >= m_firstDay) && (!m_lastDay || day <= *m_lastDay);
    // The digit checks keep forms such as "+5" from reading as an hour. They come last, so indexes
    // 11 and 12 are read only once hourRead shows the text is at least 13 characters long.
    if (!day.isValid() || !counted || !hourRead || hour < 0 || hour >= kHoursPerDay ||
        !storedTime[11].isDigit() || !storedTime[12].isDigit()) {
        ++m_unreadableTimes;
        return;
    }
    ++m_perDay[day];
    // dayOfWeek gives 1 for Monday to 7 for Sunday, hence the minus one for the grid row.
    ++m_perHourOfWeek[day.dayOfWeek() - 1][hour];
}

QList<std::pair<QDate, int>> UsageCounts::perDay() const {
    QList<std::pair<QDate, int>> days;
    // With no counted day and not both bounds known, there is no period to list.
    if (m_perDay.isEmpty() && !(m_firstDay.isValid() && m_lastDay))
        return days;
    // The period asked where it is known, so that quiet days at either end show as quiet.
    const QDate first = m_firstDay.isValid() ? m_firstDay : m_perDay.firstKey();
    const QDate last = m_lastDay ? *m_lastDay : m_perDay.lastKey();
    // Both ends are included. Example: bounds six days apart with registrations on one of them
    // give seven entries, six of them 0.
    for (QDate day = first; day <= last; day = day.addDays(1))
        days.append({day, m_perDay.value(day)});
    return days;
}

int UsageCounts::computerCount() const {
    // An empty computer number is a key of its own in the map, but it is not counted as a
    // computer.
    return static_cast<int>(m_perComputer.size() - (m_perComputer.contains(QString()) ? 1 : 0));
}

int UsageCounts::classCount() const {
    return static_cast<int>(m_perClass.size() - (m_perClass.contains(QString()) ? 1 : 0));
}

// Gives 0 when nothing was counted, since the grid starts all zero.
int UsageCounts::busiestHourOfWeek() const {
    int most = 0;
    for (const auto& day : m_perHourOfWeek)
        most = std::max(most, *std::max_element(day.begin(), day.end()));
    return most;
}

QList<std::pair<QString, int>> UsageCounts::perComputer() const {
    QList<std::pair<QString, int>> computers;
    for (auto it = m_perComputer.cbegin(); it != m_perComputer.cend(); ++it)
        computers.append({it.key(), it.value()});
    // The map keys are distinct, so the stable sort only matters where naturalLess finds two keys
    // equal.
    std::stable_sort(computers.begin(), computers.end(),
                     [](const auto& a, const auto& b) { return naturalLess(a.first, b.first); });
    return computers;
}

QList<std::pair<QString, int>> UsageCounts::perClass() const {
    QList<std::pair<QString, int>> classes;
    for (auto it = m_perClass.cbegin(); it != m_perClass.cend(); ++it)
        classes.append({it.key(), it.value()});
    // The map gives them in name order already; a stable sort keeps it among equal counts.
    std::stable_sort(classes.begin(), classes.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    return classes;
}

// Column header first; every line, the last one included, ends in CRLF.
QString usageReportCsv(const UsageReport& report) {
    const UsageCounts& counts = report.counts;
    const QString lineEnd = QStringLiteral("\r\n");
    QString csv =
        csvLine({QStringLiteral("table"), QStringLiteral("key"), QStringLiteral("registrations")}) +
        lineEnd;
    auto row = [&](const QString& table, const QString& key, int value) {
        csv += csvLine({table, key, QString::number(value)}) + lineEnd;
    };
    // The total row has an empty key.
    row(QStringLiteral("total"), QString(), counts.total());
    for (const auto& [day, count] : counts.perDay())
        row(QStringLiteral("day"), day.toString(Qt::ISODate), count);
    // All 168 cells are written, zeros included, in the order Mon 00 to Sun 23.
    for (int weekday = 0; weekday < UsageCounts::kDaysPerWeek; ++weekday) {
        for (int hour = 0; hour < UsageCounts::kHoursPerDay; ++hour)
            row(QStringLiteral("hour_of_week"), hourOfWeekKey(weekday, hour),
                counts.perHourOfWeek()[weekday][hour]);
    }
    for (const auto& [computer, count] : counts.perComputer())
        row(QStringLiteral("computer"), computer, count);
    for (const auto& [className, count] : counts.perClass())
        row(QStringLiteral("class"), className, count);

    const SessionHours& hours = report.hours;
    // Second-based values go through hoursText, so they come out as hours with two decimals.
    auto hoursRow = [&](const QString& table, const QString& key, qint64 seconds) {
        csv += csvLine({table, key, hoursText(seconds)}) + lineEnd;
    };
    for (const auto& [day, seconds] : hours.perDay())
        hoursRow(QStringLiteral("hours_day"), day.toString(Qt::ISODate), seconds);
    for (int weekday = 0; weekday < SessionHours::kDaysPerWeek; ++weekday) {
        for (int hour = 0; hour < SessionHours::kHoursPerDay; ++hour)
            hoursRow(QStringLiteral("hours_hour_of_week"), hourOfWeekKey(weekday, hour),
                     hours.perHourOfWeek()[weekday][hour]);
    }
    for (const auto& [computer, seconds] : hours.perComputer())
        hoursRow(QStringLiteral("hours_computer"), computer, seconds);
    for (const auto& [className, seconds] : hours.perClass())
        hoursRow(QStringLiteral("hours_class"), className, seconds);
    const QString sessions = QStringLiteral("sessions");
    row(sessions, QStringLiteral("count"), hours.sessionCount());
    row(sessions, QStringLiteral("without_recorded_end"), hours.withoutRecordedEnd());
    hoursRow(sessions, QStringLiteral("hours"), hours.totalSeconds());
    hoursRow(sessions, QStringLiteral("average_hours"), hours.averageSeconds());
    row(sessions, QStringLiteral("peak"), hours.peak());
    // peak_at is left empty when no peak time is known.
    csv += csvLine({sessions, QStringLiteral("peak_at"),
                    hours.peakAt().isValid() ? hours.peakAt().toString(kStoredTimeFormat)
                                             : QString()}) +
           lineEnd;
    // The configured maximum session length, written as a whole number of hours.
    row(sessions, QStringLiteral("max_session_hours"), report.maxSessionHours);
    return csv;
}
