#pragma once

#include "services/settings/InstallationSettings.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <memory>

// The PostgreSQL test server scripts/test starts, reached through psqlODBC
// (LABCARD_TEST_PG_ODBC); without it the tests that need it skip.
namespace PostgresTestServer {
bool available();
// The server's TCP port, for a relay put in front of it; 0 without a server.
quint16 port();
} // namespace PostgresTestServer

// The ODBC connection string `odbc` with the login `user` and `password` in place of its own.
QString withLogin(QString odbc, const QString& user, const QString& password);

// A PostgreSQL database of the test program's own on the test server, so test programs running
// side by side never meet in the same tables. Empty when made; dropped again when the object goes.
class OwnPostgresDatabase {
public:
    explicit OwnPostgresDatabase(const QString& prefix);
    ~OwnPostgresDatabase();
    OwnPostgresDatabase(const OwnPostgresDatabase&) = delete;
    OwnPostgresDatabase& operator=(const OwnPostgresDatabase&) = delete;

    bool available() const { return !m_name.isEmpty() && m_created; }
    const QString& name() const { return m_name; }

    // The server's ODBC connection string pointed at this database (and `extra` keys appended).
    QString odbc(const QString& extra = QString()) const;
    QString odbcAs(const QString& user, const QString& password) const;
    ConnectionSettings settings() const;

    // Runs a statement in the server's own database, for what a database cannot do to itself;
    // %1 in it is this database's name. Returns the server's error text, empty when it ran.
    QString execOnServer(const QString& statement) const;

private:
    QString m_name;
    bool m_created = false;
};

// The database a test runs the program against, with the project's schema: an SQLite file in a
// folder of the test's, or a database of its own on the PostgreSQL test server.
struct UnitFixture {
    qint32 bzid = 1001;
    QString name;
    QString bjlist;
    QString zdy;
};

struct JlRow {
    QVariant dwid, ip, mac, klass, jsjbh, name, zdy1, zdy2;
};

class TestDatabase {
public:
    enum Backend { Sqlite, Postgres };
    // Current: the project's schema/ scripts. BeforeRegistrationId: the tables an earlier labcard
    // made, without jl.djid (tests/support/schema-before-djid), as a site that has not run
    // labcard-admin upgrade still has them. BeforeTimeBound: those of the labcard after it, with
    // djid but without the bound on a delivered row's time sj (schema-before-sj-bound).
    enum Schema { Current, BeforeRegistrationId, BeforeTimeBound };
    TestDatabase(Backend backend, const QString& folder, const QString& name,
                 Schema schema = Current);
    ~TestDatabase();
    static bool postgresAvailable() { return PostgresTestServer::available(); }
    static quint16 postgresPort() { return PostgresTestServer::port(); }

    ConnectionSettings connection() const { return m_connection; }
    void addUnit(const UnitFixture& unit);
    void exec(const QString& sql);
    // PostgreSQL: runs a statement from the server's test database, for what a database cannot
    // do to itself. %1 in it is this test's database.
    void execOnServer(const QString& sql);
    QList<JlRow> rows();
    Backend backend() const { return m_backend; }
    // PostgreSQL: the connection of a computers' login, a role in labcard_client made for this
    // database (and dropped with it), with exactly the rights the schema gives the computers.
    ConnectionSettings stationConnection();
    QString sqliteFolder() const { return m_folder; }

private:
    QSqlDatabase db();
    Backend m_backend;
    QString m_folder;
    QString m_connectionName;
    std::unique_ptr<OwnPostgresDatabase> m_postgres;
    ConnectionSettings m_connection;
    QString m_stationRole;
};

// A second connection of the test's own, to look at what the program under test wrote.
class Inspector {
public:
    explicit Inspector(const ConnectionSettings& settings);
    ~Inspector();
    Inspector(const Inspector&) = delete;
    Inspector& operator=(const Inspector&) = delete;

    bool isOpen() const { return m_db.isOpen(); }
    QSqlDatabase& database() { return m_db; }
    QString lastError() const { return m_lastError; }

    // Runs `statement` with `values` bound in order; true when it ran. `query` then holds the
    // result.
    bool run(QSqlQuery& query, const QString& statement, const QVariantList& values = {});
    bool run(const QString& statement, const QVariantList& values = {});
    QVariant scalar(const QString& statement, const QVariantList& values = {});

private:
    QString m_name;
    QSqlDatabase m_db;
    QString m_lastError;
};
