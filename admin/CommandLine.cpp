/*
 * Turns the words of a command line into the values the database commands take: option maps, unit
 * ids, time spans, days and hour counts, plus a column-safe text for listings. Each parser either
 * returns a value or throws UsageError with a translated message that quotes the offending word.
 * parseSince reuses parseTimeSpan and keeps only its start, so both accept the same DATE forms.
 */
#include "admin/CommandLine.h"

#include "admin/AdminCommand.h"

#include <QCoreApplication>

QHash<QString, QString> parseOptions(const QStringList& args, const QStringList& allowed,
                                     const QStringList& flags) {
    QHash<QString, QString> options;
    // A flag uses one word and any other allowed key uses two, because the value is taken with ++i
    // below; e.g. {"--unit","3","--dry"} with flag "--dry" gives {"--unit":"3","--dry":""}. The
    // value is never checked, so "--unit --dry" stores "--dry" as the unit's value.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& key = args[i];
        const bool flag = flags.contains(key);
        if (!flag && !allowed.contains(key))
            throw UsageError{
                QCoreApplication::translate("AdminCommands", "unknown option or argument \"%1\"")
                    .arg(key)};
        // Catches an option that is the last word, before args[++i] would run past the end.
        if (!flag && i + 1 >= args.size())
            throw UsageError{
                QCoreApplication::translate("AdminCommands", "%1 needs a value").arg(key)};
        if (options.contains(key))
            throw UsageError{
                QCoreApplication::translate("AdminCommands", "%1 is given twice").arg(key)};
        options.insert(key, flag ? QString() : args[++i]);
    }
    return options;
}

std::optional<QString> optionalValue(const QHash<QString, QString>& options, const QString& key) {
    if (options.contains(key))
        return options.value(key);
    return std::nullopt;
}

qint32 parseUnitId(const QString& text) {
    bool ok = false;
    // A failed or out-of-range qint32 conversion leaves ok false, e.g. "12a" is refused.
    const qint32 id = text.toInt(&ok);
    if (!ok)
        throw UsageError{
            QCoreApplication::translate("AdminCommands", "\"%1\" is not a unit id (a whole number)")
                .arg(text)};
    return id;
}

TimeSpan parseTimeSpan(const QString& option, const QString& text) {
    // Only the forms the usage names: Qt's ISO reading of a date alone would take
    // "2026-09-30T21:30" as the whole day. The wall-clock time is held as UTC so that no summer
    // time change of this computer's zone moves or refuses it: it is compared as stored.
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    // Index 10 is the character right after yyyy-MM-dd; a null QChar when the text stops there.
    const QChar separator = text.size() > 10 ? text.at(10) : QChar();
    // A day alone D gives the span [D 00:00, D+1 00:00) with hasTime false.
    if (date.isValid() && text.size() == 10)
        return {QDateTime(date, QTime(0, 0), Qt::UTC),
                QDateTime(date.addDays(1), QTime(0, 0), Qt::UTC), false};
    if (date.isValid() && (separator == u'T' || separator == u' ')) {
        const QString clock = text.mid(11);
        // Seconds are tried first: "…T21:30:15" gives [21:30:15, 21:30:16) and "…T21:30" gives
        // [21:30, 21:31). Any other separator or clock text falls through to the error.
        if (const QTime second = QTime::fromString(clock, QStringLiteral("HH:mm:ss"));
            second.isValid()) {
            const QDateTime start(date, second, Qt::UTC);
            return {start, start.addSecs(1), true};
        }
        if (const QTime minute = QTime::fromString(clock, QStringLiteral("HH:mm"));
            minute.isValid()) {
            const QDateTime start(date, minute, Qt::UTC);
            return {start, start.addSecs(60), true};
        }
    }
    throw UsageError{
        QCoreApplication::translate("AdminCommands",
                                    "%1 \"%2\" is not a date (yyyy-MM-dd or yyyy-MM-ddTHH:mm[:ss])")
            .arg(option, text)};
}

QDateTime parseSince(const QString& text) {
    return parseTimeSpan(QStringLiteral("--since"), text).start;
}

QDate parseDay(const QString& option, const QString& text) {
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        throw UsageError{
            QCoreApplication::translate("AdminCommands", "%1 \"%2\" is not a day (yyyy-MM-dd)")
                .arg(option, text)};
    return day;
}

int parseHours(const QString& option, const QString& text, int most) {
    bool ok = false;
    const int hours = text.toInt(&ok);
    // With most 24, both "0" and "25" are refused, as is any text that is not a whole number.
    if (!ok || hours < 1 || hours > most)
        throw UsageError{QCoreApplication::translate(
                             "AdminCommands", "%1 \"%2\" is not a number of hours from 1 to %3")
                             .arg(option, text)
                             .arg(most)};
    return hours;
}

QString listingField(QString text) {
    // Every character below 32, including tab and newline, becomes a space, so one value stays in
    // one column.
    for (QChar& c : text) {
        if (c.unicode() < 32)
            c = QLatin1Char(' ');
    }
    return text;
}
