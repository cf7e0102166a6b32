#include "services/database/SqlSession.h"

#include "services/Failure.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QSqlResult>

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

namespace {

// The ODBC handle a Qt SQL object holds, or null.
SQLHANDLE odbcHandle(const QVariant& handle) {
    if (!handle.isValid() || handle.metaType() != QMetaType::fromType<SQLHANDLE>())
        return nullptr;
    return *static_cast<const SQLHANDLE*>(handle.constData());
}

// The first diagnostic the ODBC driver left on the statement: its SQLSTATE (empty when none) and
// the server's own error number.
struct OdbcDiagnostic {
    QString sqlState;
    qint32 nativeCode = 0;
};

OdbcDiagnostic odbcDiagnostic(const QSqlQuery& query) {
    SQLHANDLE statement = odbcHandle(query.result() ? query.result()->handle() : QVariant());
    if (!statement)
        return {};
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
    SQLHANDLE connection = odbcHandle(query.driver() ? query.driver()->handle() : QVariant());
    if (!connection)
        return false;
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

SqlDialect dialectOf(const ConnectionSettings& settings, const QSqlDatabase& db) {
    if (settings.kind == DatabaseKind::Sqlite)
        return SqlDialect::Sqlite;
    switch (db.driver()->dbmsType()) {
    case QSqlDriver::PostgreSQL:
        return SqlDialect::PostgreSql;
    case QSqlDriver::MSSqlServer:
        return SqlDialect::SqlServer;
    default:
        return SqlDialect::Other;
    }
}

} // namespace

SqlSession::SqlSession(ConnectionSettings settings, QString namePrefix, SqliteFileMode mode)
    : m_settings(std::move(settings)), m_namePrefix(std::move(namePrefix)), m_mode(mode) {}

SqlSession::~SqlSession() {
    close();
}

void SqlSession::open() {
    close();
    m_name = uniqueConnectionName(m_namePrefix);
    try {
        m_db = addConfiguredDatabase(m_settings, m_name, m_mode);
    } catch (...) {
        QSqlDatabase::removeDatabase(m_name);
        m_name.clear();
        throw;
    }
    if (!m_db.open()) {
        const QString text = scrubbedErrorText(m_db.lastError(), m_settings);
        close();
        throw DatabaseError(text);
    }
    m_dialect = dialectOf(m_settings, m_db);
}

void SqlSession::close() {
    if (m_name.isEmpty())
        return;
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
}

QSqlQuery SqlSession::prepare(const QString& text) {
    QSqlQuery query(m_db);
    // Forward-only also keeps FreeTDS from opening a server-side cursor.
    query.setForwardOnly(true);
    if (!query.prepare(text))
        throw DatabaseError(scrubbedErrorText(query.lastError(), m_settings));
    if (m_settings.kind != DatabaseKind::Sqlite && !statementTimeoutAtLogin(m_settings)) {
        // Qt's ODBC driver offers no query time-out of its own; it goes on the statement handle.
        SQLHANDLE statement = odbcHandle(query.result()->handle());
        if (!statement)
            throw DatabaseError(QCoreApplication::translate(
                "SqlConnection", "the database driver gave no statement handle"));
        // ODBC passes an integer attribute in the pointer argument.
        const SQLRETURN r =
            SQLSetStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT,
                           reinterpret_cast<SQLPOINTER>( // NOLINT(performance-no-int-to-ptr)
                               static_cast<SQLULEN>(m_settings.commandTimeoutSeconds)),
                           SQL_IS_UINTEGER);
        if (!SQL_SUCCEEDED(r))
            throw DatabaseError(QCoreApplication::translate(
                "SqlConnection", "the database driver refused the command time-out"));
    }
    return query;
}

void SqlSession::exec(QSqlQuery& query) {
    if (!query.exec())
        fail(query);
}

void SqlSession::execDirect(const QString& text) {
    QSqlQuery query(m_db);
    if (!query.exec(text))
        throw DatabaseError(scrubbedErrorText(query.lastError(), m_settings));
}

void SqlSession::checkRows(const QSqlQuery& query) const {
    if (query.lastError().isValid())
        fail(query);
}

void SqlSession::fail(const QSqlQuery& query) const {
    const QString text = scrubbedErrorText(query.lastError(), m_settings);
    const ClassifiedFailure failure =
        m_settings.kind == DatabaseKind::Sqlite ? classifySqlite(query) : classifyOdbc(query);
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

void SqlSession::beginTransaction() {
    if (!m_db.transaction())
        throw DatabaseError(scrubbedErrorText(m_db.lastError(), m_settings));
}

void SqlSession::commit() {
    if (!m_db.commit())
        throw DatabaseError(scrubbedErrorText(m_db.lastError(), m_settings));
}

void SqlSession::rollback() {
    if (!m_db.rollback())
        throw DatabaseError(scrubbedErrorText(m_db.lastError(), m_settings));
}

void SqlSession::abandonTransaction() noexcept {
    m_db.rollback();
}

QVariant SqlSession::timeValue(const QDateTime& time) const {
    const QDateTime seconds = time.addMSecs(-time.time().msec());
    if (m_settings.kind == DatabaseKind::Sqlite)
        return seconds.toString(kStoredTimeFormat);
    return seconds;
}

QString SqlSession::text(const QVariant& value) {
    return value.isNull() ? QString(QLatin1String("")) : value.toString();
}

QString SqlSession::notNull(const QString& text) {
    return text.isNull() ? QString(QLatin1String("")) : text;
}
