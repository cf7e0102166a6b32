// labcard-admin's answers about registrations and its deletions, run as an administrator runs
// them, on SQLite and on PostgreSQL, against one small fixed timetable: the filters of records
// list and export, records at, records purge, unit remove, and the export as a spreadsheet
// program reads it.
#include "AdminTool.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include "admin/AdminDatabase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One registration of the timetable; `tag` goes into zdy1, so that a listing names the rows.
struct Registered {
    // Written into zdy1 by timetable, so the listing and export tests read the tag back from
    // zdy1's column to tell which rows a command picked.
    const char* tag;
    // Stored as text with seconds; on PostgreSQL timetable casts it to a timestamp, on SQLite it
    // goes in as the string itself.
    const char* time;
    // Written to dwid; must be 1001 or 1002, the two units timetable adds before inserting.
    qint32 unit;
    // Written to jsjbh; A-17 appears under both units, which the computer and at filters rely on.
    const char* computer;
    const char* className;
    const char* name;
};

// Two units share the computer number A-17 (two rooms of one school each with an A-17).
const std::array<Registered, 7> kTimetable = {{
    {"r1", "2026-12-02 16:00:00", 1001, "A-17", "高一 1班", "张三"},
    {"r2", "2026-12-03 09:52:10", 1001, "A-17", "高一 1班", "张三"},
    {"r3", "2026-12-03 10:00:00", 1001, "A-18", "高一 2班", "李四"},
    {"r4", "2026-12-03 10:00:59", 1001, "A-17", "高一 2班", "王五"},
    {"r5", "2026-12-03 10:41:02", 1001, "A-17", "高一 2班", "李四"},
    {"r6", "2026-12-04 08:00:00", 1002, "A-17", "初二", "张三丰"},
    {"r7", "2026-12-04 23:59:59", 1001, "A-18", "高一 1班", "Zhang San"},
}};

// Blank lines are dropped, including the one a trailing newline would leave, so index 0 is the
// first line printed, which is the header in the listings here.
QStringList lines(const QString& text) {
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The tags (zdy1) of a tab-separated listing's rows; `tagColumn` is zdy1's column.
QStringList tags(const QString& listing, int tagColumn) {
    QStringList found;
    for (const QString& line : lines(listing).mid(1))
        found << line.split(QLatin1Char('\t')).value(tagColumn);
    return found;
}

} // namespace

// Used as the first statement of a test function: it skips on PostgreSQL without a test server,
// and returns from the test when timetable has already failed it. Because it uses `return;`, it
// only fits void member functions that can reach m_postgres.
#define TIMETABLE(backend, use)                                                                    \
    do {                                                                                           \
        if ((backend) == QLatin1String("postgresql"))                                              \
            LABCARD_REQUIRE_SERVICE(m_postgres->available(),                                       \
                                    "PostgreSQL test server (LABCARD_TEST_PG_ODBC)");              \
        if (!timetable(backend, use))                                                              \
            return;                                                                                \
    } while (false)

// Each test runs the built labcard-admin as a separate process against a configuration file that
// timetable writes. Most tests run once per backend, on the same seven registrations, and check
// the exit code, stdout, stderr and sometimes the database directly.
class TestAdminRecords : public QObject {
    Q_OBJECT

private slots:
    // Fails the whole run early when LABCARD_ADMIN does not name an existing file, since every
    // test starts the tool from that path.
    void initTestCase();

    void filtersPickTheRegistrations_data();
    void filtersPickTheRegistrations();
    void atNamesWhoWasThere_data();
    void atNamesWhoWasThere();
    void purgeRemovesOnlyWhatIsBeforeTheDay_data();
    void purgeRemovesOnlyWhatIsBeforeTheDay();
    // Only the backend column is needed, so backends() supplies the rows; the same holds for the
    // export test below.
    void unitRemoveKeepsWhatRegistrationsName_data() { backends(); }
    void unitRemoveKeepsWhatRegistrationsName();
    void exportReadsInASpreadsheetProgram_data() { backends(); }
    void exportReadsInASpreadsheetProgram();
    // Has no data function, so it runs once, on SQLite only.
    void unitListShowsWhatTheComputersShow();

private:
    // Two rows, one per backend, each under its own name. Data functions with more columns than
    // this build their own loops.
    static void backends() {
        QTest::addColumn<QString>("backend");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
        QTest::newRow("postgresql") << QStringLiteral("postgresql");
    }
    // Every run reads LABCARD_CONFIG, so it acts on whichever database timetable last set in
    // m_config. `input` becomes the tool's standard input and answers its prompts; empty input
    // means end of file. LC_ALL is pinned so output and argument text are handled as UTF-8.
    AdminRun admin(const QStringList& args, const QByteArray& input = {}) {
        return runAdmin(args,
                        {{QStringLiteral("LABCARD_CONFIG"), m_config},
                         {QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8")}},
                        input);
    }
    // Makes the tables in a fresh database of `backend`, the two units and the timetable's
    // registrations, or for a test that only reads, takes the one made for the last such test;
    // false (with the test failed) when it cannot. Through TIMETABLE, which skips where there is
    // no PostgreSQL test server.
    enum class Use { Read, Change };
    // Sets m_config as a side effect. admin and registrationCount read it, so each test must call
    // this, through TIMETABLE, before either of them.
    bool timetable(const QString& backend, Use use);
    // Counts rows of jl over a direct connection rather than through the tool, so deletions can be
    // checked independently of the tool's own listing.
    int registrationCount() {
        Inspector db(InstallationSettings::load(m_config).connection);
        return db.scalar(QStringLiteral("select count(*) from jl")).toInt();
    }

    // Holds every configuration file, every SQLite database and the export file, so all of them go
    // away with the test object.
    QTemporaryDir m_dir;
    // Number of configuration files written so far. It numbers the next configuration file and
    // SQLite database, so a changed timetable never reuses an older file. The export test also
    // uses it to name its CSV file.
    int m_files = 0;
    QString m_config;
    // Only timetables built for Use::Read are stored here, so a test that changes rows never
    // leaves them behind for a later read test.
    QHash<QString, QString> m_shared; // backend -> the configuration of its unchanged timetable
    std::unique_ptr<OwnPostgresDatabase> m_postgres;
};

// A missing tool fails the run here, before any test tries to start it.
void TestAdminRecords::initTestCase() {
    QVERIFY2(QFile::exists(qEnvironmentVariable("LABCARD_ADMIN")),
             "labcard-admin is not built (LABCARD_ADMIN)");
    m_postgres = std::make_unique<OwnPostgresDatabase>(QStringLiteral("labcard_records"));
}

bool TestAdminRecords::timetable(const QString& backend, Use use) {
    // The questions change nothing: they share one database per backend.
    if (use == Use::Read && m_shared.contains(backend)) {
        // Reuses the shared timetable: no schema, units or rows are made again.
        m_config = m_shared.value(backend);
        return true;
    }
    m_shared.remove(backend); // PostgreSQL's test database is one: made anew, it is no more
    // The SQLite database takes m_files + 1, the same number the configuration file gets from the
    // pre-increment below. For example, the first call writes labcard-1.conf naming records-1.db.
    const bool postgres = backend == QLatin1String("postgresql");
    const QString settings =
        postgres ? QStringLiteral("Database=odbc\nConnectionString=%1\n").arg(m_postgres->odbc())
                 : QStringLiteral("Database=sqlite\nSqlitePath=records-%1.db\n").arg(m_files + 1);
    m_config = writeFile(m_dir.filePath(QStringLiteral("labcard-%1.conf").arg(++m_files)),
                         settings.toUtf8());
    // Creates the SQLite file if it is missing, and the schema, before any tool command touches
    // the database.
    AdminDatabase(InstallationSettings::load(m_config).connection, SqliteFileMode::CreateIfMissing)
        .initSchema(true);
    // Unit 1001 gets two custom captions and unit 1002 one, each named after its id. The export
    // test's merged header "学号 / Student no" and the unit list's custom field lines depend on
    // these exact captions.
    for (const QStringList& unit :
         {QStringList{QStringLiteral("1001"), QStringLiteral("--custom1"), QStringLiteral("学号"),
                      QStringLiteral("--custom2"), QStringLiteral("电话")},
          QStringList{QStringLiteral("1002"), QStringLiteral("--custom1"),
                      QStringLiteral("Student no")}}) {
        const AdminRun run = admin(QStringList{QStringLiteral("unit"), QStringLiteral("add")} +
                                   unit + QStringList{QStringLiteral("--name"), unit.first()});
        // A failed unit add fails the test at this spot with the tool's stderr as the message, and
        // returns false so TIMETABLE stops the test.
        if (run.exitCode != 0) {
            QTest::qFail(qPrintable(run.err), __FILE__, __LINE__);
            return false;
        }
    }
    Inspector db(InstallationSettings::load(m_config).connection);
    // The rows are of a fixed December, however long ago: the owner lets the server take them.
    bool ok = db.run(QStringLiteral("update jl_sj_window set max_age_days = 36500"));
    // `ok &&` stops the inserts after the first failure, so lastError below describes that failing
    // statement. ip is fixed and mac and zdy2 are empty, so the filters only tell the rows apart
    // by the table's fields.
    for (const Registered& r : kTimetable) {
        ok = ok &&
             db.run(
                 QStringLiteral("insert into jl (dwid,ip,mac,class,jsjbh,name,zdy1,zdy2,"
                                "sj) values (?,'10.0.0.1','',?,?,?,?,'',%1)")
                     .arg(postgres ? QStringLiteral("cast(? as timestamp)") : QStringLiteral("?")),
                 {r.unit, QString::fromUtf8(r.className), QString::fromUtf8(r.computer),
                  QString::fromUtf8(r.name), QString::fromUtf8(r.tag), QString::fromUtf8(r.time)});
    }
    // A timetable built for a changing test is never stored, because that test will alter it.
    if (!ok)
        QTest::qFail(qPrintable(db.lastError()), __FILE__, __LINE__);
    else if (use == Use::Read)
        m_shared.insert(backend, m_config);
    return ok;
}

// Each row names the filter arguments and the tags expected, in time order, once for each backend.
void TestAdminRecords::filtersPickTheRegistrations_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QStringList>("filter");
    QTest::addColumn<QStringList>("picked"); // the tags, in time order
    const QString since = QStringLiteral("--since");
    const QString until = QStringLiteral("--until");
    for (const QString& backend : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
        auto row = [&](const char* name, const QStringList& filter, const QStringList& picked) {
            QTest::addRow("%s, %s", qPrintable(backend), name) << backend << filter << picked;
        };
        row("no filter", {}, {"r1", "r2", "r3", "r4", "r5", "r6", "r7"});
        row("since a day", {since, "2026-12-03"}, {"r2", "r3", "r4", "r5", "r6", "r7"});
        // Counting from 10:00:00 takes r3, registered at exactly that second, and leaves out r2 at
        // 09:52:10.
        row("since a minute", {since, "2026-12-03T10:00"}, {"r3", "r4", "r5", "r6", "r7"});
        // --until's day, minute or second counts whole.
        row("until a day", {until, "2026-12-03"}, {"r1", "r2", "r3", "r4", "r5"});
        // The minute runs to 10:00:59, so r4 is included.
        row("until a minute", {until, "2026-12-03T10:00"}, {"r1", "r2", "r3", "r4"});
        // An exact second ends at that second, so r4 at 10:00:59 drops out and r3 at 10:00:00
        // stays.
        row("until a second", {until, "2026-12-03 10:00:00"}, {"r1", "r2", "r3"});
        // Both ends are inclusive: r2 sits exactly on the start and r3 exactly on the end, while
        // r4 is 59 seconds past.
        row("between two seconds", {since, "2026-12-03T09:52:10", until, "2026-12-03T10:00:00"},
            {"r2", "r3"});
        // Without --unit, A-17 matches in both units, so r6 of unit 1002 is included.
        row("a computer in two units", {"--computer", "A-17"}, {"r1", "r2", "r4", "r5", "r6"});
        row("a computer of one unit", {"--computer", "A-17", "--unit", "1001"},
            {"r1", "r2", "r4", "r5"});
        // The computer number is compared with case kept: lowercase a-17 matches none of the A-17
        // rows.
        row("a computer number exactly", {"--computer", "a-17"}, {});
        row("a class with a blank", {"--class", "高一 2班"}, {"r3", "r4", "r5"});
        // Matches a part of the name: 张三丰 (r6) matches, but the Latin "Zhang San" (r7) does not.
        row("a part of a name", {"--name", "张三"}, {"r1", "r2", "r6"});
        // The blanks are trimmed and case is ignored, so " ZHANG " finds "Zhang San" and nothing
        // else.
        row("a name in any case", {"--name", " ZHANG "}, {"r7"});
        row("a student over a term", {"--name", "李四", since, "2026-09-01", until, "2027-01-31"},
            {"r3", "r5"});
        // The quotes are compared as part of the computer number, so no row has such a number and
        // nothing is picked.
        row("quotes are values", {"--computer", "A-17' or '1'='1"}, {});
    }
}

void TestAdminRecords::filtersPickTheRegistrations() {
    QFETCH(QString, backend);
    QFETCH(QStringList, filter);
    QFETCH(QStringList, picked);
    TIMETABLE(backend, Use::Read);
    AdminRun run = admin(QStringList{QStringLiteral("records"), QStringLiteral("list")} + filter);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // The listing's header names the raw columns; zdy1 is the eighth, index 7, which tags() reads.
    QCOMPARE(lines(run.out).value(0),
             QStringLiteral("sj\tdwid\tip\tmac\tclass\tjsjbh\tname\tzdy1\tzdy2"));
    QCOMPARE(tags(run.out, 7), picked);

    // The export picks the same.
    run = admin(QStringList{QStringLiteral("records"), QStringLiteral("export"),
                            QStringLiteral("--raw-headers")} +
                filter);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QStringList exported;
    // Export rows end in CRLF. A plain comma split is enough here because no field before zdy1 in
    // the timetable contains a comma.
    for (const QString& line : run.out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).mid(1))
        exported << line.split(QLatin1Char(',')).value(7);
    QCOMPARE(exported, picked);
}

void TestAdminRecords::atNamesWhoWasThere_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QStringList>("question");
    // Each answer line is the output's first field and its zdy1 field (index 8, after the leading
    // before/after column), with a blank between them.
    QTest::addColumn<QStringList>("answer"); // "before TAG" and "after TAG" lines, unit by unit
    for (const QString& backend : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
        auto row = [&](const char* name, const QStringList& question, const QStringList& answer) {
            QTest::addRow("%s, %s", qPrintable(backend), name) << backend << question << answer;
        };
        // The minute named counts whole: 王五 registered at 10:00:59.
        row("a minute, both rooms' A-17", {"A-17", "2026-12-03T10:00"},
            {"before r4", "after r5", "after r6"});
        // At 10:00:00, A-17's last registration is r2 at 09:52:10. r3 is A-18, so the next A-17
        // registration is r4.
        row("a second", {"A-17", "2026-12-03 10:00:00", "--unit", "1001"},
            {"before r2", "after r4"});
        row("between two", {"A-17", "2026-12-03T10:30", "--unit", "1001"},
            {"before r4", "after r5"});
        // Past every registration there is only a before line, with no after line.
        row("after the last", {"A-17", "2026-12-05T08:00", "--unit", "1001"}, {"before r5"});
        // Before every registration there is only an after line, r1, with no before line.
        row("before the first", {"A-17", "2026-12-01T08:00", "--unit", "1001"}, {"after r1"});
        // r3 registered at exactly 10:00:00 counts as before. Without --unit, r7 in the same unit
        // is the next A-18 registration.
        row("at the very second", {"A-18", "2026-12-03T10:00:00"}, {"before r3", "after r7"});
        row("a computer never registered", {"A-19", "2026-12-03T10:00"}, {});
    }
}

void TestAdminRecords::atNamesWhoWasThere() {
    QFETCH(QString, backend);
    QFETCH(QStringList, question);
    QFETCH(QStringList, answer);
    TIMETABLE(backend, Use::Read);
    const AdminRun run =
        admin(QStringList{QStringLiteral("records"), QStringLiteral("at")} + question);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QStringList got;
    // The header line is skipped; every other line is one before or after entry.
    for (const QString& line : lines(run.out).mid(1)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        got << fields.value(0) + QLatin1Char(' ') + fields.value(8);
    }
    QCOMPARE(got, answer);
    // And in words: who, since when, until which next registration.
    if (answer.value(0) == QLatin1String("before r4"))
        QVERIFY2(run.err.contains(QStringLiteral("registered to 王五 (高一 2班) at 2026-12-03 "
                                                 "10:00:59; the next registration was at "
                                                 "2026-12-03 10:41:02")),
                 qPrintable(run.err));
    if (answer.isEmpty())
        QVERIFY2(run.err.contains(QLatin1String("no registration names computer A-19")),
                 qPrintable(run.err));
}

// With --before 2026-12-03 over all units, r1 and the moved r6 go and five remain. Restricted to
// unit 1002, only r6 goes.
void TestAdminRecords::purgeRemovesOnlyWhatIsBeforeTheDay_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QStringList>("scope"); // besides --before 2026-12-03
    QTest::addColumn<QStringList>("kept");
    for (const QString& backend : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
        QTest::addRow("%s, all units", qPrintable(backend))
            << backend << QStringList{} << QStringList{"r2", "r3", "r4", "r5", "r7"};
        QTest::addRow("%s, one unit", qPrintable(backend))
            << backend << QStringList{"--unit", "1002"}
            << QStringList{"r1", "r2", "r3", "r4", "r5", "r7"};
    }
}

void TestAdminRecords::purgeRemovesOnlyWhatIsBeforeTheDay() {
    QFETCH(QString, backend);
    QFETCH(QStringList, scope);
    QFETCH(QStringList, kept);
    TIMETABLE(backend, Use::Change);
    const QStringList all = {"r1", "r2", "r3", "r4", "r5", "r6", "r7"};
    // The row of one unit before the day, and one exactly at its midnight (which stays).
    {
        Inspector db(InstallationSettings::load(m_config).connection);
        // Moves r6 to one second before the day, so a unit-1002 row falls inside the purge.
        QVERIFY2(db.run(QStringLiteral("update jl set sj = %1 where zdy1 = 'r6'")
                            .arg(backend == QLatin1String("postgresql")
                                     ? QStringLiteral("cast('2026-12-02 23:59:59' as timestamp)")
                                     : QStringLiteral("'2026-12-02 23:59:59'"))),
                 qPrintable(db.lastError()));
        // Moves r2 onto the day's midnight; it must survive, so --before excludes the day itself.
        QVERIFY2(db.run(QStringLiteral("update jl set sj = %1 where zdy1 = 'r2'")
                            .arg(backend == QLatin1String("postgresql")
                                     ? QStringLiteral("cast('2026-12-03 00:00:00' as timestamp)")
                                     : QStringLiteral("'2026-12-03 00:00:00'"))),
                 qPrintable(db.lastError()));
    }
    // Lists through the tool and sorts, so the comparisons do not depend on the listing's order.
    // all and every kept list are written already sorted.
    auto remaining = [&] {
        const AdminRun list = admin({QStringLiteral("records"), QStringLiteral("list")});
        QStringList left = tags(list.out, 7);
        left.sort();
        return left;
    };
    const QStringList purge =
        QStringList{QStringLiteral("records"), QStringLiteral("purge"), QStringLiteral("--before"),
                    QStringLiteral("2026-12-03")} +
        scope;
    // The number the purge should report. Example: over all units 7 - 5 = 2, so "2 registrations
    // "; for unit 1002, 7 - 6 = 1, so "1 registration " with no s.
    const int before = static_cast<int>(all.size() - kept.size());

    // A dry run and every answer but yes delete nothing, and say what would go.
    AdminRun run = admin(purge + QStringList{QStringLiteral("--dry-run")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains(QStringLiteral("%1 registration%2 ")
                                  .arg(before)
                                  .arg(before == 1 ? QString() : QStringLiteral("s"))),
             qPrintable(run.out));
    QVERIFY2(run.out.contains(QLatin1String("nothing was deleted")), qPrintable(run.out));
    // End of input, "no" and "yess" each refuse with exit 1. "yess" shows the answer must be
    // exactly yes, not merely start with it.
    for (const QByteArray& answer : {QByteArray(), QByteArray("no\n"), QByteArray("yess\n")}) {
        run = admin(purge, answer);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QLatin1String("delete them?")), qPrintable(run.err));
        QVERIFY2(run.err.contains(QLatin1String("nothing was changed")), qPrintable(run.err));
    }
    QCOMPARE(remaining(), all);

    // Only here does the confirmed purge delete, and the count it reports must equal `before`.
    run = admin(purge, "yes\n");
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains(QStringLiteral("deleted %1 registration%2 ")
                                  .arg(before)
                                  .arg(before == 1 ? QString() : QStringLiteral("s"))),
             qPrintable(run.out));
    QCOMPARE(remaining(), kept);

    // Again: nothing left before the day, nothing asked.
    run = admin(purge + QStringList{QStringLiteral("--yes")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains(QLatin1String("nothing to delete")), qPrintable(run.out));
    QCOMPARE(remaining(), kept);

    // Usage errors exit 2: a missing --before, a time where only a day is accepted, and --yes
    // given twice.
    for (const QStringList& wrong :
         {QStringList{QStringLiteral("records"), QStringLiteral("purge")},
          QStringList{QStringLiteral("records"), QStringLiteral("purge"),
                      QStringLiteral("--before"), QStringLiteral("2026-12-03T10:00")},
          QStringList{QStringLiteral("records"), QStringLiteral("purge"),
                      QStringLiteral("--before"), QStringLiteral("2026-12-03"),
                      QStringLiteral("--yes"), QStringLiteral("--yes")}}) {
        run = admin(wrong);
        QCOMPARE(run.exitCode, 2);
    }
    QCOMPARE(remaining(), kept);
}

void TestAdminRecords::unitRemoveKeepsWhatRegistrationsName() {
    QFETCH(QString, backend);
    TIMETABLE(backend, Use::Change);
    // Reads the unit ids straight from the database, so the checks do not rely on the tool's own
    // listing.
    auto units = [&] {
        AdminDatabase db(InstallationSettings::load(m_config).connection);
        QList<qint32> ids;
        for (const UnitRow& unit : db.listUnits())
            ids << unit.bzid;
        return ids;
    };
    const QStringList remove1002 = {QStringLiteral("unit"), QStringLiteral("remove"),
                                    QStringLiteral("1002")};
    // Registrations name it: refused, even with --yes, saying how many and what to do.
    AdminRun run = admin(remove1002 + QStringList{QStringLiteral("--yes")});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QLatin1String("unit 1002 has 1 registration,")), qPrintable(run.err));
    QVERIFY2(run.err.contains(QLatin1String("records purge --unit 1002")), qPrintable(run.err));
    QCOMPARE(units(), (QList<qint32>{1001, 1002}));

    // Asked to keep them: it asks, then removes only the unit.
    run = admin(remove1002 + QStringList{QStringLiteral("--keep-registrations")}, "n\n");
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(units(), (QList<qint32>{1001, 1002}));
    run = admin(remove1002 + QStringList{QStringLiteral("--keep-registrations")}, "y\n");
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(units(), (QList<qint32>{1001}));
    // All seven registrations remain, including r6, which still names the removed unit 1002.
    QCOMPARE(registrationCount(), static_cast<int>(kTimetable.size()));

    // A second removal of 1002 fails as unknown even with --yes.
    run = admin(remove1002 + QStringList{QStringLiteral("--yes")});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QLatin1String("unit 1002 does not exist")), qPrintable(run.err));

    // Without registrations a unit goes once confirmed.
    run = admin({QStringLiteral("unit"), QStringLiteral("add"), QStringLiteral("7"),
                 QStringLiteral("--name"), QStringLiteral("empty")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    run = admin({QStringLiteral("unit"), QStringLiteral("remove"), QStringLiteral("7")}, "yes\n");
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(units(), (QList<qint32>{1001}));
}

// What a spreadsheet program sees: Python's csv module (as LibreOffice and Excel read CSV) with
// the byte order mark that tells them it is UTF-8.
void TestAdminRecords::exportReadsInASpreadsheetProgram() {
    QFETCH(QString, backend);
    TIMETABLE(backend, Use::Change);
    {
        // A student's formula in every field a student types.
        Inspector db(InstallationSettings::load(m_config).connection);
        // Only r1 is altered: name, class, computer number and zdy2 start with =, @, + and -. The
        // doubled single quotes are SQL's escaped quote inside the literal.
        QVERIFY2(db.run(QStringLiteral("update jl set name = '=HYPERLINK(\"http://x\",\"点我\")', "
                                       "class = '@SUM(1+1)*cmd|''/C calc''!A0', jsjbh = '+1', "
                                       "zdy2 = '-2+3' where zdy1 = 'r1'")),
                 qPrintable(db.lastError()));
    }
    // Named with m_files, so each backend's run writes its own file.
    const QString readable = m_dir.filePath(QStringLiteral("readable-%1.csv").arg(m_files));
    AdminRun run = admin({QStringLiteral("records"), QStringLiteral("export"),
                          QStringLiteral("--output"), readable});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(run.err.contains(QLatin1String("exported 7 registrations to")), qPrintable(run.err));
    // A file written with --output starts with the UTF-8 byte order mark.
    QVERIFY(readFile(readable).startsWith("\xEF\xBB\xBF"));
    run = admin({QStringLiteral("records"), QStringLiteral("export"), QStringLiteral("--unit"),
                 QStringLiteral("1002"), QStringLiteral("--raw-headers")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // With --raw-headers to standard output, the bytes begin directly with the column names and no
    // byte order mark.
    QVERIFY(run.rawOut.startsWith("sj,dwid,"));

#ifdef Q_OS_WIN
    QSKIP("the spreadsheet-like reader (python3) is read on Linux, from the same bytes");
#endif
    // utf-8-sig drops the byte order mark, and newline='' leaves line endings inside quoted fields
    // to the csv module. The rows come back as a JSON array of arrays of strings.
    const QString reader = QStringLiteral(R"(
import csv, json, sys
with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:
    print(json.dumps(list(csv.reader(f)), ensure_ascii=False))
)");
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), reader, readable});
    // Allows up to 30 seconds. A failed start or a nonzero exit reports python's stderr and Qt's
    // error string.
    QVERIFY2(python.waitForFinished(30000) && python.exitCode() == 0,
             qPrintable(python.readAllStandardError() + python.errorString()));
    const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    // One header row plus one row per registration.
    QCOMPARE(rows.size(), static_cast<qsizetype>(kTimetable.size() + 1));
    QStringList headers;
    for (const QJsonValue& cell : rows.at(0).toArray())
        headers << cell.toString();
    // Both units' captions: each unit's own, joined where they differ.
    QCOMPARE(headers, (QStringList{"time", "unit", "IP", "MAC", "class", "computer", "name",
                                   "学号 / Student no", "电话"}));
    // No cell read back may start with =, +, -, @, tab or CR, except the computer number "+1",
    // which stays as it was. Dates and ids begin with digits and pass.
    for (const QJsonValue& row : rows) {
        for (const QJsonValue& cell : row.toArray()) {
            const QString text = cell.toString();
            QVERIFY2(text.isEmpty() || !QStringLiteral("=+-@\t\r").contains(text.at(0)) ||
                         text == QLatin1String("+1"),
                     qPrintable(text));
        }
    }
    // Row 1 is r1, the earliest registration. Column 6 is its name, which reads back with a
    // leading apostrophe before the formula text.
    QCOMPARE(rows.at(1).toArray().at(6).toString(),
             QStringLiteral("'=HYPERLINK(\"http://x\",\"点我\")"));
}

// The classes as the lock screen's picker lists them, and every value the bar shows.
void TestAdminRecords::unitListShowsWhatTheComputersShow() {
    // Builds a fresh SQLite timetable because the unit is changed; there is no PostgreSQL run of
    // this test.
    TIMETABLE(QStringLiteral("sqlite"), Use::Change);
    // The classes argument mixes a blank after a comma with a quoted class that contains a blank,
    // which the listing shows as three classes.
    AdminRun run =
        admin({QStringLiteral("unit"), QStringLiteral("set"), QStringLiteral("1001"),
               QStringLiteral("--name"), QStringLiteral("示范学校"), QStringLiteral("--classes"),
               QStringLiteral("一班, \"高一 4班\",二班"), QStringLiteral("--start-page"),
               QStringLiteral("https://example.org/start")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    run = admin({QStringLiteral("unit"), QStringLiteral("list")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // Compares only the first seven lines, unit 1001's block; the caption and link lines show the
    // values the unit has without setting them here.
    QCOMPARE(lines(run.out).mid(0, 7),
             (QStringList{"1001  示范学校", "    classes:        一班 | 高一 4班 | 二班",
                          "    custom field 1: 学号", "    custom field 2: 电话",
                          "    link caption:   1001", "    link:           (none)",
                          "    start page:     https://example.org/start"}));
    run = admin({QStringLiteral("unit"), QStringLiteral("list"), QStringLiteral("--raw")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(lines(run.out).value(1),
             QStringLiteral("1001\t示范学校\t一班,\"高一 4班\",二班\tz!学号z@电话z#1001z$z%"
                            "https://example.org/startz&"));
}

// Runs the tests without a GUI application object. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestAdminRecords)
#include "tst_admin_records.moc"
