#include "services/database/SqlConnection.h"

#include "services/Failure.h"
#include "services/database/OdbcConnectionString.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <atomic>

QString uniqueConnectionName(const QString& prefix) {
    static std::atomic<quint64> counter{0};
    return prefix + QLatin1Char('-') + QString::number(++counter);
}

namespace {

bool namesKey(const QList<ConnectionPair>& pairs, const QString& key) {
    return std::any_of(pairs.begin(), pairs.end(), [&](const ConnectionPair& pair) {
        return pair.first.trimmed().compare(key, Qt::CaseInsensitive) == 0;
    });
}

bool isPsqlOdbc(const QList<ConnectionPair>& pairs) {
    for (const ConnectionPair& pair : pairs) {
        if (pair.first.trimmed().compare(QLatin1String("Driver"), Qt::CaseInsensitive) == 0)
            return pair.second.contains(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) ||
                   pair.second.contains(QLatin1String("psqlodbc"), Qt::CaseInsensitive);
    }
    return false;
}

} // namespace

bool statementTimeoutAtLogin(const ConnectionSettings& settings) {
    if (settings.kind != DatabaseKind::Odbc)
        return false;
    const QList<ConnectionPair> pairs = parseOdbcConnectionString(settings.odbcConnectionString);
    return isPsqlOdbc(pairs) && !namesKey(pairs, QStringLiteral("pqopt"));
}

QString psqlOdbcExtras(const ConnectionSettings& settings) {
    if (settings.kind != DatabaseKind::Odbc)
        return QString();
    const QList<ConnectionPair> pairs = parseOdbcConnectionString(settings.odbcConnectionString);
    if (!isPsqlOdbc(pairs))
        return QString();
    QString extras;
    // Each statement once, with its values: parameters are put in by the driver instead of a
    // server-side prepare, describe and execute, three round trips for a statement used once.
    if (!namesKey(pairs, QStringLiteral("UseServerSidePrepare")))
        extras += QStringLiteral(";UseServerSidePrepare=0");
    // The server's statement time-out set once in the start-up packet, instead of a SET before
    // and after every statement with a query time-out.
    if (statementTimeoutAtLogin(settings))
        extras += QStringLiteral(";pqopt={options='-c statement_timeout=%1'}")
                      .arg(qint64(settings.commandTimeoutSeconds) * 1000);
    return extras;
}

QSqlDatabase addConfiguredDatabase(const ConnectionSettings& settings,
                                   const QString& connectionName, SqliteFileMode mode) {
    if (settings.kind == DatabaseKind::Sqlite) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        const QString absolute = QFileInfo(settings.sqlitePath).absoluteFilePath();
        if (mode == SqliteFileMode::ExistingOnly) {
            // Opened read-write without create: a wrong path must not quietly make an empty
            // database.
            QUrl url = QUrl::fromLocalFile(absolute);
            url.setQuery(QStringLiteral("mode=rw"));
            db.setDatabaseName(url.toString(QUrl::FullyEncoded));
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1")
                                     .arg(settings.commandTimeoutSeconds * 1000));
        } else {
            // A new file holds who used the computers: readable by its owner and group alone
            // (the folder's group on Linux lab computers: the administrators of labcard).
            // SQLite would make it readable by everyone.
            // One that cannot be made shows up as SQLite's failure to open it.
            QFile created(absolute);
            if (!created.exists())
                (void)created.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                                   QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ReadGroup);
            db.setDatabaseName(absolute);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1")
                                     .arg(settings.commandTimeoutSeconds * 1000));
        }
        return db;
    }
    QString connectionString;
    QString options = QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_ODBC_VERSION=SQL_OV_ODBC3")
                          .arg(settings.connectTimeoutSeconds);
    if (settings.kind == DatabaseKind::SqlServer) {
        connectionString =
            sqlServerOdbcConnectionString(settings.oleDbConnectionString, settings.odbcDriver);
        const QString extra =
            sqlServerConnectOptions(settings.oleDbConnectionString, settings.odbcDriver);
        if (!extra.isEmpty())
            options += QLatin1Char(';') + extra;
    } else {
        parseOdbcConnectionString(
            settings.odbcConnectionString); // refuses a malformed string early
        connectionString = settings.odbcConnectionString + psqlOdbcExtras(settings);
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), connectionName);
    // The whole string goes in as the database name: Qt would append a password of setPassword()
    // unescaped, so a ";" in it could add keys.
    db.setDatabaseName(connectionString);
    db.setConnectOptions(options);
    return db;
}

QString scrubbedErrorText(const QSqlError& error, const ConnectionSettings& settings) {
    QString text = error.text().trimmed();
    if (text.isEmpty())
        text = QCoreApplication::translate("SqlConnection",
                                           "the database driver reported a failure without a text");
    return scrubSecrets(text, connectionSecrets(settings));
}

bool connectionFailureLasts(const QString& driverText, DatabaseKind kind) {
    // The embedded database's file does not appear by waiting.
    if (kind == DatabaseKind::Sqlite)
        return true;
    static const QStringList lasting = {
        // PostgreSQL's answers to a login
        QStringLiteral("password authentication failed"),
        QStringLiteral("authentication failed for user"),
        QStringLiteral("no pg_hba.conf entry"),
        // SQL Server's (18456, 4060, 18452)
        QStringLiteral("Login failed"),
        QStringLiteral("Cannot open database"),
        QStringLiteral("untrusted domain"),
        // the driver manager's: no such driver or data source
        QStringLiteral("Can't open lib"),
        QStringLiteral("Data source name not found"),
        QStringLiteral("no default driver specified"),
    };
    for (const QString& marker : lasting) {
        if (driverText.contains(marker, Qt::CaseInsensitive))
            return true;
    }
    // PostgreSQL's unknown database or role (FreeTDS says a server it cannot reach "does not
    // exist" too, which may well pass).
    static const QRegularExpression unknown(
        QStringLiteral("(database|role) \"[^\"]*\" does not exist"));
    return unknown.match(driverText).hasMatch();
}
