/*
 * Helpers shared by the database code. Each connection gets a unique name, and
 * addConfiguredDatabase registers a Qt SQLite or ODBC connection from the settings without opening
 * it. prepareStatement, then executeStatement, run a query and turn any driver error into a
 * DatabaseError whose text is scrubbed of the connection's secrets. On ODBC, statements carry the
 * command time-out on their handle, so prepareStatement must come first.
 */
#include "services/SqlConnection.h"

#include "services/Failure.h"
#include "services/OdbcConnectionString.h"

#include <QFileInfo>
#include <QSqlResult>
#include <QUrl>
#include <QVariant>
#include <atomic>

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

QString uniqueConnectionName(const QString& prefix) {
    // The counter is atomic and function-static, so names stay distinct across threads: the prefix
    // "labcard-records" gives "labcard-records-1", then "labcard-records-2".
    static std::atomic<quint64> counter{0};
    return prefix + QLatin1Char('-') + QString::number(++counter);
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
            // The busy time-out is in milliseconds: a command limit of 30 seconds lets SQLite wait
            // 30000 ms for a lock held by another process.
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1")
                                     .arg(settings.commandTimeoutSeconds * 1000));
        } else {
            db.setDatabaseName(absolute);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1")
                                     .arg(settings.commandTimeoutSeconds * 1000));
        }
        return db;
    }
    QString connectionString;
    // Every ODBC connection asks for the login time-out in seconds and ODBC 3 behaviour; SQL
    // Server settings may add more options.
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
        connectionString = settings.odbcConnectionString;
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
    // An empty driver text is replaced so that the failure still carries a message.
    if (text.isEmpty())
        text = QStringLiteral("the database driver reported a failure without a text");
    return scrubSecrets(text, connectionSecrets(settings));
}

void prepareStatement(QSqlQuery& query, const QString& text, const ConnectionSettings& settings) {
    // Forward-only also keeps FreeTDS from opening a server-side cursor.
    query.setForwardOnly(true);
    if (!query.prepare(text))
        throw DatabaseError(scrubbedErrorText(query.lastError(), settings));
    if (settings.kind != DatabaseKind::Sqlite) {
        // Qt's ODBC driver offers no query time-out of its own; it goes on the statement handle.
        const QVariant handle = query.result()->handle();
        // Only an ODBC statement handle is accepted; any other type is refused rather than cast.
        if (!handle.isValid() || handle.metaType() != QMetaType::fromType<SQLHANDLE>())
            throw DatabaseError(QStringLiteral("the database driver gave no statement handle"));
        SQLHANDLE statement = *static_cast<const SQLHANDLE*>(handle.constData());
        // As ODBC expects for an SQL_IS_UINTEGER attribute, the integer time-out travels in the
        // pointer argument itself.
        const SQLRETURN r = SQLSetStmtAttr(
            statement, SQL_ATTR_QUERY_TIMEOUT,
            reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(settings.commandTimeoutSeconds)),
            SQL_IS_UINTEGER);
        if (!SQL_SUCCEEDED(r))
            throw DatabaseError(QStringLiteral("the database driver refused the command time-out"));
    }
}

void executeStatement(QSqlQuery& query, const ConnectionSettings& settings) {
    // The error text passes through the same secret scrubbing as connection errors.
    if (!query.exec())
        throw DatabaseError(scrubbedErrorText(query.lastError(), settings));
}

// A null string becomes an empty non-null one, so the bound value is sent as empty text rather
// than SQL NULL.
QString nonNullText(const QString& text) {
    if (!text.isNull())
        return text;
    return QString(QLatin1String(""));
}
