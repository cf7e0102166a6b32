/*
 * Gives database tests a PostgreSQL database of their own and a second connection for inspecting
 * results. OwnPostgresDatabase reads the server's ODBC string from LABCARD_TEST_PG_ODBC. It
 * creates a database named after a prefix and the process id, rewrites ODBC strings and
 * ConnectionSettings to point at it, and drops it on destruction. Inspector opens a separate
 * connection from any ConnectionSettings, runs statements with positional bindings, and keeps the
 * last error text. Both use uniquely named Qt SQL connections and remove them when done.
 */
#pragma once

#include "services/InstallationSettings.h"
#include "services/SqlConnection.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

// A PostgreSQL database of the test program's own on the test server, so test programs running
// side by side never meet in the same tables. Dropped again when the object goes.
class OwnPostgresDatabase {
public:
    explicit OwnPostgresDatabase(const QString& prefix) {
        m_serverOdbc = qEnvironmentVariable("LABCARD_TEST_PG_ODBC");
        // Without the variable the object stays unavailable: it gets no name and runs nothing on
        // the server.
        if (m_serverOdbc.isEmpty())
            return;
        // With prefix "submission" and process id 4242 the name is "submission_4242". Dropping
        // with force first clears a database left under the same name and disconnects its
        // sessions.
        m_name = QStringLiteral("%1_%2").arg(prefix).arg(QCoreApplication::applicationPid());
        runOnServer(QStringLiteral("drop database if exists %1 with (force)").arg(m_name));
        runOnServer(QStringLiteral("create database %1").arg(m_name));
    }
    ~OwnPostgresDatabase() {
        if (!m_name.isEmpty())
            runOnServer(QStringLiteral("drop database if exists %1 with (force)").arg(m_name));
    }
    // m_created holds only the last statement's outcome, so right after construction it reflects
    // the create.
    bool available() const { return !m_name.isEmpty() && m_created; }
    const QString& name() const { return m_name; }

    // The server's ODBC connection string pointed at this database (and other keys replaced).
    QString odbc(const QString& extra = QString()) const {
        // Replaces the Database value case-insensitively, where "Database=x;UID=u" becomes
        // "Database=submission_4242;UID=u". A non-empty extra is appended after a semicolon. A
        // string without a Database key is returned without one.
        QString text = m_serverOdbc;
        text.replace(QRegularExpression(QStringLiteral("Database=[^;]*"),
                                        QRegularExpression::CaseInsensitiveOption),
                     QStringLiteral("Database=") + m_name);
        return extra.isEmpty() ? text : text + QLatin1Char(';') + extra;
    }
    // Swaps in the user and password the same way. A key missing from the server string is not
    // added.
    QString odbcAs(const QString& user, const QString& password) const {
        QString text = odbc();
        text.replace(QRegularExpression(QStringLiteral("UID=[^;]*"),
                                        QRegularExpression::CaseInsensitiveOption),
                     QStringLiteral("UID=") + user);
        text.replace(QRegularExpression(QStringLiteral("PWD=[^;]*"),
                                        QRegularExpression::CaseInsensitiveOption),
                     QStringLiteral("PWD=") + password);
        return text;
    }
    ConnectionSettings settings() const {
        ConnectionSettings s;
        s.kind = DatabaseKind::Odbc;
        s.odbcConnectionString = odbc();
        return s;
    }

private:
    // Connects to the server string itself, not to m_name, because PostgreSQL cannot drop the
    // database a session is connected to. If opening fails, m_created keeps its previous value.
    void runOnServer(const QString& statement) {
        const QString connection = uniqueConnectionName(QStringLiteral("test-server"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), connection);
            db.setDatabaseName(m_serverOdbc);
            if (db.open()) {
                QSqlQuery query(db);
                m_created = query.exec(statement);
                if (!m_created)
                    qWarning("test server: %s", qPrintable(query.lastError().text()));
            }
        }
        // The QSqlDatabase handle has gone out of scope by now, as removeDatabase requires.
        QSqlDatabase::removeDatabase(connection);
    }

    QString m_serverOdbc;
    QString m_name;
    bool m_created = false;
};

// A second connection of the test's own, to look at what the program under test wrote.
class Inspector {
public:
    explicit Inspector(const ConnectionSettings& settings) : m_settings(settings) {
        m_name = uniqueConnectionName(QStringLiteral("test-inspector"));
        m_db = addConfiguredDatabase(settings, m_name);
        // An open failure is not reported here, so callers check isOpen().
        m_db.open();
    }
    ~Inspector() {
        m_db.close();
        // Drops this object's handle before removeDatabase, so the connection is no longer
        // referenced.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    bool isOpen() const { return m_db.isOpen(); }
    QSqlDatabase& database() { return m_db; }
    QString lastError() const { return m_lastError; }

    // Runs `statement` with `values` bound in order; true when it ran. `query` then holds the
    // result.
    bool run(QSqlQuery& query, const QString& statement, const QVariantList& values = {}) {
        // Replaces whatever query held before. The values bind in order to the statement's ?
        // placeholders.
        query = QSqlQuery(m_db);
        query.prepare(statement);
        for (const QVariant& value : values)
            query.addBindValue(value);
        const bool ok = query.exec();
        // Cleared on success, so it always describes the latest run.
        m_lastError = ok ? QString() : query.lastError().text();
        return ok;
    }
    bool run(const QString& statement, const QVariantList& values = {}) {
        QSqlQuery query;
        return run(query, statement, values);
    }
    QVariant scalar(const QString& statement, const QVariantList& values = {}) {
        QSqlQuery query;
        // Returns a null QVariant when the statement fails or yields no row. Otherwise it returns
        // the first column of the first row.
        if (!run(query, statement, values) || !query.next())
            return QVariant();
        return query.value(0);
    }

private:
    ConnectionSettings m_settings;
    QString m_name;
    QSqlDatabase m_db;
    QString m_lastError;
};
