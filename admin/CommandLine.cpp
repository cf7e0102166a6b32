#include "admin/CommandLine.h"

#include "admin/AdminCommand.h"

#include <QCoreApplication>

QHash<QString, QString> parseOptions(const QStringList& args, const QStringList& allowed) {
    QHash<QString, QString> options;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& key = args[i];
        if (!allowed.contains(key))
            throw UsageError{
                QCoreApplication::translate("AdminCommands", "unknown option or argument \"%1\"")
                    .arg(key)};
        if (i + 1 >= args.size())
            throw UsageError{
                QCoreApplication::translate("AdminCommands", "%1 needs a value").arg(key)};
        if (options.contains(key))
            throw UsageError{
                QCoreApplication::translate("AdminCommands", "%1 is given twice").arg(key)};
        options.insert(key, args[++i]);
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
    const qint32 id = text.toInt(&ok);
    if (!ok)
        throw UsageError{
            QCoreApplication::translate("AdminCommands", "\"%1\" is not a unit id (a whole number)")
                .arg(text)};
    return id;
}

QDateTime parseSince(const QString& text) {
    // Only the forms the usage names: Qt's ISO reading of a date alone would take
    // "2026-09-30T21:30" as the whole day.
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (date.isValid())
        return QDateTime(date, QTime(0, 0));
    QString stamp = text;
    if (stamp.size() > 10 && stamp.at(10) == QLatin1Char(' '))
        stamp[10] = QLatin1Char('T');
    for (const QString& format :
         {QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"), QStringLiteral("yyyy-MM-dd'T'HH:mm")}) {
        QDateTime time = QDateTime::fromString(stamp, format);
        if (time.isValid())
            return time;
    }
    throw UsageError{
        QCoreApplication::translate("AdminCommands",
                                    "--since \"%1\" is not a date (yyyy-MM-dd or yyyy-MM-ddTHH:mm)")
            .arg(text)};
}

QDate parseDay(const QString& option, const QString& text) {
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        throw UsageError{
            QCoreApplication::translate("AdminCommands", "%1 \"%2\" is not a day (yyyy-MM-dd)")
                .arg(option, text)};
    return day;
}

QString listingField(QString text) {
    for (QChar& c : text) {
        if (c.unicode() < 32)
            c = QLatin1Char(' ');
    }
    return text;
}
