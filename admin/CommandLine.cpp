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
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (date.isValid())
        return QDateTime(date, QTime(0, 0));
    QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    if (!time.isValid())
        time = QDateTime::fromString(QString(text).replace(QLatin1Char(' '), QLatin1Char('T')),
                                     Qt::ISODate);
    if (!time.isValid())
        throw UsageError{
            QCoreApplication::translate(
                "AdminCommands", "--since \"%1\" is not a date (yyyy-MM-dd or yyyy-MM-ddTHH:mm)")
                .arg(text)};
    return time;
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
