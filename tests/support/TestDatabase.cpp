/*
 * Sets up the databases tests run against: an SQLite file in the test's folder, or a database of
 * its own on the PostgreSQL server named by LABCARD_TEST_PG_ODBC. Each is filled from a schema
 * script read under LABCARD_SOURCE_DIR, statement by statement. Every Qt SQL connection gets a
 * fresh name and is removed once its handles are gone. Setup failures call qFatal and end the test
 * program.
 */
#include "TestDatabase.h"

#include "services/database/SqlConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QUuid>

namespace {

QString uniqueName() {
    // Id128 gives 32 hex digits with no braces or dashes, so "t" plus 12 of them is a 13-character
    // name that starts with a letter and is new on each call.
    return QStringLiteral("t") + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// The statements of a schema script (`file` relative to the source tree): comment lines dropped,
// split at a semicolon that ends a line (not inside a $$ block), as the scripts are written; a
// trigger's body keeps its inner semicolons within a line.
QStringList schemaStatements(const QString& file) {
    // An unset LABCARD_SOURCE_DIR gives an empty QDir path, so the file is looked up relative to
    // the current directory.
    QFile script(QDir(qEnvironmentVariable("LABCARD_SOURCE_DIR")).filePath(file));
    if (!script.open(QIODevice::ReadOnly))
        qFatal("cannot read the schema %s", qPrintable(script.fileName()));
    QStringList statements;
    QString current;
    bool inBlock = false;
    for (const QString& line : QString::fromUtf8(script.readAll()).split(QLatin1Char('\n'))) {
        // Comment lines are dropped only outside a $$ block, so a line starting with -- inside a
        // function body is kept.
        if (!inBlock && line.trimmed().startsWith(QStringLiteral("--")))
            continue;
        current += line + QLatin1Char('\n');
        // An odd count of $$ on a line toggles the block: "as $$ begin" opens it, and "end; $$;"
        // closes it and ends the statement. "$$ select 1; $$;" holds two, so the state is
        // unchanged and that line can end a statement.
        if (line.count(QStringLiteral("$$")) % 2 == 1)
            inBlock = !inBlock;
        if (!inBlock && line.trimmed().endsWith(QLatin1Char(';'))) {
            statements.append(current.trimmed().chopped(1));
            current.clear();
        }
    }
    // A last statement without a closing semicolon is still run.
    if (!current.trimmed().isEmpty())
        statements.append(current.trimmed());
    return statements;
}

void mustExec(QSqlQuery& query, const QString& sql) {
    if (!query.exec(sql))
        qFatal("test database: %s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
}

} // namespace

bool PostgresTestServer::available() {
    return !qEnvironmentVariableIsEmpty("LABCARD_TEST_PG_ODBC");
}

// The first case-sensitive Port= is read: "Server=localhost;Port=5433" gives 5433, and a string
// without Port= gives 0.
quint16 PostgresTestServer::port() {
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("Port=(\\d+)"))
                                              .match(qEnvironmentVariable("LABCARD_TEST_PG_ODBC"));
    return match.hasMatch() ? quint16(match.captured(1).toUInt()) : 0;
}

OwnPostgresDatabase::OwnPostgresDatabase(const QString& prefix) {
    if (!PostgresTestServer::available())
        return;
    // The process id keeps two test programs using the same prefix apart: prefix labcard_app_x in
    // process 4711 gives labcard_app_x_4711.
    m_name = QStringLiteral("%1_%2").arg(prefix).arg(QCoreApplication::applicationPid());
    // A database already holding this name is dropped first, with its sessions forced closed.
    // Create runs only after a successful drop, and any failure leaves m_created false, so
    // available() is false and the destructor drops nothing.
    QString error = execOnServer(QStringLiteral("drop database if exists %1 with (force)"));
    if (error.isEmpty())
        error = execOnServer(QStringLiteral("create database %1 encoding 'UTF8'"));
    m_created = error.isEmpty();
    if (!m_created)
        qWarning("test server: %s", qPrintable(error));
}

OwnPostgresDatabase::~OwnPostgresDatabase() {
    if (m_created)
        execOnServer(QStringLiteral("drop database if exists %1 with (force)"));
}

QString OwnPostgresDatabase::odbc(const QString& extra) const {
    QString text = qEnvironmentVariable("LABCARD_TEST_PG_ODBC");
    // Only an existing Database= key is rewritten, ignoring case: "DSN=pg;database=postgres;UID=u"
    // becomes "DSN=pg;Database=<name>;UID=u".
    text.replace(QRegularExpression(QStringLiteral("Database=[^;]*"),
                                    QRegularExpression::CaseInsensitiveOption),
                 QStringLiteral("Database=") + m_name);
    return extra.isEmpty() ? text : text + QLatin1Char(';') + extra;
}

QString withLogin(QString odbc, const QString& user, const QString& password) {
    odbc.replace(
        QRegularExpression(QStringLiteral("UID=[^;]*"), QRegularExpression::CaseInsensitiveOption),
        QStringLiteral("UID=") + user);
    odbc.replace(
        QRegularExpression(QStringLiteral("PWD=[^;]*"), QRegularExpression::CaseInsensitiveOption),
        QStringLiteral("PWD=") + password);
    return odbc;
}

QString OwnPostgresDatabase::odbcAs(const QString& user, const QString& password) const {
    return withLogin(odbc(), user, password);
}

ConnectionSettings OwnPostgresDatabase::settings() const {
    ConnectionSettings s;
    s.kind = DatabaseKind::Odbc;
    s.odbcConnectionString = odbc();
    return s;
}

// Opens a short-lived connection with the unchanged server string, so the statement runs in the
// database that string names rather than in this one; %1 becomes m_name.
QString OwnPostgresDatabase::execOnServer(const QString& statement) const {
    const QString connection = uniqueName();
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), connection);
        db.setDatabaseName(qEnvironmentVariable("LABCARD_TEST_PG_ODBC"));
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            QSqlQuery query(db);
            if (!query.exec(statement.arg(m_name)))
                error = query.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return error;
}

TestDatabase::TestDatabase(Backend backend, const QString& folder, const QString& name,
                           Schema schemaVersion)
    : m_backend(backend), m_folder(folder), m_connectionName(uniqueName()) {
    QSqlDatabase database;
    QString schema;
    if (backend == Sqlite) {
        // The SQLite file is always folder/db/labcard.db; mkpath creates the db subfolder first,
        // because opening the file needs its directory.
        QDir(folder).mkpath(QStringLiteral("db"));
        const QString path = QDir(folder).filePath(QStringLiteral("db/labcard.db"));
        database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        database.setDatabaseName(path);
        m_connection.kind = DatabaseKind::Sqlite;
        m_connection.sqlitePath = path;
        schema = QStringLiteral("sqlite.sql");
    } else {
        // An unset server variable or a failed create both leave available() false here, and that
        // ends the program.
        m_postgres = std::make_unique<OwnPostgresDatabase>(QStringLiteral("labcard_app_") + name);
        if (!m_postgres->available())
            qFatal("cannot make a database on the PostgreSQL test server");
        m_connection = m_postgres->settings();
        database = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_connectionName);
        database.setDatabaseName(m_connection.odbcConnectionString);
        schema = QStringLiteral("postgresql.sql");
    }
    if (!database.open())
        qFatal("cannot open the test database: %s", qPrintable(database.lastError().text()));
    // Any schema other than Current and BeforeRegistrationId, that is BeforeTimeBound, takes the
    // schema-before-sj-bound folder; the script's file name comes from the backend.
    const QString schemaFolder = schemaVersion == Current ? QStringLiteral("schema/")
                                 : schemaVersion == BeforeRegistrationId
                                     ? QStringLiteral("tests/support/schema-before-djid/")
                                     : QStringLiteral("tests/support/schema-before-sj-bound/");
    QSqlQuery query(database);
    // Statements run in script order on one query; the first failure ends the program and reports
    // that statement's text.
    for (const QString& sql : schemaStatements(schemaFolder + schema))
        mustExec(query, sql);
}

TestDatabase::~TestDatabase() {
    {
        QSqlDatabase database = QSqlDatabase::database(m_connectionName, false);
        if (!m_stationRole.isEmpty()) {
            QSqlQuery query(database);
            // drop owned by removes the role's privileges and objects in this database, which must
            // happen before the role can be dropped from the server's database below.
            query.exec(QStringLiteral("drop owned by %1").arg(m_stationRole));
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    // m_postgres is still alive in this body, so the role goes before the member's own destructor
    // drops the database.
    if (!m_stationRole.isEmpty())
        // execOnServer puts the database's name in for %1; the role is named after it.
        m_postgres->execOnServer(QStringLiteral("drop role if exists %1_station"));
}

ConnectionSettings TestDatabase::stationConnection() {
    if (m_backend != Postgres)
        qFatal("a computers' login exists on the database servers only");
    // Each call sets a fresh password. The first call creates the role <database>_station in
    // labcard_client and grants it connect; later calls only change the password, so settings
    // returned earlier stop logging in.
    const QString password = QUuid::createUuid().toString(QUuid::Id128);
    if (m_stationRole.isEmpty()) {
        m_stationRole = m_postgres->name() + QStringLiteral("_station");
        QSqlQuery query(db());
        mustExec(query, QStringLiteral("create role %1 login password '%2' in role labcard_client")
                            .arg(m_stationRole, password));
        mustExec(query, QStringLiteral("grant connect on database %1 to %2")
                            .arg(m_postgres->name(), m_stationRole));
    } else {
        QSqlQuery query(db());
        mustExec(query, QStringLiteral("alter role %1 password '%2'").arg(m_stationRole, password));
    }
    ConnectionSettings station = m_connection;
    station.odbcConnectionString = m_postgres->odbcAs(m_stationRole, password);
    return station;
}

QSqlDatabase TestDatabase::db() {
    return QSqlDatabase::database(m_connectionName);
}

void TestDatabase::addUnit(const UnitFixture& unit) {
    QSqlQuery query(db());
    query.prepare(QStringLiteral("insert into dw (bzid, name, bjlist, zdy) values (?, ?, ?, ?)"));
    query.addBindValue(unit.bzid);
    query.addBindValue(unit.name);
    query.addBindValue(unit.bjlist);
    query.addBindValue(unit.zdy);
    if (!query.exec())
        qFatal("cannot add unit: %s", qPrintable(query.lastError().text()));
}

void TestDatabase::exec(const QString& sql) {
    QSqlQuery query(db());
    mustExec(query, sql);
}

void TestDatabase::execOnServer(const QString& sql) {
    const QString error = m_postgres ? m_postgres->execOnServer(sql) : QStringLiteral("no server");
    if (!error.isEmpty())
        qFatal("test server: %s: %s", qPrintable(sql), qPrintable(error));
}

// Columns stay QVariant, so a NULL cell remains a null value distinct from an empty string; rows
// come back ordered by id.
QList<JlRow> TestDatabase::rows() {
    QSqlQuery query(db());
    mustExec(
        query,
        QStringLiteral("select dwid, ip, mac, class, jsjbh, name, zdy1, zdy2 from jl order by id"));
    QList<JlRow> result;
    while (query.next()) {
        JlRow row;
        row.dwid = query.value(0);
        row.ip = query.value(1);
        row.mac = query.value(2);
        row.klass = query.value(3);
        row.jsjbh = query.value(4);
        row.name = query.value(5);
        row.zdy1 = query.value(6);
        row.zdy2 = query.value(7);
        result.append(row);
    }
    return result;
}

Inspector::Inspector(const ConnectionSettings& settings) {
    m_name = uniqueConnectionName(QStringLiteral("test-inspector"));
    m_db = addConfiguredDatabase(settings, m_name);
    m_db.open();
}

Inspector::~Inspector() {
    m_db.close();
    // The member's handle is released before removeDatabase, so no copy of the connection is still
    // in use.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

bool Inspector::run(QSqlQuery& query, const QString& statement, const QVariantList& values) {
    // A fresh query on m_db replaces whatever the caller's query held; m_lastError is cleared on
    // success and set from the query on failure.
    query = QSqlQuery(m_db);
    query.prepare(statement);
    for (const QVariant& value : values)
        query.addBindValue(value);
    const bool ok = query.exec();
    m_lastError = ok ? QString() : query.lastError().text();
    return ok;
}

bool Inspector::run(const QString& statement, const QVariantList& values) {
    QSqlQuery query;
    return run(query, statement, values);
}

QVariant Inspector::scalar(const QString& statement, const QVariantList& values) {
    QSqlQuery query;
    // Returns the first column of the first row, or a null QVariant when the statement fails or
    // returns no rows; a SQL NULL also comes back null.
    if (!run(query, statement, values) || !query.next())
        return QVariant();
    return query.value(0);
}
