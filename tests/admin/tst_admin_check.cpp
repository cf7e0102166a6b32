/*
 * Runs the built labcard-admin as a separate process for each data row and reads its report. Each
 * row gets a fresh SQLite file or PostgreSQL database from TestDatabase, with either the current
 * tables or an earlier set. init() gives each row its own numbered folder for the settings file,
 * machine store and offline queue; writeConfig writes the settings, storeUnit records the
 * computer's unit through the tool itself, and admin() runs the tool pointed at that folder. The
 * tests check the report's lines, the exit code, that no password is shown, and what the database
 * holds afterwards.
 */
#include "AdminTool.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include "services/offline/OfflineStore.h"

#include <QSqlDatabase>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// labcard-admin check and upgrade, run as an administrator runs them, against SQLite files and
// PostgreSQL databases made with the current tables and with those of an earlier labcard.
namespace {

// Whose login the settings name.
enum class Login {
    Owner,         // the database owner's (the test server's)
    Client,        // a computers' login in the role labcard_client, as the schema script shows
    WrongPassword, // the owner's name with a wrong password
    MissingFile,   // SQLite: a path where no database file is
};

// The client role's password; each check run verifies that it never appears in the output.
const QString kClientPassword = QStringLiteral("Stati0nSecret7");
// The rows look for the fragments "Wr0ng" and "Pa55" rather than the whole string, so a password
// shown cut up or quoted differently is still caught. Braces and semicolons have a meaning in an
// ODBC connection string.
const QString kWrongPassword = QStringLiteral("{Wr0ng;Pa55}}word}");

// Takes the first PWD= value up to the next semicolon, in any letter case: "Uid=x;Pwd=abc;Port=1"
// gives "abc". A string with no PWD gives an empty string, which the secret check skips.
QString passwordOf(const QString& odbc) {
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("PWD=([^;]*)"), QRegularExpression::CaseInsensitiveOption)
            .match(odbc);
    return match.hasMatch() ? match.captured(1) : QString();
}

// A computers' login in the role labcard_client, made as the schema script's closing comment
// shows, for as long as the object lives; nothing when `name` is empty.
class ClientRole {
public:
    // The name goes into the SQL unquoted, so it must be a plain identifier, such as the pid-based
    // name from initTestCase. Dropping first lets the create succeed even if a role of that name
    // is already on the server.
    ClientRole(TestDatabase& db, QString name) : m_db(db), m_name(std::move(name)) {
        if (m_name.isEmpty())
            return;
        m_db.exec(QStringLiteral("drop role if exists %1").arg(m_name));
        m_db.exec(QStringLiteral("create role %1 login password '%2' in role labcard_client")
                      .arg(m_name, kClientPassword));
    }
    ~ClientRole() {
        if (!m_name.isEmpty())
            m_db.exec(QStringLiteral("drop role if exists %1").arg(m_name));
    }
    // Copies are barred so that exactly one object drops the role, when its scope ends.
    ClientRole(const ClientRole&) = delete;
    ClientRole& operator=(const ClientRole&) = delete;

private:
    TestDatabase& m_db;
    QString m_name;
};

} // namespace

// QTest::addColumn and QFETCH only carry types known to the meta-type system, so the three enums
// used as columns are declared here.
Q_DECLARE_METATYPE(TestDatabase::Backend)
Q_DECLARE_METATYPE(TestDatabase::Schema)
Q_DECLARE_METATYPE(Login)

class TestAdminCheck : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void tellsWhetherAComputerCanRegister_data();
    void tellsWhetherAComputerCanRegister();
    void upgradeSaysWhatItChanged_data();
    void upgradeSaysWhatItChanged();
    void endsWithinTheTimeOutsOnALockedTable();
    void checksTheSessionEnd_data();
    void checksTheSessionEnd();

private:
    // A settings file for `db` with `login`, and the environment of a computer whose machine
    // store holds `unit` (none when 0) and whose offline queue is the test's own.
    QString writeConfig(const TestDatabase& db, Login login, bool offlineQueue);
    // Each run sees only this row's files: its settings, its machine store and its offline folder.
    // m_offlineStore's queue.db lies in that folder, so a registration the test queues is the one
    // the tool counts. LC_ALL pins the locale so the report does not follow the machine's setting.
    AdminRun admin(const QString& config, const QStringList& args) {
        return runAdmin(
            args, {{QStringLiteral("LABCARD_CONFIG"), config},
                   {QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8")},
                   {QStringLiteral("LABCARD_MACHINE_STORE"), m_machineStore},
                   {QStringLiteral("LABCARD_OFFLINE_DIR"), m_row + QStringLiteral("/offline")},
                   {QStringLiteral("LABCARD_DROP_HELPER"),
                    qEnvironmentVariable("LABCARD_BINARY_DIR") + QStringLiteral("/labcard-drop")}});
    }
    // Records the unit the way an administrator would, through the tool's machine set-unit. It
    // writes the row's machine store, so it needs the folder init() made and the same settings
    // file the later run uses.
    void storeUnit(const QString& config, int unit) {
        const AdminRun r = admin(
            config, {QStringLiteral("machine"), QStringLiteral("set-unit"), QString::number(unit)});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    }

    QTemporaryDir m_dir;
    // This row's folder: m_dir/1, m_dir/2 and so on, numbered by m_rows.
    QString m_row;
    QString m_machineStore;
    QString m_offlineStore;
    // The pid makes the name unique per process, so test programs sharing one server do not drop
    // each other's role; pid 4321 gives labcard_check_4321.
    QString m_clientRole;
    int m_rows = 0;
};

// A missing labcard-admin fails here once, before any row runs.
void TestAdminCheck::initTestCase() {
#ifdef Q_OS_WIN
    // There the machine store is the registry, which all test programs under wine share.
    QSKIP("the machine store of a Windows test run is the shared registry");
#endif
    QVERIFY2(QFile::exists(qEnvironmentVariable("LABCARD_ADMIN")),
             "labcard-admin is not built (LABCARD_ADMIN)");
    // Roles belong to the whole server, which other test programs share.
    m_clientRole = QStringLiteral("labcard_check_%1").arg(QCoreApplication::applicationPid());
}

// QtTest calls init before each row of a data-driven test, so every row starts in an empty folder,
// with no settings, machine store or queue left by an earlier row.
void TestAdminCheck::init() {
    m_row = m_dir.filePath(QString::number(++m_rows));
    QDir().mkpath(m_row);
    m_machineStore = m_row + QStringLiteral("/machine.reg");
    m_offlineStore = m_row + QStringLiteral("/offline/queue.db");
}

// For SQLite the file path is the test database's, or m_row/none.db for MissingFile, which nothing
// creates. For ODBC, Owner keeps the owner's string, while Client and WrongPassword swap in
// another login. The file gets no other lines unless the offline queue is asked for; callers
// append SessionEnd or CommandTimeout themselves.
QString TestAdminCheck::writeConfig(const TestDatabase& db, Login login, bool offlineQueue) {
    QString content;
    if (db.backend() == TestDatabase::Sqlite) {
        content = QStringLiteral("Database=sqlite\nSqlitePath=%1\n")
                      .arg(login == Login::MissingFile ? m_row + QStringLiteral("/none.db")
                                                       : db.connection().sqlitePath);
    } else {
        QString odbc = db.connection().odbcConnectionString;
        if (login == Login::Client)
            odbc = withLogin(odbc, m_clientRole, kClientPassword);
        else if (login == Login::WrongPassword)
            odbc = withLogin(odbc, QStringLiteral("labcard_owner"), kWrongPassword);
        content = QStringLiteral("Database=odbc\nConnectionString=%1\n").arg(odbc);
    }
    if (offlineQueue)
        content += QStringLiteral("OfflineQueue=on\n");
    return writeFile(m_row + QStringLiteral("/labcard.conf"), content.toUtf8());
}

void TestAdminCheck::tellsWhetherAComputerCanRegister_data() {
    QTest::addColumn<TestDatabase::Backend>("backend");
    QTest::addColumn<TestDatabase::Schema>("schema");
    QTest::addColumn<Login>("login");
    QTest::addColumn<QString>("change"); // run as the owner after the tables are made
    QTest::addColumn<int>("unit");       // this computer's stored unit; 0: none
    QTest::addColumn<bool>("offline");   // OfflineQueue=on, with one registration waiting
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("lines");   // each begins a line of the report
    QTest::addColumn<QStringList>("nowhere"); // appears nowhere in the output

    const auto S = TestDatabase::Sqlite;
    const auto P = TestDatabase::Postgres;
    const auto current = TestDatabase::Current;
    const auto earlier = TestDatabase::BeforeRegistrationId;
    // Starts with five spaces, the indent of advice under a warn or FAIL line.
    const QString upgrade = QStringLiteral("     run labcard-admin upgrade as the database owner");
    const QString noDjid = QStringLiteral("warn table jl has no registration id column djid");
    const QString written = QStringLiteral("ok   a registration can be written to jl");
    // Used as "nowhere": the output may not contain "warn" or "FAIL" anywhere, even inside another
    // line's text.
    const QStringList problems = {QStringLiteral("warn"), QStringLiteral("FAIL")};

    QTest::newRow("sqlite, current tables")
        << S << current << Login::Owner << QString() << 1001 << false << 0
        << QStringList{QStringLiteral("ok   settings read: "),
                       QStringLiteral("ok   database file opened: "),
                       QStringLiteral("ok   table dw readable"),
                       QStringLiteral("ok   unit 1001 of this computer is in dw: 示范学校"),
                       QStringLiteral("ok   table jl has the registration id djid and its unique "
                                      "index jl_djid"),
                       written,
                       QStringLiteral("ok   the database file and its folder are writable")}
        << problems;
    // The computers' login on PostgreSQL may insert into jl's columns and nothing else: the
    // check must get by with that.
    QTest::newRow("postgresql, current tables, the computers' login, offline queue")
        << P << current << Login::Client << QString() << 1001 << true << 0
        << QStringList{QStringLiteral("ok   server reached"),
                       QStringLiteral("ok   login accepted"),
                       QStringLiteral("ok   table dw readable"),
                       QStringLiteral("ok   unit 1001 of this computer is in dw"),
                       QStringLiteral("ok   table jl has the registration id djid and its unique "
                                      "index jl_djid"),
                       written,
                       QStringLiteral("ok   registrations from the offline queue can be written"),
                       QStringLiteral("ok   offline queue: 1 waiting, 0 refused")}
        << problems;
    // The client writes the eight columns into such a table: a computer can register.
    QTest::newRow("sqlite, earlier tables")
        << S << earlier << Login::Owner << QString() << 1001 << false << 0
        << QStringList{noDjid, upgrade, written} << QStringList{QStringLiteral("FAIL")};
    QTest::newRow("postgresql, earlier tables, the computers' login")
        << P << earlier << Login::Client << QString() << 1001 << false << 0
        << QStringList{noDjid, upgrade, written} << QStringList{QStringLiteral("FAIL")};
    // The earlier tables gave the role no right on sj, which queued registrations bring.
    QTest::newRow("postgresql, earlier tables, the computers' login, offline queue")
        << P << earlier << Login::Client << QString() << 1001 << true << 1
        << QStringList{noDjid, written,
                       QStringLiteral("FAIL registrations from the offline queue cannot be "
                                      "written: this login has no insert right on jl.sj\n")}
        << QStringList();
    // An expected line ending in a newline must match the whole line, because the test looks for
    // it at the start of the output or after a newline; here nothing may follow jl.djid.
    QTest::newRow("postgresql, no insert right on djid")
        << P << current << Login::Client
        << QStringLiteral("revoke insert (djid) on jl from labcard_client") << 1001 << false << 1
        << QStringList{QStringLiteral("FAIL a registration cannot be written: this login has no "
                                      "insert right on jl.djid\n")}
        << QStringList();
    // The revoke runs after the client role is made, so the role has lost the right before the
    // check reads dw.
    QTest::newRow("postgresql, dw not readable")
        << P << current << Login::Client
        << QStringLiteral("revoke select on dw from labcard_client") << 1001 << false << 1
        << QStringList{QStringLiteral("FAIL table dw is not readable: ")}
        << QStringList{QStringLiteral("ok   table dw readable")};
    // Beyond the failure itself, the report must not claim the server was reached and must show no
    // part of the wrong password.
    QTest::newRow("postgresql, wrong password")
        << P << current << Login::WrongPassword << QString() << 1001 << false << 1
        << QStringList{QStringLiteral("FAIL cannot connect to the database: "),
                       QStringLiteral("     the server was not reached or refused the login")}
        << QStringList{QStringLiteral("ok   server reached"), QStringLiteral("Wr0ng"),
                       QStringLiteral("Pa55")};
    QTest::newRow("sqlite, no database file")
        << S << current << Login::MissingFile << QString() << 1001 << false << 1
        << QStringList{QStringLiteral("FAIL cannot connect to the database: "),
                       QStringLiteral("     check SqlitePath in the settings; labcard-admin init")}
        << QStringList{QStringLiteral("ok   database file opened")};
    // The body adds unit 1001 to dw, not 4242, so the stored unit is missing and the exit code is
    // 1.
    QTest::newRow("unit not in dw")
        << S << current << Login::Owner << QString() << 4242 << false << 1
        << QStringList{QStringLiteral("FAIL unit 4242 of this computer is not in table dw"),
                       QStringLiteral("     add the unit (labcard-admin unit add 4242 --name")}
        << QStringList();
    // A computer not yet enrolled shows the enrolment panel: nothing wrong with the database.
    QTest::newRow("no unit stored")
        << S << current << Login::Owner << QString() << 0 << false << 0
        << QStringList{QStringLiteral("warn this computer has no unit (dwid) yet: labcard will "
                                      "show the enrolment panel"),
                       written}
        << QStringList{QStringLiteral("FAIL")};
}

void TestAdminCheck::tellsWhetherAComputerCanRegister() {
    QFETCH(TestDatabase::Backend, backend);
    QFETCH(TestDatabase::Schema, schema);
    QFETCH(Login, login);
    QFETCH(QString, change);
    QFETCH(int, unit);
    QFETCH(bool, offline);
    QFETCH(int, exitCode);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, nowhere);
    if (backend == TestDatabase::Postgres)
        LABCARD_REQUIRE_SERVICE(TestDatabase::postgresAvailable(),
                                "PostgreSQL test server (LABCARD_TEST_PG_ODBC)");

    TestDatabase db(backend, m_row, QStringLiteral("check"), schema);
    db.addUnit({1001, QStringLiteral("示范学校"), QStringLiteral("一班"), QString()});
    // Made before the change runs and kept until the function returns, so the role exists for the
    // whole check. Other logins get an empty name and no role.
    const ClientRole role(db, login == Login::Client ? m_clientRole : QString());
    if (!change.isEmpty())
        db.exec(change);
    const QString config = writeConfig(db, login, offline);
    // Rows with unit 0 store nothing, so the tool finds no unit for this computer.
    if (unit != 0)
        storeUnit(config, unit);
    // One registration for unit 1001 is queued. The OfflineStore is destroyed at the end of the
    // block, before the tool opens the same file, and the report must then say 1 waiting, 0
    // refused.
    if (offline) {
        OfflineStore queue(m_offlineStore);
        queue.append(QStringLiteral("22222222-0000-4000-8000-000000000001"),
                     {1001, QStringLiteral("10.0.0.1"), {}, {}, {}, QStringLiteral("张三"), {}, {}},
                     QDateTime::currentDateTime());
    }

    const AdminRun r = admin(config, {QStringLiteral("check")});
    // Failure messages and the absence checks use both streams; the expected lines are looked for
    // in standard output only.
    const QString shown = r.out + r.err;
    QVERIFY2(r.exitCode == exitCode, qPrintable(shown));
    // A line counts only at the start of the output or right after a newline, so the same text
    // inside another line does not satisfy it.
    for (const QString& line : lines)
        QVERIFY2(r.out.startsWith(line) || r.out.contains(QLatin1Char('\n') + line),
                 qPrintable(QStringLiteral("no line beginning \"%1\" in:\n%2").arg(line, shown)));
    for (const QString& text : nowhere)
        QVERIFY2(!shown.contains(text), qPrintable(shown));
    // The owner's password from the test server's connection string; it is empty when the string
    // has none, and an empty secret is not looked for.
    const QString password = passwordOf(db.connection().odbcConnectionString);
    for (const QString& secret : {password, kClientPassword})
        QVERIFY2(secret.isEmpty() || !shown.contains(secret), qPrintable(shown));
    // Every line is a verdict or, under a problem, what to do.
    for (const QString& line : r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        QVERIFY2(QRegularExpression(QStringLiteral("^(ok   |warn |FAIL |     )\\S"))
                     .match(line)
                     .hasMatch(),
                 qPrintable(line));
    // The check writes a trial registration and must roll it back, so db holds no registration
    // rows. The MissingFile row is skipped because its tool run pointed at another path than db's
    // file.
    if (login != Login::MissingFile)
        QCOMPARE(db.rows().size(), 0); // the tried registration was rolled back
}

void TestAdminCheck::upgradeSaysWhatItChanged_data() {
    QTest::addColumn<TestDatabase::Backend>("backend");
    QTest::addColumn<TestDatabase::Schema>("schema");
    QTest::addColumn<QStringList>("before"); // run as the owner on those tables first
    QTest::addColumn<QStringList>("changes");
    const QStringList both = {QStringLiteral("added column jl.djid"),
                              QStringLiteral("added unique index jl_djid")};
    // Builds the expected trigger line for a day count: bound(90) names 90 days in the text.
    auto bound = [](int days) {
        return QStringLiteral("added trigger jl_sj_in_window: a row's time jl.sj is taken only "
                              "from %1 days before the server's clock up to 5 minutes after it "
                              "(the days are jl_sj_window.max_age_days)")
            .arg(days);
    };
    const QString ends = QStringLiteral(
        "added table jlend, where computers with SessionEnd=on write when a session ended");
    const auto S = TestDatabase::Sqlite;
    const auto P = TestDatabase::Postgres;
    QTest::newRow("sqlite") << S << TestDatabase::BeforeRegistrationId << QStringList()
                            << both + QStringList{bound(90), ends};
    // On PostgreSQL, upgrade also grants the client role insert on djid and sj, and reports it
    // after the index and before the trigger.
    QTest::newRow("postgresql")
        << P << TestDatabase::BeforeRegistrationId << QStringList()
        << both + QStringList{QStringLiteral("granted insert on jl.djid, jl.sj to labcard_client"),
                              bound(90), ends};
    QTest::newRow("sqlite, with djid, without the bound")
        << S << TestDatabase::BeforeTimeBound << QStringList() << QStringList{bound(90), ends};
    QTest::newRow("postgresql, with djid, without the bound")
        << P << TestDatabase::BeforeTimeBound << QStringList() << QStringList{bound(90), ends};
    // Tables of the labcard before session ends.
    QTest::newRow("sqlite, without jlend")
        << S << TestDatabase::Current << QStringList{QStringLiteral("drop table jlend")}
        << QStringList{ends};
    QTest::newRow("postgresql, without jlend")
        << P << TestDatabase::Current << QStringList{QStringLiteral("drop table jlend")}
        << QStringList{ends};
    // The owner's own days stay when only the trigger has gone.
    QTest::newRow("sqlite, trigger dropped")
        << S << TestDatabase::Current
        << QStringList{QStringLiteral("update jl_sj_window set max_age_days = 120"),
                       QStringLiteral("drop trigger jl_sj_in_window")}
        << QStringList{bound(120)};
    QTest::newRow("postgresql, trigger dropped")
        << P << TestDatabase::Current
        << QStringList{QStringLiteral("update jl_sj_window set max_age_days = 120"),
                       QStringLiteral("drop trigger jl_sj_in_window on jl")}
        << QStringList{bound(120)};
}

// Tables of an earlier labcard: upgrade names each change, a second run has nothing to do, check
// then finds nothing to warn about, and the bound on a delivered row's time holds for the
// computers.
void TestAdminCheck::upgradeSaysWhatItChanged() {
    QFETCH(TestDatabase::Backend, backend);
    QFETCH(TestDatabase::Schema, schema);
    QFETCH(QStringList, before);
    QFETCH(QStringList, changes);
    if (backend == TestDatabase::Postgres)
        LABCARD_REQUIRE_SERVICE(TestDatabase::postgresAvailable(),
                                "PostgreSQL test server (LABCARD_TEST_PG_ODBC)");
    TestDatabase db(backend, m_row, QStringLiteral("upgrade"), schema);
    db.addUnit({1001, QStringLiteral("示范学校"), QString(), QString()});
    for (const QString& statement : before)
        db.exec(statement);
    // Settings with the offline queue on, since the test later retries queued registrations.
    const QString config = writeConfig(db, Login::Owner, true);
    storeUnit(config, 1001);
    { OfflineStore queue(m_offlineStore); } // the computer's queue, empty

    // The report is compared with the row's expected changes line for line and in order.
    AdminRun r = admin(config, {QStringLiteral("upgrade")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), changes);
    // A second upgrade must find nothing left to change and say exactly this one line.
    r = admin(config, {QStringLiteral("upgrade")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(r.out, QStringLiteral("nothing to do: the tables are up to date\n"));

    // On PostgreSQL as the computers' login, which now may write djid and sj.
    const bool server = backend == TestDatabase::Postgres;
    // The role is made only after upgrade, on the upgraded tables. SQLite has no logins, so it
    // checks again with the owner's settings.
    const ClientRole role(db, server ? m_clientRole : QString());
    const QString clientConfig = server ? writeConfig(db, Login::Client, true) : config;
    r = admin(clientConfig, {QStringLiteral("check")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    QVERIFY2(!r.out.contains(QLatin1String("warn")) && !r.out.contains(QLatin1String("FAIL")),
             qPrintable(r.out));
    QVERIFY2(r.out.contains(QLatin1String("ok   table jl has the registration id djid and its "
                                          "unique index jl_djid")),
             qPrintable(r.out));

    // A queued registration with a forged time stays aside with the server's reason; one
    // registered yesterday goes in.
    {
        // Two queued registrations: one stamped far in the future, well past 5 minutes after the
        // server's clock, which the trigger refuses, and one from a day ago, within the 90 or 120
        // days the rows leave.
        OfflineStore queue(m_offlineStore);
        const RegistrationRecord record{1001, QStringLiteral("10.0.0.1"), {}, {},
                                        {},   QStringLiteral("张三"),     {}, {}};
        queue.append(QStringLiteral("33333333-0000-4000-8000-000000000001"), record,
                     QDateTime(QDate(9999, 12, 31), QTime(23, 0)));
        queue.append(QStringLiteral("33333333-0000-4000-8000-000000000002"), record,
                     QDateTime::currentDateTime().addDays(-1));
    }
    // retry delivers what the server takes and sets aside what it refuses, leaving nothing
    // waiting.
    r = admin(clientConfig, {QStringLiteral("queue"), QStringLiteral("retry")});
    QVERIFY2(r.out.contains(QLatin1String("1 delivered, 1 refused, 0 still waiting")),
             qPrintable(r.out + r.err));
    // The refused entry is listed by its id with the server's reason, which names jl.sj.
    r = admin(clientConfig, {QStringLiteral("queue"), QStringLiteral("show")});
    QVERIFY2(r.out.contains(QLatin1String("refused\t33333333-0000-4000-8000-000000000001")) &&
                 r.out.contains(QLatin1String("jl.sj")),
             qPrintable(r.out));
    // Only the registration from a day ago reached the database.
    QCOMPARE(db.rows().size(), 1);
}

// dw held by another session, as a long report might: the check gives up after the computers'
// command time-out, as they would, and says so.
// SessionEnd=on: the end of a session tried as the computers' login writes it, and rolled back.
void TestAdminCheck::checksTheSessionEnd_data() {
    QTest::addColumn<TestDatabase::Backend>("backend");
    QTest::addColumn<QString>("change"); // run as the owner after the tables are made
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("line");
    const QString ok = QStringLiteral("ok   the end of a session can be written to jlend");
    const QString refused =
        QStringLiteral("FAIL SessionEnd=on, but the end of a session cannot be written to jlend: ");
    QTest::newRow("sqlite") << TestDatabase::Sqlite << QString() << 0 << ok;
    QTest::newRow("postgresql, the computers' login")
        << TestDatabase::Postgres << QString() << 0 << ok;
    // Without jlend the insert fails on SQLite just as it does on PostgreSQL without the right;
    // both rows exit 1 with the same prefix.
    QTest::newRow("sqlite, not upgraded")
        << TestDatabase::Sqlite << QStringLiteral("drop table jlend") << 1 << refused;
    QTest::newRow("postgresql, no right on jlend")
        << TestDatabase::Postgres
        << QStringLiteral("revoke insert (djid, sj, how) on jlend from labcard_client") << 1
        << refused;
}

void TestAdminCheck::checksTheSessionEnd() {
    QFETCH(TestDatabase::Backend, backend);
    QFETCH(QString, change);
    QFETCH(int, exitCode);
    QFETCH(QString, line);
    const bool postgres = backend == TestDatabase::Postgres;
    if (postgres)
        LABCARD_REQUIRE_SERVICE(TestDatabase::postgresAvailable(),
                                "PostgreSQL test server (LABCARD_TEST_PG_ODBC)");
    // No schema is passed, so TestDatabase's default tables are used.
    TestDatabase db(backend, m_row, QStringLiteral("check_ends"));
    db.addUnit({1001, QStringLiteral("示范学校"), QStringLiteral("一班"), QString()});
    const ClientRole role(db, postgres ? m_clientRole : QString());
    if (!change.isEmpty())
        db.exec(change);
    const QString config = writeConfig(db, postgres ? Login::Client : Login::Owner, false);
    // writeConfig has no SessionEnd parameter, so the line is appended to the file it wrote.
    QFile file(config);
    QVERIFY(file.open(QIODevice::Append));
    file.write("SessionEnd=on\n");
    file.close();
    storeUnit(config, 1001);

    const AdminRun r = admin(config, {QStringLiteral("check")});
    QVERIFY2(r.exitCode == exitCode, qPrintable(r.out + r.err));
    // The verdict is looked for after a newline, so it must not be the report's first line.
    QVERIFY2(r.out.contains(QLatin1Char('\n') + line), qPrintable(r.out));
    if (exitCode == 0) {
        // A separate connection counts jlend: the trial end was rolled back, so the table holds no
        // row.
        Inspector rows(db.connection());
        QCOMPARE(rows.scalar(QStringLiteral("select count(*) from jlend")).toInt(), 0);
    } else {
        // Both refusal rows must also tell the owner to run upgrade.
        QVERIFY2(r.out.contains(QLatin1String("run labcard-admin upgrade")), qPrintable(r.out));
    }
}

void TestAdminCheck::endsWithinTheTimeOutsOnALockedTable() {
    LABCARD_REQUIRE_SERVICE(TestDatabase::postgresAvailable(),
                            "PostgreSQL test server (LABCARD_TEST_PG_ODBC)");
    TestDatabase db(TestDatabase::Postgres, m_row, QStringLiteral("locked"));
    db.addUnit({1001, QStringLiteral("示范学校"), QString(), QString()});
    QString config = writeConfig(db, Login::Owner, false);
    storeUnit(config, 1001);
    QFile file(config);
    QVERIFY(file.open(QIODevice::Append));
    // CommandTimeout=2 is appended after the unit is stored, so only the check runs under it.
    file.write("CommandTimeout=2\n");
    file.close();

    // A second connection takes an access exclusive lock on dw inside an open transaction, which
    // blocks even reads of the table until the transaction ends.
    Inspector holder(db.connection());
    QVERIFY(holder.isOpen());
    QVERIFY(holder.database().transaction());
    QVERIFY2(holder.run(QStringLiteral("lock table dw in access exclusive mode")),
             qPrintable(holder.lastError()));
    const AdminRun r = admin(config, {QStringLiteral("check")});
    // The lock is released only after the tool has returned, so the whole check runs against the
    // locked table.
    holder.database().rollback();
    // The tool must fail rather than report dw as readable.
    QVERIFY2(r.exitCode == 1, qPrintable(r.out + r.err));
    QVERIFY2(r.out.contains(QLatin1String("\nFAIL ")), qPrintable(r.out));
    QVERIFY2(!r.out.contains(QLatin1String("ok   table dw readable")), qPrintable(r.out));
}

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestAdminCheck)
#include "tst_admin_check.moc"
