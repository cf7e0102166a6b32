#include "services/database/SqlConnection.h"

#include "services/Failure.h"
#include "services/database/OdbcConnectionString.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlResult>
#include <QUrl>
#include <QVariant>
#include <algorithm>
#include <atomic>

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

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

// psqlODBC: whether the command time-out travels in the start-up packet (see psqlOdbcExtras).
bool statementTimeoutAtLogin(const ConnectionSettings& settings) {
    if (settings.kind != DatabaseKind::Odbc)
        return false;
    const QList<ConnectionPair> pairs = parseOdbcConnectionString(settings.odbcConnectionString);
    return isPsqlOdbc(pairs) && !namesKey(pairs, QStringLiteral("pqopt"));
}

} // namespace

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

void prepareStatement(QSqlQuery& query, const QString& text, const ConnectionSettings& settings) {
    // Forward-only also keeps FreeTDS from opening a server-side cursor.
    query.setForwardOnly(true);
    if (!query.prepare(text))
        throw DatabaseError(scrubbedErrorText(query.lastError(), settings));
    if (settings.kind != DatabaseKind::Sqlite && !statementTimeoutAtLogin(settings)) {
        // Qt's ODBC driver offers no query time-out of its own; it goes on the statement handle.
        const QVariant handle = query.result()->handle();
        if (!handle.isValid() || handle.metaType() != QMetaType::fromType<SQLHANDLE>())
            throw DatabaseError(QCoreApplication::translate(
                "SqlConnection", "the database driver gave no statement handle"));
        SQLHANDLE statement = *static_cast<const SQLHANDLE*>(handle.constData());
        // ODBC passes an integer attribute in the pointer argument.
        const SQLRETURN r =
            SQLSetStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT,
                           reinterpret_cast<SQLPOINTER>( // NOLINT(performance-no-int-to-ptr)
                               static_cast<SQLULEN>(settings.commandTimeoutSeconds)),
                           SQL_IS_UINTEGER);
        if (!SQL_SUCCEEDED(r))
            throw DatabaseError(QCoreApplication::translate(
                "SqlConnection", "the database driver refused the command time-out"));
    }
}

namespace {

// The first diagnostic the ODBC driver left on the statement: its SQLSTATE (empty when none) and
// the server's own error number.
struct OdbcDiagnostic {
    QString sqlState;
    qint32 nativeCode = 0;
};

OdbcDiagnostic odbcDiagnostic(const QSqlQuery& query) {
    const QVariant handle = query.result() ? query.result()->handle() : QVariant();
    if (!handle.isValid() || handle.metaType() != QMetaType::fromType<SQLHANDLE>())
        return {};
    SQLHANDLE statement = *static_cast<const SQLHANDLE*>(handle.constData());
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    const SQLRETURN r =
        SQLGetDiagRecW(SQL_HANDLE_STMT, statement, 1, state, &native, nullptr, 0, &length);
    if (!SQL_SUCCEEDED(r))
        return {};
    static_assert(sizeof(SQLWCHAR) == sizeof(char16_t));
    return {QString::fromUtf16(reinterpret_cast<const char16_t*>(state), 5), native};
}

// Whether the driver knows its link to the server is gone (psqlODBC reports a lost link with the
// general SQLSTATE HY000, so the state alone does not tell).
bool odbcConnectionDead(const QSqlQuery& query) {
    const QVariant handle = query.driver() ? query.driver()->handle() : QVariant();
    if (!handle.isValid() || handle.metaType() != QMetaType::fromType<SQLHANDLE>())
        return false;
    SQLHANDLE connection = *static_cast<const SQLHANDLE*>(handle.constData());
    SQLUINTEGER dead = SQL_CD_FALSE;
    const SQLRETURN r =
        SQLGetConnectAttr(connection, SQL_ATTR_CONNECTION_DEAD, &dead, SQL_IS_UINTEGER, nullptr);
    return SQL_SUCCEEDED(r) && dead == SQL_CD_TRUE;
}

enum class FailureKind { Refused, TimedOut, LinkLost };

struct ClassifiedFailure {
    FailureKind kind = FailureKind::Refused;
    DatabaseError::Cause cause = DatabaseError::Cause::Other;
};

// SQLite's result codes (sqlite3.h); Qt reports the extended code of the failed call.
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteIoErr = 10;
constexpr int kSqliteCantOpen = 14;
constexpr int kSqliteConstraintUnique = 2067;
// SQL Server's errors for a second row under a unique index or key.
constexpr qint32 kSqlServerDuplicateRow = 2601;
constexpr qint32 kSqlServerDuplicateKey = 2627;

ClassifiedFailure classifySqlite(const QSqlQuery& query) {
    const int code = query.lastError().nativeErrorCode().toInt();
    switch (code & 0xff) {
    case kSqliteBusy:
    case kSqliteLocked:
        // Another connection held the file past the busy time-out.
        return {FailureKind::TimedOut};
    case kSqliteIoErr:
    case kSqliteCantOpen:
        return {FailureKind::LinkLost};
    default:
        break;
    }
    if (code == kSqliteConstraintUnique)
        return {FailureKind::Refused, DatabaseError::Cause::DuplicateKey};
    return {};
}

ClassifiedFailure classifyOdbc(const QSqlQuery& query) {
    const OdbcDiagnostic diagnostic = odbcDiagnostic(query);
    const QString& state = diagnostic.sqlState;
    // A link that is gone, or a server going away, leaves the statement's fate unknown.
    if (state.startsWith(QLatin1String("08")) || state == QLatin1String("57P01") ||
        state == QLatin1String("57P02") || state == QLatin1String("57P03") ||
        odbcConnectionDead(query))
        return {FailureKind::LinkLost};
    // The query time-out (the driver's, on the statement handle, or the server's
    // statement_timeout), answered by the server: the statement was cancelled.
    if (state == QLatin1String("57014") || state == QLatin1String("HYT00") ||
        state == QLatin1String("HYT01") || state == QLatin1String("HY008"))
        return {FailureKind::TimedOut};
    if (state == QLatin1String("23505") || (state.startsWith(QLatin1String("23")) &&
                                            (diagnostic.nativeCode == kSqlServerDuplicateRow ||
                                             diagnostic.nativeCode == kSqlServerDuplicateKey)))
        return {FailureKind::Refused, DatabaseError::Cause::DuplicateKey};
    return {};
}

} // namespace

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

void throwStatementFailure(const QSqlQuery& query, const ConnectionSettings& settings) {
    const QString text = scrubbedErrorText(query.lastError(), settings);
    const ClassifiedFailure failure =
        settings.kind == DatabaseKind::Sqlite ? classifySqlite(query) : classifyOdbc(query);
    switch (failure.kind) {
    case FailureKind::LinkLost:
        throw ConnectionLost(text);
    case FailureKind::TimedOut:
        throw StatementTimedOut(text);
    case FailureKind::Refused:
        break;
    }
    throw DatabaseError(text, failure.cause);
}

void executeStatement(QSqlQuery& query, const ConnectionSettings& settings) {
    if (!query.exec())
        throwStatementFailure(query, settings);
}

QString nonNullText(const QString& text) {
    if (!text.isNull())
        return text;
    return QString(QLatin1String(""));
}
