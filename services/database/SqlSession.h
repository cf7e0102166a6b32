#pragma once

#include "services/StoredTime.h"
#include "services/database/ConnectionSettings.h"
#include "services/database/SqlConnection.h"

#include <QDateTime>
#include <QLatin1String>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QtGlobal>

// Where the SQL that labcard writes differs between servers.
enum class SqlDialect {
    Sqlite,
    PostgreSql,
    SqlServer,
    Other, // reached through ODBC, but none of the above
};

// One Qt SQL connection and what every statement on it needs: a name of its own, statements
// prepared with the command time-out, and failures raised as DatabaseError with the driver's text,
// passwords removed (ConnectionLost when the link broke, StatementTimedOut when the server
// cancelled the statement, the DuplicateKey cause for a unique index's refusal).
// A Qt SQL connection belongs to the thread that opened it: open, use and close it on one thread.
class SqlSession final {
public:
    // Opens nothing yet. `namePrefix` begins the connection's name.
    SqlSession(ConnectionSettings settings, QString namePrefix,
               SqliteFileMode mode = SqliteFileMode::ExistingOnly);
    ~SqlSession();
    Q_DISABLE_COPY_MOVE(SqlSession)

    // Throws SettingsError for a connection string that does not parse, DatabaseError with the
    // driver's text for a connection that fails.
    void open();
    // Closes the connection (every statement object made on it must be gone); nothing when
    // none is open.
    void close();

    const ConnectionSettings& settings() const { return m_settings; }
    // Known once the connection is open.
    SqlDialect dialect() const { return m_dialect; }
    // For what the session does not wrap: the catalogue (record()), a transaction that may not
    // begin.
    QSqlDatabase& database() { return m_db; }

    // A forward-only statement with the command time-out.
    QSqlQuery prepare(const QString& text);
    void exec(QSqlQuery& query);
    // Runs `text` unprepared (schema scripts, pragmas, transaction statements of SQLite's own).
    // A failure is a DatabaseError with the driver's text, its cause not looked into.
    void execDirect(const QString& text);
    // After a query's rows were read: throws the failure that ended them early, if one did.
    void checkRows(const QSqlQuery& query) const;
    // The failure `query` ended with, classified as exec() does.
    [[noreturn]] void fail(const QSqlQuery& query) const;

    // The server's transactions (QSqlDatabase's); each throws DatabaseError when refused.
    void beginTransaction();
    void commit();
    void rollback();
    // Rolls back on the way out of a failure, which is the one to report: never throws.
    void abandonTransaction() noexcept;

    // What a time is bound as, to the second: SQLite keeps it as text, a server takes a timestamp.
    QVariant timeValue(const QDateTime& time) const;
    // A column's text; NULL reads as an empty text.
    static QString text(const QVariant& value);
    // `text` itself, or an empty text that is not null: a null QString is bound as SQL NULL.
    static QString notNull(const QString& text);

private:
    ConnectionSettings m_settings;
    QString m_namePrefix;
    SqliteFileMode m_mode;
    QString m_name;
    QSqlDatabase m_db;
    SqlDialect m_dialect = SqlDialect::Other;
};
