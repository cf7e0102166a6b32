#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// The pieces of a command line the database commands share. Each throws UsageError for a word
// it cannot take.

// Options after the positional words: --key value pairs, and the `flags`, which take no value
// (a flag given maps to an empty text); each at most once.
QHash<QString, QString> parseOptions(const QStringList& args, const QStringList& allowed,
                                     const QStringList& flags = {});
// The value of an option given, none for an option left out.
std::optional<QString> optionalValue(const QHash<QString, QString>& options, const QString& key);
qint32 parseUnitId(const QString& text);
// A DATE of the record commands, `option`'s value: a day, or a day and a time to the minute or
// the second. It names the span [start, end): the whole day, minute or second given.
struct TimeSpan {
    QDateTime start;
    QDateTime end;
    bool hasTime = false; // a time of day was given, not only a day
};
TimeSpan parseTimeSpan(const QString& option, const QString& text);
// --since of the record commands: from the start of what it names.
QDateTime parseSince(const QString& text);
// A day of the report's `option`, yyyy-MM-dd.
QDate parseDay(const QString& option, const QString& text);

// A whole number of hours of `option`, from 1 to `most`.
int parseHours(const QString& option, const QString& text, int most);

// A text for one column of a tab-separated listing: control characters would break the columns,
// so they show as blanks (an export keeps every text as it is).
QString listingField(QString text);
