/*
 * Checks RecordDatabase, the gateway's client of the unit table dw and the registration table jl,
 * against fresh SQLite files, a PostgreSQL test server when one is configured, and local TCP
 * listeners or a fake TDS server standing in for SQL Server. Most data-driven tests carry a
 * "backend" column and get a fresh database for each row, built either by freshDatabase or by
 * TestDatabase in a chosen schema version. Each test then compares the exact statement text
 * RecordDatabase last ran, the rows an Inspector reads back over its own connection, and the
 * exception type thrown. The observer installed in init records every dialog, so each test can
 * also check whether the user was told of a failure.
 */
#include "FakeTdsServer.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"

#include "admin/AdminDatabase.h"
#include "screens/Dialogs.h"
#include "services/Failure.h"
#include "services/database/RecordDatabase.h"
#include "services/database/SqlSession.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include <limits>

// Registered so that RegistrationRecord can serve as a QTest column type;
// addColumn<RegistrationRecord> and QFETCH of that column both need the metatype.
Q_DECLARE_METATYPE(RegistrationRecord)

class TestRecordDatabase : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs initTestCase once before every test function, and init and cleanup around each
    // data row of each function.
    void initTestCase();
    // Installs the dialog observer afresh for every row, so m_dialogs only ever holds the dialogs
    // of the row now running.
    void init();
    // Removes the observer so that no dialog shown after the row lands in m_dialogs or calls into
    // this object.
    void cleanup();

    void findUnit_data();
    void findUnit();
    void unitExists_data();
    void unitExists();
    void insertStoresTextsUnchanged_data();
    void insertStoresTextsUnchanged();
    void insertWritesEmptyTextsAsEmptyStrings_data();
    void insertWritesEmptyTextsAsEmptyStrings();
    void failedStatementRaisesAndKeepsConnection_data();
    void failedStatementRaisesAndKeepsConnection();
    void closeConnection_data();
    void closeConnection();
    void commandTimeoutEndsABlockedStatement_data();
    void commandTimeoutEndsABlockedStatement();
    void earlierTableGetsEveryRegistration_data();
    void earlierTableGetsEveryRegistration();
    void refusedRowIsNeverTakenForWritten_data();
    void refusedRowIsNeverTakenForWritten();
    void sameRegistrationTwiceIsOneRow_data();
    void sameRegistrationTwiceIsOneRow();
    void deliveredTimeMustLieInTheServersBound_data();
    void deliveredTimeMustLieInTheServersBound();

    void checkReplacesAnOpenConnection();
    void checkFailsWhenTheFileHasGone();
    void clientLoginCanOnlyReadUnitsAndAddRecords();

    void unreachableServerShowsTheBoxAndRetries();
    void actionBoundCoversEveryCall();
    void failureTellsWhetherWaitingMayMendIt_data();
    void failureTellsWhetherWaitingMayMendIt();
    void silentServerDoesNotHangTheCheck();
    void freeTdsLoginStallEndsWithinTheConnectTimeout();
    void freeTdsLogsInWithTheOleDbSettings_data();
    void freeTdsLogsInWithTheOleDbSettings();

private:
    // Adds the "backend" column that freshDatabase and several tests read by QFETCH, so every
    // _data function whose test fetches it must call this first.
    void addBackendRows();
    // The database of the current row's backend, freshly made with labcard-admin's schema and
    // units.
    ConnectionSettings freshDatabase();
    // Each dialog shown during the current row, in order; tests compare its size to count how
    // often the user was told.
    QList<DialogRecord> m_dialogs;
    // Temporary directory for SQLite files, kept for the whole run and shared by all tests.
    QTemporaryDir m_dir;
    // Made once in initTestCase; its available() decides whether PostgreSQL rows run or skip.
    std::unique_ptr<OwnPostgresDatabase> m_postgres;
    // Counter that gives each fresh SQLite file its own name, so no row sees another row's data.
    int m_databases = 0;
};

void TestRecordDatabase::initTestCase() {
    // The shared PostgreSQL helper works on the labcard_gateway database; tests using it reset its
    // schema themselves.
    m_postgres = std::make_unique<OwnPostgresDatabase>(QStringLiteral("labcard_gateway"));
}

void TestRecordDatabase::init() {
    m_dialogs.clear();
    // Captures this; cleanup drops the observer again before the object can go.
    Dialogs::setObserver([this](const DialogRecord& record) { m_dialogs.append(record); });
}

void TestRecordDatabase::cleanup() {
    Dialogs::setObserver({});
}

void TestRecordDatabase::addBackendRows() {
    QTest::addColumn<QString>("backend");
}

ConnectionSettings TestRecordDatabase::freshDatabase() {
    // QFETCH reads the current data row, so this helper can only be called from a test function
    // whose data has a "backend" column.
    QFETCH(QString, backend);
    ConnectionSettings settings;
    if (backend == QLatin1String("postgresql")) {
        if (!m_postgres->available())
            return settings; // the caller skips
        settings = m_postgres->settings();
    } else {
        settings.kind = DatabaseKind::Sqlite;
        // Pre-increment makes the first file db1.sqlite, the next db2.sqlite, and so on, so each
        // call starts from a new file.
        settings.sqlitePath = m_dir.filePath(QStringLiteral("db%1.sqlite").arg(++m_databases));
    }
    AdminDatabase admin(settings, SqliteFileMode::CreateIfMissing);
    // The schema comes first because the units and raw rows below are written into its dw table.
    admin.initSchema(true);
    UnitChange unit;
    // Unit 1001 fills every text; findUnit expects zdy to hold them between markers:
    // z!学号z@电话z#学校主页z$<link URL>z%<start page>z&.
    unit.id = 1001;
    unit.name = QStringLiteral("示范学校");
    unit.classes = QStringLiteral("一班,二班,\"高一 4班\"");
    unit.custom1 = QStringLiteral("学号");
    unit.custom2 = QStringLiteral("电话");
    unit.linkCaption = QStringLiteral("学校主页");
    unit.linkUrl = QStringLiteral("https://example.org/school");
    unit.startPage = QStringLiteral("https://example.org/start");
    admin.addUnit(unit);
    // A negative id and the largest qint32 test the ends of the id range; with no texts their zdy
    // is the bare markers z!z@z#z$z%z&.
    admin.addUnit({-5, QStringLiteral("负五"), {}, {}, {}, {}, {}, {}});
    admin.addUnit(
        {std::numeric_limits<qint32>::max(), QStringLiteral("max"), {}, {}, {}, {}, {}, {}});
    // Rows the tool refuses to make but an old database may hold: two units with one id, and NULLs.
    Inspector raw(settings);
    if (!raw.run(
            QStringLiteral("insert into dw (bzid,name,bjlist,zdy) values (7,'甲','a','z!x1z@')")) ||
        !raw.run(
            QStringLiteral("insert into dw (bzid,name,bjlist,zdy) values (7,'乙','b','z!x2z@')")) ||
        !raw.run(QStringLiteral("insert into dw (bzid,name,bjlist,zdy) values (8,null,null,null)")))
        qFatal("cannot add the test's raw rows: %s", qPrintable(raw.lastError()));
    // dw now holds six rows: 1001, -5, 2147483647, 7 twice and 8; insertStoresTextsUnchanged
    // counts on exactly six.
    return settings;
}

// Declares a const ConnectionSettings under the given name and requires the service. The condition
// is false only for a SQLite setting without a path, and freshDatabase sets a path on every SQLite
// database it makes.
#define FRESH_DATABASE(settings)                                                                   \
    const ConnectionSettings settings = freshDatabase();                                           \
    LABCARD_REQUIRE_SERVICE(settings.kind != DatabaseKind::Sqlite ||                               \
                                !settings.sqlitePath.isEmpty(),                                    \
                            "PostgreSQL test server (LABCARD_TEST_PG_ODBC)")

// Expected statements show the id written into the statement text, so the exact spelling of each
// number is checked, down to -2147483648 for the smallest qint32. count is the rowCount of the
// lookup; name, bjlist and zdy are those of its first row.
void TestRecordDatabase::findUnit_data() {
    addBackendRows();
    QTest::addColumn<qint32>("id");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("bjlist");
    QTest::addColumn<QString>("zdy");
    for (const QString& backend : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
        // A lambda with a deduced return type would return QTestData by value; returning its
        // address keeps the row itself, which the caller dereferences to chain the column values.
        auto row = [&](const char* what) {
            return &QTest::newRow(qPrintable(backend + QLatin1String(": ") + QLatin1String(what)));
        };
        *row("the unit") << backend << 1001
                         << QStringLiteral("select bzid,name,bjlist,zdy from dw where bzid=1001")
                         << 1 << QStringLiteral("示范学校")
                         << QStringLiteral("一班,二班,\"高一 4班\"")
                         << QStringLiteral("z!学号z@电话z#学校主页z$https://example.org/"
                                           "schoolz%https://example.org/startz&");
        *row("no such unit") << backend << 42
                             << QStringLiteral("select bzid,name,bjlist,zdy from dw where bzid=42")
                             << 0 << QString() << QString() << QString();
        *row("negative id") << backend << -5
                            << QStringLiteral("select bzid,name,bjlist,zdy from dw where bzid=-5")
                            << 1 << QStringLiteral("负五") << QString()
                            << QStringLiteral("z!z@z#z$z%z&");
        *row("largest id") << backend << std::numeric_limits<qint32>::max()
                           << QStringLiteral(
                                  "select bzid,name,bjlist,zdy from dw where bzid=2147483647")
                           << 1 << QStringLiteral("max") << QString()
                           << QStringLiteral("z!z@z#z$z%z&");
        *row("smallest id") << backend << std::numeric_limits<qint32>::min()
                            << QStringLiteral(
                                   "select bzid,name,bjlist,zdy from dw where bzid=-2147483648")
                            << 0 << QString() << QString() << QString();
        *row("two rows, one id") << backend << 7
                                 << QStringLiteral(
                                        "select bzid,name,bjlist,zdy from dw where bzid=7")
                                 << 2 << QStringLiteral("甲") << QStringLiteral("a")
                                 << QStringLiteral("z!x1z@");
        *row("NULL texts") << backend << 8
                           << QStringLiteral("select bzid,name,bjlist,zdy from dw where bzid=8")
                           << 1 << QString() << QString() << QString();
    }
}

// For the two rows of unit 7 the first row must be 甲, the one inserted first; for unit 8 the NULL
// texts must come back as null QStrings.
void TestRecordDatabase::findUnit() {
    QFETCH(qint32, id);
    QFETCH(QString, statement);
    QFETCH(int, count);
    QFETCH(QString, name);
    QFETCH(QString, bjlist);
    QFETCH(QString, zdy);
    FRESH_DATABASE(settings);

    RecordDatabase db(settings, &Dialogs::showConnectionFailure);
    // The connection is opened by the check; FindUnit is only called on an open connection here.
    QVERIFY(db.CheckConnection());
    const UnitLookup lookup = db.FindUnit(id);
    // The exact text must match, whitespace and all, so any change in how RecordDatabase builds
    // the statement fails this row.
    QCOMPARE(db.lastStatementText(), statement);
    QCOMPARE(lookup.rowCount, count);
    // A first row is present exactly when at least one row matched: a count of 0 leaves firstRow
    // empty.
    QCOMPARE(lookup.firstRow.has_value(), count > 0);
    if (lookup.firstRow) {
        // bzid comes back equal to the id asked for even at the qint32 limits.
        QCOMPARE(lookup.firstRow->bzid, id);
        QCOMPARE(lookup.firstRow->name, name);
        QCOMPARE(lookup.firstRow->bjlist, bjlist);
        QCOMPARE(lookup.firstRow->zdy, zdy);
    }
    QVERIFY(db.isOpen()); // the lookup leaves the connection open
    // A lookup that finds nothing is no failure and shows no dialog.
    QVERIFY(m_dialogs.isEmpty());
}

// 1002 is the unknown code; code 7 with two rows still counts as existing.
void TestRecordDatabase::unitExists_data() {
    addBackendRows();
    QTest::addColumn<qint32>("code");
    QTest::addColumn<bool>("exists");
    for (const QString& backend : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
        QTest::newRow(qPrintable(backend + QLatin1String(": known"))) << backend << 1001 << true;
        QTest::newRow(qPrintable(backend + QLatin1String(": unknown"))) << backend << 1002 << false;
        QTest::newRow(qPrintable(backend + QLatin1String(": negative"))) << backend << -5 << true;
        QTest::newRow(qPrintable(backend + QLatin1String(": twice"))) << backend << 7 << true;
    }
}

void TestRecordDatabase::unitExists() {
    QFETCH(qint32, code);
    QFETCH(bool, exists);
    FRESH_DATABASE(settings);
    RecordDatabase db(settings, &Dialogs::showConnectionFailure);
    QVERIFY(db.CheckConnection());
    QCOMPARE(db.UnitExists(code), exists);
    // The code goes into the text as QString::number prints it, so -5 gives "select 1 from dw
    // where bzid=-5".
    QCOMPARE(db.lastStatementText(),
             QStringLiteral("select 1 from dw where bzid=") + QString::number(code));
}

// Base record fields in order: dwid, ip, mac, class_, jsjbh, name, zdy1, zdy2, as the reads
// further down compare them. The names vary over quotes, separators, placeholders and text shaped
// like SQL; each must come back exactly as given.
void TestRecordDatabase::insertStoresTextsUnchanged_data() {
    addBackendRows();
    QTest::addColumn<RegistrationRecord>("record");
    const RegistrationRecord base{1001,
                                  QStringLiteral("192.168.1.23"),
                                  QStringLiteral("00-1A-2B-3C-4D-5E"),
                                  QStringLiteral("高一 4班"),
                                  QStringLiteral("机房01"),
                                  QStringLiteral("张三"),
                                  QStringLiteral("20230101"),
                                  QStringLiteral("13800000000")};
    for (const QString& backend : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
        auto named = [&](const char* what, const QString& name) {
            RegistrationRecord r = base;
            r.name = name;
            QTest::newRow(qPrintable(backend + QLatin1String(": ") + QLatin1String(what)))
                << backend << r;
        };
        // The lambda copies base and only changes the name, so every other field stays the same in
        // each row.
        named("Chinese", QStringLiteral("张三"));
        named("apostrophe", QStringLiteral("O'Brien"));
        named("semicolon", QStringLiteral("a;b"));
        named("colon", QStringLiteral("a:b :name"));
        named("two hyphens", QStringLiteral("a -- b"));
        named("statement in a name", QStringLiteral("x'); delete from dw; --"));
        named("question mark and percent", QStringLiteral("? %s %1 ?"));
        named("backslash and quotes", QStringLiteral("C:\\temp \"q\" 'q'"));
        RegistrationRecord full = base;
        full.jsjbh = QStringLiteral("五个汉字啊"); // ten bytes in the client's code page
        // -5 is a unit freshDatabase made, so a negative dwid is written and read back unchanged.
        full.dwid = -5;
        // A comma and a newline inside one value must survive as they are.
        full.zdy1 = QStringLiteral("a,b\nc");
        QTest::newRow(
            qPrintable(backend + QLatin1String(": widest computer number, negative unit")))
            << backend << full;
    }
}

void TestRecordDatabase::insertStoresTextsUnchanged() {
    QFETCH(RegistrationRecord, record);
    FRESH_DATABASE(settings);
    {
        RecordDatabase db(settings, &Dialogs::showConnectionFailure);
        QVERIFY(db.CheckConnection());
        db.InsertRegistration(record);
        // The insert leaves the connection open; CloseConnection then closes it explicitly.
        QVERIFY(db.isOpen());
        db.CloseConnection();
    }
    Inspector look(settings);
    QSqlQuery q;
    QVERIFY2(
        look.run(q, QStringLiteral("select dwid,ip,mac,class,jsjbh,name,zdy1,zdy2,sj from jl")),
        qPrintable(look.lastError()));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), record.dwid);
    QCOMPARE(q.value(1).toString(), record.ip);
    QCOMPARE(q.value(2).toString(), record.mac);
    QCOMPARE(q.value(3).toString(), record.class_);
    QCOMPARE(q.value(4).toString(), record.jsjbh);
    QCOMPARE(q.value(5).toString(), record.name);
    QCOMPARE(q.value(6).toString(), record.zdy1);
    QCOMPARE(q.value(7).toString(), record.zdy2);
    QVERIFY(!q.value(8).isNull()); // the server stamps the time
    // Exactly one row: the insert wrote once.
    QVERIFY(!q.next());
    // Still the six units from freshDatabase, so no name, not even the one holding a delete
    // statement, changed dw.
    QCOMPARE(look.scalar(QStringLiteral("select count(*) from dw")).toInt(), 6);
}

// Rows cover empty QStrings and null QStrings; both must reach the database as '' rather than
// NULL.
void TestRecordDatabase::insertWritesEmptyTextsAsEmptyStrings_data() {
    addBackendRows();
    QTest::addColumn<bool>("nullStrings");
    for (const QString& backend : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
        QTest::newRow(qPrintable(backend + QLatin1String(": empty strings"))) << backend << false;
        QTest::newRow(qPrintable(backend + QLatin1String(": null strings"))) << backend << true;
    }
}

void TestRecordDatabase::insertWritesEmptyTextsAsEmptyStrings() {
    QFETCH(bool, nullStrings);
    FRESH_DATABASE(settings);
    // QString() is null; QString(QLatin1String("")) is empty but not null.
    const QString empty = nullStrings ? QString() : QString(QLatin1String(""));
    // Guards the data row itself: if the two kinds of empty were not told apart, both rows would
    // test the same thing.
    QCOMPARE(empty.isNull(), nullStrings);
    {
        RecordDatabase db(settings, &Dialogs::showConnectionFailure);
        QVERIFY(db.CheckConnection());
        // ip and name carry values; every other text is the row's kind of empty.
        db.InsertRegistration({1001, QStringLiteral("10.0.0.1"), empty, empty, empty,
                               QStringLiteral("李四"), empty, empty});
    }
    Inspector look(settings);
    // A NULL column fails "= ''", so a count of 1 proves all five texts were written as empty
    // strings.
    QCOMPARE(
        look.scalar(QStringLiteral(
                        "select count(*) from jl where mac = '' and class = '' and jsjbh = '' and "
                        "zdy1 = '' and zdy2 = '' and name = '李四'"))
            .toInt(),
        1);
}

// Plain backend rows, reused by closeConnection and commandTimeoutEndsABlockedStatement.
void TestRecordDatabase::failedStatementRaisesAndKeepsConnection_data() {
    addBackendRows();
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

void TestRecordDatabase::failedStatementRaisesAndKeepsConnection() {
    FRESH_DATABASE(settings);
    RecordDatabase db(settings, &Dialogs::showConnectionFailure);
    QVERIFY(db.CheckConnection());
    {
        // A second session drops dw under the open client connection; the scope closes that
        // session before the client runs anything.
        Inspector look(settings);
        QVERIFY2(look.run(QStringLiteral("drop table dw")), qPrintable(look.lastError()));
    }
    // Both read operations are tried in turn; each must throw DatabaseError naming dw and leave
    // the connection open.
    for (auto operation : {std::function<void()>([&] { db.FindUnit(1001); }),
                           std::function<void()>([&] { db.UnitExists(1001); })}) {
        try {
            operation();
            QFAIL("the statement on a missing table succeeded");
        } catch (const DatabaseError& error) {
            QVERIFY2(error.message().contains(QLatin1String("dw")), qPrintable(error.message()));
        }
        QVERIFY(db.isOpen());
    }
    // The connection is still good for what the server can do.
    db.InsertRegistration(
        {1001, QStringLiteral("10.0.0.1"), {}, {}, {}, QStringLiteral("王五"), {}, {}});
    // A failed statement is reported by exception only: no dialog.
    QVERIFY(m_dialogs.isEmpty());
}

void TestRecordDatabase::closeConnection_data() {
    failedStatementRaisesAndKeepsConnection_data();
}

void TestRecordDatabase::closeConnection() {
    FRESH_DATABASE(settings);
    RecordDatabase db(settings, &Dialogs::showConnectionFailure);
    // Closing without an open connection is a no-op, so it is safe before the first check.
    db.CloseConnection(); // nothing open: nothing happens
    QVERIFY(!db.isOpen());
    // The check opens the connection; the lookup proves it works.
    QVERIFY(db.CheckConnection());
    QCOMPARE(db.FindUnit(1001).rowCount, 1);
    db.CloseConnection();
    QVERIFY(!db.isOpen());
    // A second close in a row is harmless too.
    db.CloseConnection();
    QVERIFY(!db.isOpen());
    // After a close, a lookup does not reopen the connection by itself; it throws DatabaseError.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, db.FindUnit(1001));
    QVERIFY(m_dialogs.isEmpty());
}

void TestRecordDatabase::commandTimeoutEndsABlockedStatement_data() {
    failedStatementRaisesAndKeepsConnection_data();
}

void TestRecordDatabase::commandTimeoutEndsABlockedStatement() {
    QFETCH(QString, backend);
    FRESH_DATABASE(fresh);
    // A copy, so the blocking session uses the fresh settings without the short time-out.
    ConnectionSettings settings = fresh;
    // One second, so the blocked statement fails quickly.
    settings.commandTimeoutSeconds = 1;
    RecordDatabase db(settings, &Dialogs::showConnectionFailure);
    QVERIFY(db.CheckConnection());
    // Another session holds the tables until it is done; the client's statement must give up.
    Inspector blocker(fresh);
    // The open transaction holds its locks until the rollback below.
    QVERIFY(blocker.database().transaction());
    // On PostgreSQL an exclusive lock on both tables blocks reads and writes alike; on SQLite an
    // uncommitted insert holds the file's write lock, which blocks only writers. Hence the lookup
    // is expected to time out only on PostgreSQL.
    if (backend == QLatin1String("postgresql"))
        QVERIFY2(blocker.run(QStringLiteral("lock table dw, jl in access exclusive mode")),
                 qPrintable(blocker.lastError()));
    else
        QVERIFY2(
            blocker.run(QStringLiteral("insert into jl (dwid,ip,mac,class,jsjbh,name,zdy1,zdy2) "
                                       "values (1,'','','','','lock','','')")),
            qPrintable(blocker.lastError()));
    // The server answered: a statement it cancelled is no lost link, and the connection still
    // works.
    QVERIFY_THROWS_EXCEPTION(
        StatementTimedOut,
        db.InsertRegistration(
            {1001, QStringLiteral("10.0.0.1"), {}, {}, {}, QStringLiteral("x"), {}, {}}));
    // On SQLite the lookup can still read while the writer holds its lock, so it is checked only
    // on PostgreSQL.
    if (backend == QLatin1String("postgresql"))
        QVERIFY_THROWS_EXCEPTION(StatementTimedOut, db.FindUnit(1001));
    // A cancelled statement leaves the connection open.
    QVERIFY(db.isOpen());
    // Releases the locks; the lookup after it must then succeed on the same connection.
    QVERIFY(blocker.database().rollback());
    QCOMPARE(db.FindUnit(1001).rowCount, 1);
}

namespace {

// Record shared by the tests that follow; its jsjbh A7 is what the unique index in
// refusedRowIsNeverTakenForWritten catches.
const RegistrationRecord kRegistration{1001,
                                       QStringLiteral("10.0.0.7"),
                                       QStringLiteral("00-1A-2B-3C-4D-5E"),
                                       QStringLiteral("一班"),
                                       QStringLiteral("A7"),
                                       QStringLiteral("张三"),
                                       QStringLiteral("x1"),
                                       QStringLiteral("x2")};
// The registration id passed to InsertRegistration; a repeat with the same id must not add a row.
const QString kRegistrationId = QStringLiteral("0b1f6f3e-2c4d-4e5f-8a9b-c0d1e2f3a4b5");
// A registration that waited a few days on the computer: well within the server's bound.
const QDateTime kClientTime(QDate::currentDate().addDays(-3), QTime(8, 15, 30));

// Every name but "postgresql" maps to SQLite.
TestDatabase::Backend backendOf(const QString& name) {
    return name == QLatin1String("postgresql") ? TestDatabase::Postgres : TestDatabase::Sqlite;
}

} // namespace

// Per backend: no id and no time, an id only, and an id with a client time, as a delivery from an
// offline queue would bring.
void TestRecordDatabase::earlierTableGetsEveryRegistration_data() {
    addBackendRows();
    QTest::addColumn<QString>("id");
    QTest::addColumn<QDateTime>("clientTime");
    for (const QString& backend : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
        QTest::newRow(qPrintable(backend + QLatin1String(": without an id")))
            << backend << QString() << QDateTime();
        QTest::newRow(qPrintable(backend + QLatin1String(": with its id")))
            << backend << kRegistrationId << QDateTime();
        QTest::newRow(qPrintable(backend + QLatin1String(": delivered later")))
            << backend << kRegistrationId << kClientTime;
    }
}

// A site that has not yet run labcard-admin upgrade: jl has no djid, and on a server the
// computers' login may write the eight columns only. Every registration is still written, once.
void TestRecordDatabase::earlierTableGetsEveryRegistration() {
    QFETCH(QString, backend);
    QFETCH(QString, id);
    QFETCH(QDateTime, clientTime);
    // Rows that need PostgreSQL are skipped when no server is set up; SQLite rows always run.
    const TestDatabase::Backend kind = backendOf(backend);
    LABCARD_REQUIRE_SERVICE(kind == TestDatabase::Sqlite || TestDatabase::postgresAvailable(),
                            "PostgreSQL test server (LABCARD_TEST_PG_ODBC)");
    QTemporaryDir dir;
    // BeforeRegistrationId gives jl without the registration id column, as described above.
    TestDatabase earlier(kind, dir.path(), QStringLiteral("earlier"),
                         TestDatabase::BeforeRegistrationId);
    // On PostgreSQL the writes go through the computers' login; SQLite has a single connection.
    const ConnectionSettings settings =
        kind == TestDatabase::Postgres ? earlier.stationConnection() : earlier.connection();
    // Two seconds of slack for a server clock stamping slightly behind this process.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    {
        RecordDatabase db(settings, &Dialogs::showConnectionFailure);
        QVERIFY(db.CheckConnection());
        db.InsertRegistration(kRegistration, id, clientTime);
        // The columns the table has and the login may write: sj only where the file lets it.
        QCOMPARE(db.lastStatementText(),
                 clientTime.isValid() && kind == TestDatabase::Sqlite
                     ? QStringLiteral("insert into jl (dwid,ip,mac,class,jsjbh,name,zdy1,zdy2,sj) "
                                      "values (?,?,?,?,?,?,?,?,?)")
                     : QStringLiteral("insert into jl (dwid,ip,mac,class,jsjbh,name,zdy1,zdy2) "
                                      "values (?,?,?,?,?,?,?,?)"));
        // The next registration on the same connection goes the same way.
        RegistrationRecord second = kRegistration;
        // A second, different person on the same connection checks that the first insert's
        // statement choice carries over.
        second.name = QStringLiteral("李四");
        // With no id the second call also sends none; otherwise it appends 2, so the second
        // registration has an id of its own and is not taken for a repeat of the first.
        db.InsertRegistration(second, id.isEmpty() ? id : id + QLatin1Char('2'));
    }
    // Both registrations are there: the table's lack of an id column loses none of them.
    const QList<JlRow> rows = earlier.rows();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].name.toString(), kRegistration.name);
    QCOMPARE(rows[0].zdy2.toString(), kRegistration.zdy2);
    QCOMPARE(rows[1].name.toString(), QStringLiteral("李四"));
    // Reads through the owner's connection rather than the station login used for writing.
    Inspector look(earlier.connection());
    const QDateTime stamped =
        look.scalar(QStringLiteral("select sj from jl where name = '张三'")).toDateTime();
    // Only SQLite with a client time keeps that time; every other row gets the server's stamp,
    // which must be no earlier than before.
    if (clientTime.isValid() && kind == TestDatabase::Sqlite)
        QCOMPARE(stamped, clientTime); // the file lets every writer set the time
    else
        QVERIFY2(stamped >= before, qPrintable(stamped.toString(Qt::ISODate))); // the server's
    QVERIFY(m_dialogs.isEmpty());
}

// Four rows per backend: each schema version with two rules the site added itself.
void TestRecordDatabase::refusedRowIsNeverTakenForWritten_data() {
    addBackendRows();
    QTest::addColumn<int>("schema");
    QTest::addColumn<QString>("siteRule");
    QTest::addColumn<QString>("firstName");
    for (const QString& backend : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
        // The enum goes through int because the column is an int; the test casts it back to
        // TestDatabase::Schema.
        for (const int schema :
             {int(TestDatabase::Current), int(TestDatabase::BeforeRegistrationId)}) {
            const QString prefix =
                backend + (schema == TestDatabase::Current ? QLatin1String(", current table: ")
                                                           : QLatin1String(", earlier table: "));
            // A rule of the site's own refuses this name.
            const QString refuse =
                backend == QLatin1String("sqlite")
                    ? QStringLiteral("create trigger jl_site before insert on jl when new.name = "
                                     "'张三' begin select raise(abort, 'refused by the site'); end")
                    : QStringLiteral(
                          "alter table jl add constraint jl_site check (name <> '张三')");
            // No first name: the only insert is refused, so jl must stay empty.
            QTest::newRow(qPrintable(prefix + QLatin1String("a rule of the site")))
                << backend << schema << refuse << QString();
            // A unique index of the site's own (not the registration id's) refuses a second row.
            QTest::newRow(qPrintable(prefix + QLatin1String("another unique index")))
                << backend << schema
                << QStringLiteral("create unique index jl_site_once on jl (jsjbh)")
                << QStringLiteral("王五");
        }
    }
}

// The gateway says a registration is written only when the server has the row.
void TestRecordDatabase::refusedRowIsNeverTakenForWritten() {
    QFETCH(QString, backend);
    QFETCH(int, schema);
    QFETCH(QString, siteRule);
    QFETCH(QString, firstName);
    const TestDatabase::Backend kind = backendOf(backend);
    LABCARD_REQUIRE_SERVICE(kind == TestDatabase::Sqlite || TestDatabase::postgresAvailable(),
                            "PostgreSQL test server (LABCARD_TEST_PG_ODBC)");
    QTemporaryDir dir;
    TestDatabase database(kind, dir.path(), QStringLiteral("refusing"),
                          TestDatabase::Schema(schema));
    // The site's rule is added before RecordDatabase connects.
    database.exec(siteRule);
    RecordDatabase db(database.connection(), &Dialogs::showConnectionFailure);
    QVERIFY(db.CheckConnection());
    if (!firstName.isEmpty()) {
        RegistrationRecord first = kRegistration;
        first.name = firstName;
        // An id of its own, so the registration id's own uniqueness is not what refuses the second
        // row.
        db.InsertRegistration(first, QStringLiteral("11111111-2222-4333-8444-555555555555"));
    }
    // The refusal must come as a DatabaseError that is not ConnectionLost: a success would count
    // the registration written, and a lost link would make the caller try again.
    try {
        db.InsertRegistration(kRegistration, kRegistrationId);
        QFAIL("a refused row was taken for written");
    } catch (const ConnectionLost& lost) {
        QFAIL(qPrintable(QLatin1String("a refusal taken for a lost link: ") + lost.message()));
    } catch (const DatabaseError& refused) {
        QVERIFY(!refused.message().isEmpty());
    }
    // A refused insert leaves the connection open.
    QVERIFY(db.isOpen());
    const QList<JlRow> rows = database.rows();
    // Exactly the rows the server kept: 0 for the site rule, 1 for the unique index.
    QCOMPARE(rows.size(), firstName.isEmpty() ? 0 : 1);
    QVERIFY(m_dialogs.isEmpty());
}

void TestRecordDatabase::sameRegistrationTwiceIsOneRow_data() {
    addBackendRows();
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

// A try repeated after a lost answer brings the same id: the server's refusal under jl_djid is the
// row written by the first try.
void TestRecordDatabase::sameRegistrationTwiceIsOneRow() {
    QFETCH(QString, backend);
    const TestDatabase::Backend kind = backendOf(backend);
    LABCARD_REQUIRE_SERVICE(kind == TestDatabase::Sqlite || TestDatabase::postgresAvailable(),
                            "PostgreSQL test server (LABCARD_TEST_PG_ODBC)");
    QTemporaryDir dir;
    TestDatabase database(kind, dir.path(), QStringLiteral("twice"));
    const ConnectionSettings settings =
        kind == TestDatabase::Postgres ? database.stationConnection() : database.connection();
    RecordDatabase db(settings, &Dialogs::showConnectionFailure);
    QVERIFY(db.CheckConnection());
    // The same id three times, the last with a client time as well, and none of these calls
    // throws; the server still ends up with a single row.
    db.InsertRegistration(kRegistration, kRegistrationId);
    db.InsertRegistration(kRegistration, kRegistrationId);
    db.InsertRegistration(kRegistration, kRegistrationId, kClientTime);
    QCOMPARE(database.rows().size(), 1);
}

// Per backend, times inside and outside the server's bound on delivered times, with an owner's
// setting that widens it.
void TestRecordDatabase::deliveredTimeMustLieInTheServersBound_data() {
    addBackendRows();
    QTest::addColumn<QDateTime>("clientTime"); // invalid: none sent, the server stamps the row
    QTest::addColumn<int>("maxAgeDays");       // 0: the schema's own setting
    QTest::addColumn<bool>("taken");
    const QDateTime now = QDateTime::currentDateTime();
    // Drops the milliseconds so that a taken time compares equal to the one the database hands
    // back below.
    const QDateTime seconds = now.addMSecs(-now.time().msec());
    for (const QString& backend : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
        auto row = [&](const char* what) {
            return &QTest::newRow(qPrintable(backend + QLatin1String(": ") + QLatin1String(what)));
        };
        *row("the server's time") << backend << QDateTime() << 0 << true;
        *row("registered 3 days ago") << backend << kClientTime << 0 << true;
        *row("a clock 2 minutes fast") << backend << seconds.addSecs(120) << 0 << true;
        *row("89 days ago") << backend << seconds.addDays(-89) << 0 << true;
        *row("91 days ago") << backend << seconds.addDays(-91) << 0 << false;
        *row("91 days ago, the owner allowing 120")
            << backend << seconds.addDays(-91) << 120 << true;
        *row("an hour ahead") << backend << seconds.addSecs(3600) << 0 << false;
        *row("year 9999") << backend << QDateTime(QDate(9999, 12, 31), QTime(23, 0)) << 0 << false;
        *row("year 2001") << backend << QDateTime(QDate(2001, 1, 1), QTime(8, 0)) << 0 << false;
    }
}

// A delivered row brings its own time, which the server takes only within its bound, whoever
// sends it: refused with the server's reason and no row, as the computers' login on PostgreSQL.
void TestRecordDatabase::deliveredTimeMustLieInTheServersBound() {
    QFETCH(QString, backend);
    QFETCH(QDateTime, clientTime);
    QFETCH(int, maxAgeDays);
    QFETCH(bool, taken);
    const TestDatabase::Backend kind = backendOf(backend);
    LABCARD_REQUIRE_SERVICE(kind == TestDatabase::Sqlite || TestDatabase::postgresAvailable(),
                            "PostgreSQL test server (LABCARD_TEST_PG_ODBC)");
    QTemporaryDir dir;
    TestDatabase database(kind, dir.path(), QStringLiteral("bound"));
    // The owner changes the bound before the writing login connects; 0 keeps the schema's own
    // setting.
    if (maxAgeDays > 0)
        database.exec(QStringLiteral("update jl_sj_window set max_age_days = %1").arg(maxAgeDays));
    const ConnectionSettings settings =
        kind == TestDatabase::Postgres ? database.stationConnection() : database.connection();
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    RecordDatabase db(settings, &Dialogs::showConnectionFailure);
    QVERIFY(db.CheckConnection());
    try {
        db.InsertRegistration(kRegistration, kRegistrationId, clientTime);
        // Reached only if no exception was thrown, which is wrong for a row that expects refusal.
        QVERIFY2(taken, "a time outside the bound was taken");
    } catch (const ConnectionLost& lost) {
        QFAIL(qPrintable(QLatin1String("a refusal taken for a lost link: ") + lost.message()));
    } catch (const DatabaseError& refused) {
        QVERIFY2(!taken, qPrintable(refused.message()));
        // The refusal carries the server's reason, naming jl.sj and the rule, so the message can
        // be shown as it is.
        QVERIFY2(refused.message().contains(QLatin1String("jl.sj")) &&
                     refused.message().contains(QLatin1String("refused: a row's time must")),
                 qPrintable(refused.message()));
    }
    // A refused time leaves the connection usable.
    QVERIFY(db.isOpen());
    Inspector look(database.connection());
    // One row if taken, none if refused: a refusal writes nothing.
    QCOMPARE(look.scalar(QStringLiteral("select count(*) from jl")).toInt(), taken ? 1 : 0);
    if (!taken)
        return;
    const QDateTime stamped = look.scalar(QStringLiteral("select sj from jl")).toDateTime();
    // A client time is stored as sent; without one the stamp lies within two seconds of the
    // insert.
    if (clientTime.isValid())
        QCOMPARE(stamped, clientTime);
    else
        QVERIFY2(stamped >= before && stamped <= QDateTime::currentDateTime().addSecs(2),
                 qPrintable(stamped.toString(Qt::ISODate)));
}

void TestRecordDatabase::checkReplacesAnOpenConnection() {
    LABCARD_REQUIRE_SERVICE(m_postgres->available(),
                            "PostgreSQL test server (LABCARD_TEST_PG_ODBC)");
    ConnectionSettings settings = m_postgres->settings();
    // The application name marks this RecordDatabase's sessions, so pg_stat_activity can tell them
    // from the Inspector's own session.
    settings.odbcConnectionString =
        m_postgres->odbc(QStringLiteral("pqopt={application_name=labcard_gateway_test}"));
    // Opened with the plain settings, so the Inspector itself is not counted among the marked
    // sessions.
    Inspector look(m_postgres->settings());
    const QString sessions =
        QStringLiteral("select pid from pg_stat_activity where application_name = "
                       "'labcard_gateway_test' and datname = current_database()");
    // Pids of the marked sessions in the current database; empty if the query fails.
    auto sessionPids = [&]() {
        QSqlQuery q;
        QList<int> pids;
        if (look.run(q, sessions))
            while (q.next())
                pids << q.value(0).toInt();
        return pids;
    };

    RecordDatabase db(settings, &Dialogs::showConnectionFailure);
    // Building a RecordDatabase opens no connection.
    QVERIFY(sessionPids().isEmpty()); // nothing connects before the first check
    QVERIFY(db.CheckConnection());
    const QList<int> first = sessionPids();
    QCOMPARE(first.size(), 1);
    // A second check on a healthy connection still opens a new one.
    QVERIFY(db.CheckConnection());
    const QList<int> second = sessionPids();
    QCOMPARE(second.size(), 1); // the healthy connection was closed, not left beside the new one
    // A different pid proves the session was replaced, not kept.
    QVERIFY(second != first);

    // A connection the server has dropped is replaced as well; the check does not trust isOpen().
    QVERIFY(look.run(QStringLiteral("select pg_terminate_backend(%1)").arg(second.first())));
    // QTRY_VERIFY retries until the server has removed the session.
    QTRY_VERIFY(sessionPids().isEmpty());
    // The check reconnects instead of trusting the dead connection.
    QVERIFY(db.CheckConnection());
    QCOMPARE(db.FindUnit(1001).rowCount, 1);
    QVERIFY(m_dialogs.isEmpty());
}

void TestRecordDatabase::checkFailsWhenTheFileHasGone() {
    ConnectionSettings settings;
    settings.kind = DatabaseKind::Sqlite;
    settings.sqlitePath = m_dir.filePath(QStringLiteral("gone.sqlite"));
    {
        // Made and closed in its own scope, so only RecordDatabase holds the file open when it is
        // removed.
        AdminDatabase admin(settings, SqliteFileMode::CreateIfMissing);
        admin.initSchema(false);
    }
    RecordDatabase db(settings, &Dialogs::showConnectionFailure);
    QVERIFY(db.CheckConnection());
    // Some systems refuse to delete a file that is still open; the test then has nothing to check.
    if (!QFile::remove(settings.sqlitePath))
        QSKIP("this system keeps a database file that is open from being removed");
    // The open connection would still work on the deleted file; the check must open anew and fail.
    QVERIFY(!db.CheckConnection());
    QVERIFY(!db.isOpen());
    // The failed check shows exactly one connection-failure dialog.
    QCOMPARE(m_dialogs.size(), 1);
    QCOMPARE(m_dialogs[0].kind, DialogKind::ConnectionFailure);
    // The check opens the file without creating it, so a missing file stays missing.
    QVERIFY2(!QFile::exists(settings.sqlitePath), "the check made an empty database");
    {
        // Recreating the file makes the next check succeed.
        AdminDatabase admin(settings, SqliteFileMode::CreateIfMissing);
        admin.initSchema(false);
    }
    QVERIFY(db.CheckConnection());
    // Still one dialog: a successful check shows none.
    QCOMPARE(m_dialogs.size(), 1);
}

void TestRecordDatabase::clientLoginCanOnlyReadUnitsAndAddRecords() {
    LABCARD_REQUIRE_SERVICE(m_postgres->available(),
                            "PostgreSQL test server (LABCARD_TEST_PG_ODBC)");
    const ConnectionSettings owner = m_postgres->settings();
    {
        // A fresh schema with one unit, made by the owner.
        AdminDatabase admin(owner);
        admin.initSchema(true);
        admin.addUnit({1001, QStringLiteral("示范学校"), {}, {}, {}, {}, {}, {}});
    }
    // The process id in the role name keeps concurrent runs on one server from clashing.
    const QString login =
        QStringLiteral("labcard_station_%1").arg(QCoreApplication::applicationPid());
    // The password holds ; and }, both special in an ODBC connection string.
    const QString password = QStringLiteral("St4tion;pw}x");
    {
        Inspector look(owner);
        // Clears a role left behind by an earlier run that stopped before its clean-up.
        look.run(QStringLiteral("drop role if exists %1").arg(login));
        QVERIFY2(look.run(QStringLiteral(
                              "create role %1 login password 'St4tion;pw}x' in role labcard_client")
                              .arg(login)),
                 qPrintable(look.lastError()));
    }
    ConnectionSettings station;
    station.kind = DatabaseKind::Odbc;
    QString escaped = password;
    // In ODBC a value in braces may hold ; and needs each } doubled, so a;b} goes in as {a;b}}}.
    escaped.replace(QLatin1Char('}'), QLatin1String("}}"));
    station.odbcConnectionString =
        m_postgres->odbcAs(login, QLatin1Char('{') + escaped + QLatin1Char('}'));
    {
        RecordDatabase db(station, &Dialogs::showConnectionFailure);
        // The station login may connect, read units and add registrations.
        QVERIFY(db.CheckConnection());
        QCOMPARE(db.FindUnit(1001).rowCount, 1);
        QVERIFY(db.UnitExists(1001));
        db.InsertRegistration({1001,
                               QStringLiteral("10.0.0.9"),
                               {},
                               {},
                               QStringLiteral("01"),
                               QStringLiteral("赵六"),
                               {},
                               {}});
        // A registration that waited in a computer's offline queue brings the time the user
        // registered.
        db.InsertRegistration({1001,
                               QStringLiteral("10.0.0.9"),
                               {},
                               {},
                               QStringLiteral("01"),
                               QStringLiteral("钱七"),
                               {},
                               {}},
                              QStringLiteral("5d0f6a3e-1c2b-4d5e-8f90-a1b2c3d4e5f6"), kClientTime);
    }
    {
        // A session of the station login's own, to try what it must not do.
        Inspector asStation(station);
        QVERIFY(asStation.isOpen());
        for (const QString& forbidden :
             {QStringLiteral("select * from jl"), QStringLiteral("delete from jl"),
              QStringLiteral("update jl set name = 'x'"), QStringLiteral("delete from dw"),
              QStringLiteral("update dw set name = 'x'"),
              QStringLiteral("insert into dw (bzid, name) values (1, 'x')"),
              QStringLiteral("insert into jl (id,dwid,ip,mac,class,jsjbh,name,zdy1,zdy2) "
                             "values (99,1,'','','','','x','','')"),
              QStringLiteral("drop table jl"), QStringLiteral("create table t (a int)"),
              // Nor may it move or lift the bound on the times it sends.
              QStringLiteral("update jl_sj_window set max_age_days = 36500"),
              QStringLiteral("delete from jl_sj_window"),
              QStringLiteral("alter table jl disable trigger jl_sj_in_window"),
              QStringLiteral("drop trigger jl_sj_in_window on jl"),
              QStringLiteral("create or replace function jl_sj_in_window() returns trigger "
                             "language plpgsql as $$ begin return new; end $$")}) {
            // Each statement must fail: the login may not read jl, change or delete rows, touch
            // dw, change the schema, or alter the bound on delivered times.
            QVERIFY2(!asStation.run(forbidden), qPrintable(forbidden));
            // The server's error text must not hold the password.
            QVERIFY2(!asStation.lastError().contains(password), qPrintable(asStation.lastError()));
        }
    }
    Inspector look(owner);
    QCOMPARE(look.scalar(QStringLiteral("select count(*) from jl where name = '赵六'")).toInt(), 1);
    // The delivered row carries the client time, compared through the stored time format so both
    // sides match as the server stores them.
    QCOMPARE(look.scalar(QStringLiteral("select count(*) from jl where name = '钱七' and "
                                        "sj = cast(? as timestamp)"),
                         {kClientTime.toString(kStoredTimeFormat)})
                 .toInt(),
             1);
    // The role must own nothing before it can be dropped, so what it owns is dropped first.
    look.run(QStringLiteral("drop owned by %1").arg(login));
    look.run(QStringLiteral("drop role %1").arg(login));
}

namespace {

ConnectionSettings sqlServerAt(quint16 port, int connectTimeout) {
    ConnectionSettings settings;
    settings.kind = DatabaseKind::SqlServer;
    settings.odbcDriver = QStringLiteral("FreeTDS");
    settings.oleDbConnectionString =
        QStringLiteral("Provider=SQLOLEDB.1;Password=k3r1y8a7k5w1l4d6k2n3;Persist Security "
                       "Info=True;User ID=quorin;"
                       "Initial Catalog=sjdj;Data Source=DBHOST;Network Address=127.0.0.1,%1;Use "
                       "Procedure for Prepare=1;"
                       "Auto Translate=True;Packet Size=4096;Workstation ID=DBHOST;Use Encryption "
                       "for Data=False;"
                       "Tag with column collation when possible=False")
            .arg(port);
    settings.connectTimeoutSeconds = connectTimeout;
    return settings;
}

} // namespace

void TestRecordDatabase::unreachableServerShowsTheBoxAndRetries() {
    quint16 port = 0;
    {
        // Listening on port 0 lets the system choose a free port; closing the listener leaves that
        // port with nothing behind it.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    } // closed again: nothing listens there now
    // A refused connection fails at once, well before the 15 second connect time-out.
    RecordDatabase db(sqlServerAt(port, 15), &Dialogs::showConnectionFailure);
    QVERIFY(!db.CheckConnection());
    QVERIFY(!db.isOpen());
    QCOMPARE(m_dialogs.size(), 1);
    QCOMPARE(m_dialogs[0].kind, DialogKind::ConnectionFailure);
    // The caption and text the user sees on a failed connection are checked word for word.
    QCOMPARE(m_dialogs[0].caption, QStringLiteral("上机记录平台提示"));
    QCOMPARE(m_dialogs[0].text, QStringLiteral("无法连结远程服务器!请稍后重试。"));
    // Failure does not stop later tries: each check connects anew and shows the dialog again.
    QVERIFY(!db.CheckConnection()); // a later check tries again and tells the user again
    QCOMPARE(m_dialogs.size(), 2);
    QVERIFY(!db.isOpen());
    // Closing after a failed check is harmless.
    db.CloseConnection();
}

// One bound for a whole action: the calls inside it share it, so a server that answers each of
// them slowly, yet within the command time-out, cannot stretch the action to the sum of their
// time-outs; a call begun after the bound fails at once.
void TestRecordDatabase::actionBoundCoversEveryCall() {
    LABCARD_REQUIRE_SERVICE(TestDatabase::postgresAvailable(), "PostgreSQL test server");
    TestDatabase server(TestDatabase::Postgres, m_dir.path(), QStringLiteral("bound"));
    server.addUnit({1001, QStringLiteral("第一中学"), QString(), QString()});
    // Every lookup takes 0.8 s.
    server.exec(QStringLiteral("alter table dw rename to dw_rows"));
    server.exec(QStringLiteral("create view dw as select d.* from dw_rows d, pg_sleep(0.8) s"));
    ConnectionSettings settings = server.connection();
    settings.commandTimeoutSeconds = 5;
    // No failure callback: connectQuietly connects without a dialog.
    RecordDatabase db(settings);
    QVERIFY(db.connectQuietly());
    // Without a bound a slow lookup is only limited by the 5 second command time-out.
    QCOMPARE(db.FindUnit(1001).rowCount, 1); // unbounded: as long as the time-out allows

    QElapsedTimer clock;
    clock.start();
    int answered = 0;
    bool cut = false;
    {
        // The guard holds the bound while in scope. At 0.8 s a lookup, two take 1.6 s and the
        // third would end at 2.4 s, past 2 s, so it is cut and ConnectionLost is thrown.
        const auto bound = db.boundAction(std::chrono::milliseconds(2000));
        // Stops at the first cut; five lookups would take 4 s without the bound.
        for (int i = 0; i < 5 && !cut; ++i) {
            try {
                answered += db.FindUnit(1001).rowCount;
            } catch (const ConnectionLost&) {
                cut = true;
            }
        }
        QVERIFY(cut);
        // Once the bound is spent, even a connect fails at once.
        QVERIFY(!db.connectQuietly()); // nothing more within a spent bound
    }
    // One or two lookups answered, allowing for a slower machine.
    QVERIFY2(answered >= 1 && answered <= 2, qPrintable(QString::number(answered)));
    // Five lookups would take 4 s; the action ended at its bound (and the driver's grace).
    QVERIFY2(clock.elapsed() < 3500, qPrintable(QString::number(clock.elapsed())));
    // The bound is gone with its guard.
    QVERIFY(db.connectQuietly());
    // With the guard gone, lookups run unbounded again.
    QCOMPARE(db.FindUnit(1001).rowCount, 1);
    db.CloseConnection();
}

// What the drivers answer when a connection fails: a login or database the server turned down,
// or a missing file, is lasting (a start-up ends at once); a server that is not there, silent or
// out of slots may come (a start-up waits for it). Told from the real drivers' texts.
void TestRecordDatabase::failureTellsWhetherWaitingMayMendIt_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("lasting");
    QTest::newRow("postgresql: wrong password") << QStringLiteral("password") << true;
    QTest::newRow("postgresql: unknown database") << QStringLiteral("database") << true;
    QTest::newRow("postgresql: unknown login") << QStringLiteral("login") << true;
    QTest::newRow("postgresql: nothing listening") << QStringLiteral("pg-closed") << false;
    QTest::newRow("postgresql: out of connection slots") << QStringLiteral("slots") << false;
    QTest::newRow("sql server: nothing listening") << QStringLiteral("tds-closed") << false;
    QTest::newRow("sql server: silent") << QStringLiteral("tds-silent") << false;
    QTest::newRow("sqlite: no file") << QStringLiteral("sqlite") << true;
}

void TestRecordDatabase::failureTellsWhetherWaitingMayMendIt() {
    QFETCH(QString, what);
    QFETCH(bool, lasting);
    // A freshly closed port: connecting to it is refused.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    // Accepts connections and never answers, for the silent SQL Server row.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    ConnectionSettings settings;
    const QString pg = qEnvironmentVariable("LABCARD_TEST_PG_ODBC");
    // Swaps one key's value in the configured ODBC string: the regex takes key= up to the next ;,
    // so PWD=x;... becomes PWD=wrong;.... The key must be spelled as in the string, or nothing is
    // replaced.
    auto postgres = [&](const QString& key, const QString& value) {
        settings.kind = DatabaseKind::Odbc;
        settings.odbcConnectionString = pg;
        settings.odbcConnectionString.replace(QRegularExpression(key + QStringLiteral("=[^;]*")),
                                              key + QLatin1Char('=') + value);
    };
    if (what.startsWith(QLatin1String("tds"))) {
        // Both SQL Server rows use a 1 second connect time-out: nothing listening on the closed
        // port, a silent listener otherwise.
        settings =
            sqlServerAt(what == QLatin1String("tds-silent") ? silent.serverPort() : closedPort, 1);
    } else if (what == QLatin1String("sqlite")) {
        settings.kind = DatabaseKind::Sqlite;
        // The file is never made, so opening it fails.
        settings.sqlitePath = m_dir.filePath(QStringLiteral("none.db"));
    } else {
        LABCARD_REQUIRE_SERVICE(!pg.isEmpty(), "PostgreSQL test server (LABCARD_TEST_PG_ODBC)");
        if (what == QLatin1String("password"))
            postgres(QStringLiteral("PWD"), QStringLiteral("wrong"));
        else if (what == QLatin1String("database"))
            postgres(QStringLiteral("Database"), QStringLiteral("no_such_database"));
        else if (what == QLatin1String("login"))
            postgres(QStringLiteral("UID"), QStringLiteral("no_such_login"));
        else if (what == QLatin1String("pg-closed"))
            postgres(QStringLiteral("Port"), QString::number(closedPort));
        else
            postgres(QStringLiteral("Port"), QString::number(TestDatabase::postgresPort()));
        if (what == QLatin1String("slots")) {
            // A login whose connections are all taken (PostgreSQL counts a role's slots as it
            // counts the server's).
            const QString role =
                QStringLiteral("labcard_full_%1").arg(QCoreApplication::applicationPid());
            // Connection limit 0 makes every login of the role fail as over its connection limit.
            // The multi-argument arg turns %2 into the role name and writes "%1" back in place of
            // %1, so that placeholder stays in the text handed to execOnServer.
            const QString made = m_postgres->execOnServer(
                QStringLiteral("create role %2 login password 'full' connection limit 0; "
                               "grant connect on database \"%1\" to %2")
                    .arg(QStringLiteral("%1"), role));
            // An empty answer means the statements ran without error.
            QVERIFY2(made.isEmpty(), qPrintable(made));
            settings.odbcConnectionString = m_postgres->odbcAs(role, QStringLiteral("full"));
            RecordDatabase db(settings);
            QVERIFY(!db.connectQuietly());
            // Out of slots is not lasting: a start-up should wait for it.
            QVERIFY2(!db.lastConnectionFailureLasts(), qPrintable(db.lastConnectionFailure()));
            m_postgres->execOnServer(
                QStringLiteral("revoke connect on database \"%1\" from %2; drop role %2")
                    .arg(QStringLiteral("%1"), role));
            // This row has checked its own connection, so it skips the general check below.
            return;
        }
    }
    // One second keeps the rows that wait for an answer short.
    settings.connectTimeoutSeconds = 1;
    RecordDatabase db(settings);
    QVERIFY(!db.connectQuietly());
    // lastConnectionFailure is printed when the verdict is wrong, so the driver's text can be
    // seen.
    QVERIFY2(db.lastConnectionFailureLasts() == lasting, qPrintable(db.lastConnectionFailure()));
}

void TestRecordDatabase::silentServerDoesNotHangTheCheck() {
    // Accepts the connection (the kernel does, from the backlog) and never says a word.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    // A 2 second connect time-out bounds the wait for an answer that never comes.
    RecordDatabase db(sqlServerAt(silent.serverPort(), 2), &Dialogs::showConnectionFailure);
    QVERIFY(
        !db.CheckConnection()); // returns once the connect time-out has passed, instead of for ever
    QVERIFY(!db.isOpen());
    // Exactly one dialog for the one failed check.
    QCOMPARE(m_dialogs.size(), 1);
    QCOMPARE(m_dialogs[0].kind, DialogKind::ConnectionFailure);
    // The driver did reach this port: the host and port of Network Address went through. (The
    // test's events flow while the client waits, so the server may have taken the connection in.)
    QVERIFY(silent.hasPendingConnections() || silent.waitForNewConnection(1000));
}

// The server takes the login packet and never answers it: the check gives up within the connect
// time-out (plus the driver's grace and room for a loaded machine) and tells the user.
void TestRecordDatabase::freeTdsLoginStallEndsWithinTheConnectTimeout() {
    // Per this test's own comment, this server takes the login packet and never answers it.
    FakeTdsServer server(true);
    RecordDatabase db(sqlServerAt(server.port(), 2), &Dialogs::showConnectionFailure);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!db.CheckConnection());
    // The limit is 6000 ms: a 2 s connect time-out, 1 s of driver grace and 3 s of room.
    QVERIFY2(clock.elapsed() < (2 + 1 + 3) * 1000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!db.isOpen());
    QCOMPARE(m_dialogs.size(), 1);
    QCOMPARE(m_dialogs[0].kind, DialogKind::ConnectionFailure);
}

void TestRecordDatabase::freeTdsLogsInWithTheOleDbSettings_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("database");
    QTest::newRow("as delivered") << QStringLiteral("quorin")
                                  << QStringLiteral("k3r1y8a7k5w1l4d6k2n3")
                                  << QStringLiteral("sjdj");
    // Values with ; } and = must stay inside their field rather than add or change keys of the
    // connection string.
    QTest::newRow("semicolons and braces")
        << QStringLiteral("quo;rin") << QStringLiteral("p;w}d;Server=evil")
        << QStringLiteral("{sj;dj}");
    QTest::newRow("closing brace last")
        << QStringLiteral("u}") << QStringLiteral("a;b}") << QStringLiteral("d");
    QTest::newRow("quotes, equals, blanks inside")
        << QStringLiteral("o'brien") << QStringLiteral("x=\"y\" 'z'") << QStringLiteral("a b");
    QTest::newRow("Chinese") << QStringLiteral("用户") << QStringLiteral("密码;1")
                             << QStringLiteral("上机");
}

void TestRecordDatabase::freeTdsLogsInWithTheOleDbSettings() {
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, database);
    // OLE DB quoting: the value goes in double quotes with each inner quote doubled, so x="y" 'z'
    // becomes "x=""y"" 'z'".
    auto quoted = [](QString value) {
        return QLatin1Char('"') + value.replace(QLatin1Char('"'), QLatin1String("\"\"")) +
               QLatin1Char('"');
    };
    FakeTdsServer server;
    ConnectionSettings settings;
    settings.kind = DatabaseKind::SqlServer;
    settings.odbcDriver = QStringLiteral("FreeTDS");
    // Ten seconds leave the fake server time to read the login packet.
    settings.connectTimeoutSeconds = 10;
    settings.oleDbConnectionString =
        QStringLiteral(
            "Provider=SQLOLEDB.1;Password=%1;Persist Security Info=True;User ID=%2;Initial "
            "Catalog=%3;"
            "Data Source=DBHOST;Network Address=127.0.0.1,%4;Use Procedure for Prepare=1;"
            "Auto Translate=True;Packet Size=8192;Workstation ID=PC-01;Use Encryption for "
            "Data=False;"
            "Tag with column collation when possible=False")
            .arg(quoted(password), quoted(user), quoted(database))
            .arg(server.port());
    RecordDatabase db(settings, &Dialogs::showConnectionFailure);
    // The check fails as the fake server hangs up, and shows the dialog once.
    QVERIFY(!db.CheckConnection()); // the fake server hangs up after the login packet
    QCOMPARE(m_dialogs.size(), 1);
    // Reports what the login packet carried, to compare with the settings.
    const TdsLogin& login = server.finish();
    QVERIFY(login.received);
    // The protocol version is fixed in the login, as the existing note says.
    QCOMPARE(login.tdsVersion, 0x74000004u); // TDS 7.4, never "auto"
    // Packet Size and Workstation ID are taken from the OLE DB string.
    QCOMPARE(login.packetSize, 8192u);
    QCOMPARE(login.workstation, QStringLiteral("PC-01"));
    // User, password and database arrive exactly as they were before quoting, for every row.
    QCOMPARE(login.user, user);
    QCOMPARE(login.password, password);
    QCOMPARE(login.database, database);
}

QTEST_GUILESS_MAIN(TestRecordDatabase)
#include "tst_record_database.moc"
