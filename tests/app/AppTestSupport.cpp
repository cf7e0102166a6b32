#include "AppTestSupport.h"

#include "services/Failure.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QWidget>
#include <QtTest>

DialogLog::DialogLog() {
    Dialogs::setObserver([this](const DialogRecord& record) {
        boxes.append(record);
        if (onOpen)
            onOpen(record);
    });
}

DialogLog::~DialogLog() {
    Dialogs::setObserver({});
}

QStringList DialogLog::texts() const {
    QStringList result;
    for (const DialogRecord& box : boxes)
        result.append(box.text);
    return result;
}

int DialogLog::count(DialogKind kind) const {
    int n = 0;
    for (const DialogRecord& box : boxes)
        n += box.kind == kind ? 1 : 0;
    return n;
}

void RecordingBrowser::OpenUrlInBrowser(const QString& url) {
    if (!failure.isEmpty())
        throw Failure(failure);
    opened.append(url);
}

QString FixedHost::GetLocalIp() {
    if (!ipFailure.isEmpty())
        throw Failure(ipFailure);
    return ip;
}

namespace {

QString uniqueName() {
    return QStringLiteral("t") + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// The statements of one of the project's schema scripts: comment lines dropped, split at the
// semicolons that end a statement (not those inside a $$ block).
QStringList schemaStatements(const QString& file) {
    QFile script(QDir(qEnvironmentVariable("LABCARD_SOURCE_DIR"))
                     .filePath(QStringLiteral("schema/") + file));
    if (!script.open(QIODevice::ReadOnly))
        qFatal("cannot read the schema %s", qPrintable(script.fileName()));
    QString text;
    for (const QString& line : QString::fromUtf8(script.readAll()).split(QLatin1Char('\n'))) {
        if (!line.trimmed().startsWith(QStringLiteral("--")))
            text += line + QLatin1Char('\n');
    }
    QStringList statements;
    QString current;
    bool inBlock = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.mid(i, 2) == QStringLiteral("$$")) {
            inBlock = !inBlock;
            current += QStringLiteral("$$");
            ++i;
            continue;
        }
        if (text[i] == QLatin1Char(';') && !inBlock) {
            if (!current.trimmed().isEmpty())
                statements.append(current.trimmed());
            current.clear();
            continue;
        }
        current += text[i];
    }
    if (!current.trimmed().isEmpty())
        statements.append(current.trimmed());
    return statements;
}

void mustExec(QSqlQuery& query, const QString& sql) {
    if (!query.exec(sql))
        qFatal("test database: %s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
}

} // namespace

bool TestDatabase::postgresAvailable() {
    return !qEnvironmentVariableIsEmpty("LABCARD_TEST_PG_ODBC");
}

quint16 TestDatabase::postgresPort() {
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("Port=(\\d+)"))
                                              .match(qEnvironmentVariable("LABCARD_TEST_PG_ODBC"));
    return match.hasMatch() ? quint16(match.captured(1).toUInt()) : 0;
}

TestDatabase::TestDatabase(Backend backend, const QString& folder, const QString& name)
    : m_backend(backend), m_folder(folder), m_connectionName(uniqueName()) {
    if (backend == Sqlite) {
        QDir(folder).mkpath(QStringLiteral("db"));
        const QString path = QDir(folder).filePath(QStringLiteral("db/labcard.db"));
        QSqlDatabase database =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        database.setDatabaseName(path);
        if (!database.open())
            qFatal("cannot create %s", qPrintable(path));
        QSqlQuery query(database);
        for (const QString& sql : schemaStatements(QStringLiteral("sqlite.sql")))
            mustExec(query, sql);
        m_connection.kind = DatabaseKind::Sqlite;
        m_connection.sqlitePath = path;
        return;
    }

    // A database of this test's own, so tests running side by side never meet.
    m_pgDatabase = QStringLiteral("labcard_app_") + name;
    const QString base = qEnvironmentVariable("LABCARD_TEST_PG_ODBC");
    {
        const QString adminName = m_connectionName + QStringLiteral("_admin");
        {
            QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), adminName);
            admin.setDatabaseName(base);
            if (!admin.open())
                qFatal("cannot reach the PostgreSQL test server: %s",
                       qPrintable(admin.lastError().text()));
            QSqlQuery query(admin);
            mustExec(query,
                     QStringLiteral("drop database if exists %1 with (force)").arg(m_pgDatabase));
            mustExec(query, QStringLiteral("create database %1 encoding 'UTF8'").arg(m_pgDatabase));
            admin.close();
        }
        QSqlDatabase::removeDatabase(adminName);
    }
    QString own = base;
    own.replace(QRegularExpression(QStringLiteral("Database=[^;]*")),
                QStringLiteral("Database=") + m_pgDatabase);
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_connectionName);
    database.setDatabaseName(own);
    if (!database.open())
        qFatal("cannot open %s: %s", qPrintable(m_pgDatabase),
               qPrintable(database.lastError().text()));
    QSqlQuery query(database);
    for (const QString& sql : schemaStatements(QStringLiteral("postgresql.sql")))
        mustExec(query, sql);
    m_connection.kind = DatabaseKind::Odbc;
    m_connection.odbcConnectionString = own;
}

TestDatabase::~TestDatabase() {
    {
        QSqlDatabase database = QSqlDatabase::database(m_connectionName, false);
        database.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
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
    const QString adminName = m_connectionName + QStringLiteral("_server");
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), adminName);
        admin.setDatabaseName(qEnvironmentVariable("LABCARD_TEST_PG_ODBC"));
        if (!admin.open())
            qFatal("cannot reach the PostgreSQL test server: %s",
                   qPrintable(admin.lastError().text()));
        QSqlQuery query(admin);
        mustExec(query, sql.arg(m_pgDatabase));
        admin.close();
    }
    QSqlDatabase::removeDatabase(adminName);
}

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

void useMachineStore(const QString& path) {
    qputenv("LABCARD_MACHINE_STORE", path.toLocal8Bit());
}

namespace {
std::unique_ptr<MachineSettings> openStore() {
    std::unique_ptr<MachineSettings> settings = createMachineSettings(SettingsAccess::Full);
    if (!settings->OpenKey(kMachineKeyPath, true))
        qFatal("cannot open the machine store");
    return settings;
}
} // namespace

void storeInteger(const QString& name, qint32 value) {
    std::unique_ptr<MachineSettings> settings = openStore();
    settings->WriteInteger(name, value);
    settings->CloseKey();
}

void storeString(const QString& name, const QString& value) {
    std::unique_ptr<MachineSettings> settings = openStore();
    settings->WriteString(name, value);
    settings->CloseKey();
}

bool storeHasValue(const QString& name) {
    std::unique_ptr<MachineSettings> settings = createMachineSettings(SettingsAccess::Read);
    return settings->OpenKey(kMachineKeyPath, false) && settings->ValueExists(name);
}

std::optional<QString> storedString(const QString& name) {
    std::unique_ptr<MachineSettings> settings = createMachineSettings(SettingsAccess::Read);
    if (!settings->OpenKey(kMachineKeyPath, false) || !settings->ValueExists(name))
        return std::nullopt;
    return settings->ReadString(name);
}

std::optional<qint32> storedInteger(const QString& name) {
    std::unique_ptr<MachineSettings> settings = createMachineSettings(SettingsAccess::Read);
    if (!settings->OpenKey(kMachineKeyPath, false) || !settings->ValueExists(name))
        return std::nullopt;
    return settings->ReadInteger(name);
}

std::unique_ptr<Program> makeProgram(const ConnectionSettings& connection, const QString& idFolder,
                                     ProgramParts parts, const QString& browserCommand) {
    InstallationSettings settings;
    settings.connection = connection;
    settings.registrationPageUrl = ProgramHarness::kRegistrationPage;
    settings.browserCommand = browserCommand;
    parts.idFileFolder = idFolder;
    return std::make_unique<Program>(settings, std::move(parts));
}

ProgramHarness::ProgramHarness(const ConnectionSettings& connection, const QString& idFolder) {
    ProgramParts parts;
    auto browser = std::make_unique<RecordingBrowser>();
    auto host = std::make_unique<FixedHost>();
    m_browser = browser.get();
    m_host = host.get();
    parts.browser = std::move(browser);
    parts.host = std::move(host);
    std::shared_ptr<int> writes = m_writeAccessors;
    parts.machineSettings = [writes](SettingsAccess access) {
        if (access == SettingsAccess::Full)
            ++*writes;
        return createMachineSettings(access);
    };
    m_program = makeProgram(connection, idFolder, std::move(parts));
}

ProgramHarness::~ProgramHarness() = default;

bool activate(QWidget& window) {
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

std::unique_ptr<ProgramHarness> startedProgram(const ConnectionSettings& connection,
                                               const QString& idFolder) {
    auto harness = std::make_unique<ProgramHarness>(connection, idFolder);
    if (!harness->start())
        qFatal("the program ended at start");
    return harness;
}
