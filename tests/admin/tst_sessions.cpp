// Sessions as labcard-admin reads them, on SQLite and on PostgreSQL, against one fixed timetable
// of registrations and their recorded ends: the report's hours and peak against figures worked
// out by hand, status at chosen moments, the room grid read back from the page, and wrong usage.
#include "AdminTool.h"
#include "ReportPage.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include "admin/AdminDatabase.h"
#include "admin/Sessions.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// One registration; `end` is its recorded end, null for none.
struct Registered {
    // Stored both as the registration's djid and, after "n-", as its name, which status prints in
    // its name column.
    const char* id;
    // Stored as dwid; --unit filters by it and the page's seat ids are seat-UNIT-COMPUTER.
    qint32 unit;
    // Stored as jsjbh, as text, so the report keys computers by this text and puts 1001's and
    // 1002's "1" under the same key.
    const char* computer;
    // Stored as class; the hours_class sums are keyed by it.
    const char* className;
    // Stored as sj: kept as the text given on SQLite, cast to a timestamp on PostgreSQL.
    const char* time;
    // When set, a jlend row with how 'logoff' is written for it; s6's end lies before its start.
    const char* end;
};

// Monday 2 and Tuesday 3 March 2026 are the report's days. Unit 1002 has computers with the
// numbers of unit 1001's: a session of one never ends one of the other.
const std::array<Registered, 15> kTimetable = {{
    // Before the days: its last half hour counts on Monday; the other two are only seen.
    {"s0", 1001, "2", "A", "2026-03-01 23:00:00", "2026-03-02 00:30:00"},
    {"old7", 1001, "7", "A", "2026-02-10 09:00:00", nullptr},
    {"old8", 1001, "8", "A", "2026-02-20 09:00:00", nullptr},
    {"s1", 1001, "1", "A", "2026-03-02 08:00:00", "2026-03-02 09:30:00"},
    {"u1", 1002, "1", "A", "2026-03-02 08:10:00", "2026-03-02 08:40:00"},
    {"s2", 1001, "2", "A", "2026-03-02 08:30:00", "2026-03-02 09:00:00"},
    // No end: closed by the next registration on its computer.
    {"s3", 1001, "3", "B", "2026-03-02 08:45:00", nullptr},
    // Its end comes after the next registration there: cut at it.
    {"s4", 1001, "1", "B", "2026-03-02 10:00:00", "2026-03-02 12:00:00"},
    {"u2", 1002, "2", "A", "2026-03-02 10:00:00", "2026-03-02 10:30:00"},
    // No end and nothing after it: the maximum, four hours.
    {"s5", 1001, "3", "B", "2026-03-02 10:15:00", nullptr},
    // An end before its start: nothing.
    {"s6", 1001, "1", "A", "2026-03-02 11:00:00", "2026-03-02 10:59:00"},
    // Over midnight.
    {"s7", 1001, "10", "C", "2026-03-02 23:30:00", "2026-03-03 01:15:00"},
    {"s8", 1001, "2", "C", "2026-03-03 09:00:00", "2026-03-03 09:45:00"},
    // No end, closed by a registration of the day after the report's last.
    {"s9", 1001, "3", "A", "2026-03-03 23:00:00", nullptr},
    {"r10", 1001, "3", "B", "2026-03-04 00:30:00", nullptr},
}};

using Table = QMap<QString, QString>;

// Splits at CRLF into rows and at commas into fields, with no unquoting; SkipEmptyParts drops the
// empty piece after the last CRLF, so no blank row is returned.
QList<QStringList> parseCsv(const QString& text) {
    QList<QStringList> rows;
    for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        rows << line.split(QLatin1Char(',')); // the timetable's texts hold no commas or quotes
    return rows;
}

// Collects key -> value from the rows whose first field names `table`. Values stay as text, so
// figures compare with both decimals ("13.50", not 13.5). A repeated key keeps its last value.
Table csvTable(const QList<QStringList>& rows, const QString& table) {
    Table values;
    for (const QStringList& row : rows) {
        if (row.value(0) == table)
            values.insert(row.value(1), row.value(2));
    }
    return values;
}

// Drops entries whose value reads as zero, "0.00" and any text that is no number. This lets the
// 168 hour-of-week rows be compared with the hand-worked list of hours with use.
Table withoutZeros(Table table) {
    table.removeIf([](const auto& entry) { return entry.value().toDouble() == 0; });
    return table;
}

using Page = ReportPage;

// Reads a page table as key -> value from its first two cells, leaving out its header row.
Table keyValues(const QList<QStringList>& rows) {
    Table values;
    for (const QStringList& row : rows.mid(1))
        values.insert(row.value(0), row.value(1));
    return values;
}

} // namespace

// Opens a test body. PostgreSQL rows go through the LABCARD_REQUIRE_SERVICE check first, then the
// shared timetable is loaded. If loading failed, the test is already failed and the macro returns
// from the calling slot. do/while(false) makes the whole macro one statement.
#define TIMETABLE(backend)                                                                         \
    do {                                                                                           \
        if ((backend) == QLatin1String("postgresql"))                                              \
            LABCARD_REQUIRE_SERVICE(m_postgres->available(),                                       \
                                    "PostgreSQL test server (LABCARD_TEST_PG_ODBC)");              \
        if (!timetable(backend))                                                                   \
            return;                                                                                \
    } while (false)

// Tests on the timetable share one loaded database per backend through m_shared. m_config names
// the database the next admin() run reads, so each test sets it first, through TIMETABLE or
// newConfig.
class TestSessions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void reportHoursAndPeak_data();
    void reportHoursAndPeak();
    // The room grid test takes no column but the backend.
    void roomGridAtTheEndOfTheReport_data() { backends(); }
    void roomGridAtTheEndOfTheReport();
    void statusAtAMoment_data();
    void statusAtAMoment();
    void databaseWithoutEnds();
    void wrongUsage_data();
    void wrongUsage();
    void storedTimesRead_data();
    void storedTimesRead();

private:
    // One row per backend, tagged by its name; the PostgreSQL row passes through the service check
    // in TIMETABLE.
    static void backends() {
        QTest::addColumn<QString>("backend");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
        QTest::newRow("postgresql") << QStringLiteral("postgresql");
    }
    // Runs labcard-admin against m_config, so it reads whichever database newConfig or timetable
    // chose last. Every run gets the same locale and the Berlin time zone.
    AdminRun admin(const QStringList& args) {
        return runAdmin(args, {{QStringLiteral("LABCARD_CONFIG"), m_config},
                               {QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8")},
                               {QStringLiteral("TZ"), QStringLiteral("Europe/Berlin")}});
    }
    QString newConfig(const QString& backend);
    bool timetable(const QString& backend);
    // Runs the report from Monday to `until`; false (with the test failed) when it fails.
    bool report(const QString& until, const QStringList& extra, QList<QStringList>& csv,
                Page& page);

    // Holds every configuration and report file of the run.
    QTemporaryDir m_dir;
    // Counter shared by configurations and reports. It is raised once per configuration or report,
    // so no two runs write the same file name.
    int m_files = 0;
    // Configuration the next admin() run uses; set by newConfig and by timetable.
    QString m_config;
    QHash<QString, QString> m_shared; // backend -> the configuration of its timetable
    // Test PostgreSQL database, made in initTestCase; PostgreSQL configurations point at its ODBC
    // string.
    std::unique_ptr<OwnPostgresDatabase> m_postgres;
};

// Stops the whole test case before any slot when LABCARD_ADMIN names no existing file, since every
// test starts that tool.
void TestSessions::initTestCase() {
    QVERIFY2(QFile::exists(qEnvironmentVariable("LABCARD_ADMIN")),
             "labcard-admin is not built (LABCARD_ADMIN)");
    // The PostgreSQL database is named once here; whether its server answers is asked per test
    // through available().
    m_postgres = std::make_unique<OwnPostgresDatabase>(QStringLiteral("labcard_sessions"));
}

// Writes a new configuration for the backend, makes it current and creates its tables. The SQLite
// path takes m_files + 1 before ++m_files names the configuration, so both get the same number:
// sessions-3.db goes with labcard-3.conf.
QString TestSessions::newConfig(const QString& backend) {
    const QString settings =
        backend == QLatin1String("postgresql")
            ? QStringLiteral("Database=odbc\nConnectionString=%1\n").arg(m_postgres->odbc())
            : QStringLiteral("Database=sqlite\nSqlitePath=sessions-%1.db\n").arg(m_files + 1);
    m_config = writeFile(m_dir.filePath(QStringLiteral("labcard-%1.conf").arg(++m_files)),
                         settings.toUtf8());
    // The tables exist before any rows are inserted or the tool runs.
    AdminDatabase(InstallationSettings::load(m_config).connection, SqliteFileMode::CreateIfMissing)
        .initSchema(true);
    return m_config;
}

// Loads kTimetable into a fresh database once per backend; later calls only point m_config back to
// it. That matters after databaseWithoutEnds or wrongUsage switched m_config to another database.
// The backend is cached only after every insert succeeded, so a failed load is tried again by the
// next test.
bool TestSessions::timetable(const QString& backend) {
    if (m_shared.contains(backend)) {
        m_config = m_shared.value(backend);
        return true;
    }
    newConfig(backend);
    Inspector db(InstallationSettings::load(m_config).connection);
    // PostgreSQL needs the bound text cast to a timestamp; SQLite keeps it as the text given.
    const QString time = backend == QLatin1String("postgresql")
                             ? QStringLiteral("cast(? as timestamp)")
                             : QStringLiteral("?");
    // Rows of a fixed March, however long ago.
    bool written = db.run(QStringLiteral("update jl_sj_window set max_age_days = 36500"));
    // `written &&` skips every statement after the first failure, so lastError names that failure.
    for (const Registered& row : kTimetable) {
        written =
            written &&
            db.run(QStringLiteral("insert into jl (dwid,ip,mac,class,jsjbh,name,zdy1,zdy2,"
                                  "sj,djid) values (?,'10.0.0.1','',?,?,?,'','',%1,?)")
                       .arg(time),
                   {row.unit, QString::fromUtf8(row.className), QString::fromUtf8(row.computer),
                    QStringLiteral("n-") + QLatin1String(row.id), QString::fromLatin1(row.time),
                    QLatin1String(row.id)});
        // A null end writes no jlend row. s3, s5, s9 and r10 are then closed by the rule: by the
        // next registration on their computer, or by the maximum.
        if (row.end)
            written =
                written && db.run(QStringLiteral("insert into jlend (djid,sj,how) values (?,%1,"
                                                 "'logoff')")
                                      .arg(time),
                                  {QLatin1String(row.id), QString::fromLatin1(row.end)});
    }
    // qFail records the failure at this file's location; the false return lets TIMETABLE leave the
    // test.
    if (!written) {
        QTest::qFail(qPrintable(db.lastError()), __FILE__, __LINE__);
        return false;
    }
    m_shared.insert(backend, m_config);
    return true;
}

// The HTML and CSV of one run share one number: ++m_files names the page and the CSV reuses it.
// Options in `extra`, such as --unit and --max-session, follow the fixed ones. A nonzero exit or a
// page that does not parse as XML fails the test with the tool's or the parser's message. csv and
// page are filled before the XML check.
bool TestSessions::report(const QString& until, const QStringList& extra, QList<QStringList>& csv,
                          Page& page) {
    const QString html = m_dir.filePath(QStringLiteral("report-%1.html").arg(++m_files));
    const QString csvPath = m_dir.filePath(QStringLiteral("report-%1.csv").arg(m_files));
    const AdminRun run =
        admin(QStringList{QStringLiteral("report"), QStringLiteral("--since"),
                          QStringLiteral("2026-03-02"), QStringLiteral("--until"), until,
                          QStringLiteral("--html"), html, QStringLiteral("--csv"), csvPath} +
              extra);
    if (run.exitCode != 0) {
        QTest::qFail(qPrintable(run.err), __FILE__, __LINE__);
        return false;
    }
    csv = parseCsv(QString::fromUtf8(readFile(csvPath)));
    page = readReportPage(readFile(html));
    if (!page.xmlError.isEmpty()) {
        QTest::qFail(qPrintable(page.xmlError), __FILE__, __LINE__);
        return false;
    }
    return true;
}

// The figures count a session only for its minutes inside Monday and Tuesday, with a four-hour
// maximum unless --max-session says otherwise. In the one-unit row, u1 is gone, so at 08:30 only
// s1 and s2 are open; s3 makes three at 08:45. The 9 sessions average 14.5 / 9 = 1.61 hours.
void TestSessions::reportHoursAndPeak_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QStringList>("unit");
    QTest::addColumn<Table>("sessions"); // the CSV's sessions rows
    QTest::addColumn<Table>("days");
    QTest::addColumn<Table>("computers");
    QTest::addColumn<Table>("classes");
    QTest::addColumn<Table>("hours"); // hours of the week with use
    // Per computer in the first row, "1" is s1 1.5 + u1 0.5 + s4 1 (10:00 to s6 at 11:00) + s6 0 =
    // 3.00. "3" is s3 1.5 (08:45 to s5 at 10:15) + s5 4 + s9 1 (to Tuesday's end) = 6.50. The
    // average is 13.5 / 11 = 1.227, shown as 1.23.
    for (const QString& backend : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
        // 11 sessions started on the days, 13.5 hours long, 13.5 hours on the days (s0's half
        // hour on Monday, s9's half hour on Wednesday). At 08:30 s1, u1 and s2 are open; at
        // 10:15 s3 ends as s5 begins, so s4, u2 and s5 make three again, not four.
        QTest::addRow("%s, all units", qPrintable(backend))
            << backend << QStringList()
            << Table{{"count", "11"},
                     {"without_recorded_end", "3"},
                     {"hours", "13.50"},
                     {"average_hours", "1.23"},
                     {"peak", "3"},
                     {"peak_at", "2026-03-02 08:30:00"},
                     {"max_session_hours", "4"}}
            << Table{{"2026-03-02", "10.50"}, {"2026-03-03", "3.00"}}
            << Table{{"1", "3.00"}, {"2", "2.25"}, {"3", "6.50"}, {"10", "1.75"}}
            << Table{{"A", "4.50"}, {"B", "6.50"}, {"C", "2.50"}}
            << Table{{"Mon 00", "0.50"}, {"Mon 08", "2.25"}, {"Mon 09", "1.50"}, {"Mon 10", "2.50"},
                     {"Mon 11", "1.00"}, {"Mon 12", "1.00"}, {"Mon 13", "1.00"}, {"Mon 14", "0.25"},
                     {"Mon 23", "0.50"}, {"Tue 00", "1.00"}, {"Tue 01", "0.25"}, {"Tue 09", "0.75"},
                     {"Tue 23", "1.00"}};
        // A longer maximum lengthens s5 (nothing after it) but not s3 (the next registration
        // comes first) nor s9 (the day's end cuts what is counted; its whole length is cut by
        // the registration after it).
        QTest::addRow("%s, one unit, a longer maximum", qPrintable(backend))
            << backend
            << QStringList{QStringLiteral("--unit"), QStringLiteral("1001"),
                           QStringLiteral("--max-session"), QStringLiteral("6")}
            << Table{{"count", "9"},
                     {"without_recorded_end", "3"},
                     {"hours", "14.50"},
                     {"average_hours", "1.61"},
                     {"peak", "3"},
                     {"peak_at", "2026-03-02 08:45:00"},
                     {"max_session_hours", "6"}}
            << Table{{"2026-03-02", "11.50"}, {"2026-03-03", "3.00"}}
            << Table{{"1", "2.50"}, {"2", "1.75"}, {"3", "8.50"}, {"10", "1.75"}}
            << Table{{"A", "3.50"}, {"B", "8.50"}, {"C", "2.50"}}
            << Table{{"Mon 00", "0.50"}, {"Mon 08", "1.75"}, {"Mon 09", "1.50"}, {"Mon 10", "2.00"},
                     {"Mon 11", "1.00"}, {"Mon 12", "1.00"}, {"Mon 13", "1.00"}, {"Mon 14", "1.00"},
                     {"Mon 15", "1.00"}, {"Mon 16", "0.25"}, {"Mon 23", "0.50"}, {"Tue 00", "1.00"},
                     {"Tue 01", "0.25"}, {"Tue 09", "0.75"}, {"Tue 23", "1.00"}};
    }
}

// Compares each CSV table of sessions with the hand-worked figures, then the page's facts and
// tables with the same figures.
void TestSessions::reportHoursAndPeak() {
    QFETCH(QString, backend);
    QFETCH(QStringList, unit);
    QFETCH(Table, sessions);
    QFETCH(Table, days);
    QFETCH(Table, computers);
    QFETCH(Table, classes);
    QFETCH(Table, hours);
    TIMETABLE(backend);
    QList<QStringList> csv;
    Page page;
    if (!report(QStringLiteral("2026-03-03"), unit, csv, page))
        return;

    QCOMPARE(csvTable(csv, QStringLiteral("sessions")), sessions);
    QCOMPARE(csvTable(csv, QStringLiteral("hours_day")), days);
    QCOMPARE(csvTable(csv, QStringLiteral("hours_computer")), computers);
    QCOMPARE(csvTable(csv, QStringLiteral("hours_class")), classes);
    // The hour-of-week table lists all 7 × 24 = 168 hours, zeros included; only the nonzero ones
    // are compared.
    const Table weekHours = csvTable(csv, QStringLiteral("hours_hour_of_week"));
    QCOMPARE(weekHours.size(), 168);
    QCOMPARE(withoutZeros(weekHours), hours);
    // The counts keep their rows: registrations on the days only.
    QCOMPARE(csv.value(0), (QStringList{QStringLiteral("table"), QStringLiteral("key"),
                                        QStringLiteral("registrations")}));
    // Row 1 holds the registration total; only its key is checked here.
    QCOMPARE(csv.value(1).value(0), QStringLiteral("total"));

    // The page says the same.
    QCOMPARE(page.facts.value(QStringLiteral("session-count")), sessions.value("count"));
    QCOMPARE(page.facts.value(QStringLiteral("without-end")),
             sessions.value("without_recorded_end"));
    QCOMPARE(page.facts.value(QStringLiteral("hours-total")), sessions.value("hours"));
    QCOMPARE(page.facts.value(QStringLiteral("average-session")), sessions.value("average_hours"));
    QCOMPARE(page.facts.value(QStringLiteral("peak")), sessions.value("peak"));
    QCOMPARE(page.facts.value(QStringLiteral("peak-at")), sessions.value("peak_at"));
    // The page's day keys carry more than the date, so only their first ten characters, the ISO
    // date, are compared.
    Table pageDays;
    const Table shownDays = keyValues(page.tables.value(QStringLiteral("hours-days")));
    for (auto it = shownDays.cbegin(); it != shownDays.cend(); ++it)
        pageDays.insert(it.key().left(10), it.value());
    QCOMPARE(pageDays, days);
    QCOMPARE(keyValues(page.tables.value(QStringLiteral("hours-computers"))), computers);
    QCOMPARE(keyValues(page.tables.value(QStringLiteral("hours-classes"))), classes);
    // The grid is a header row plus one row per weekday from Monday, with the weekday's name in
    // column 0, so hour h is column h + 1. grid[1] column 9 is Monday 08: 2.25 in the first row,
    // 1.75 in the second.
    const QList<QStringList> grid = page.tables.value(QStringLiteral("hours-hours"));
    QCOMPARE(grid.size(), 8);
    QCOMPARE(grid[1].value(8 + 1), hours.value(QStringLiteral("Mon 08")));
    // grid[2] column 1 is Tuesday 00, s7's hour after midnight: 1.00.
    QCOMPARE(grid[2].value(0 + 1), hours.value(QStringLiteral("Tue 00")));
}

// Reads the seat states the page shows at the report's end: first for both units over both days,
// then for unit 1001 over Monday alone.
void TestSessions::roomGridAtTheEndOfTheReport() {
    QFETCH(QString, backend);
    TIMETABLE(backend);
    QList<QStringList> csv;
    Page page;
    if (!report(QStringLiteral("2026-03-03"), {}, csv, page))
        return;
    // At the end of Tuesday s9 is open on 3; 7 last registered more than 14 days before, 8 less.
    // The registration after the end does not count.
    const QList<std::pair<QString, QString>> seats = {
        {QStringLiteral("seat-1001-1"), QStringLiteral("free")},
        {QStringLiteral("seat-1001-2"), QStringLiteral("free")},
        {QStringLiteral("seat-1001-3"), QStringLiteral("in-use")},
        {QStringLiteral("seat-1001-7"), QStringLiteral("not-seen")},
        {QStringLiteral("seat-1001-8"), QStringLiteral("free")},
        {QStringLiteral("seat-1001-10"), QStringLiteral("free")},
        {QStringLiteral("seat-1002-1"), QStringLiteral("free")},
        {QStringLiteral("seat-1002-2"), QStringLiteral("free")}};
    // The order is compared too: unit by unit, computers by number, with 10 after 8. At Tuesday's
    // end computer 1 is free because s6 has no length, and 2 because s8 ended at 09:45.
    QCOMPARE(page.seats, seats);

    // One unit's grid only; on Monday at the end of the day (a report of one day) s7 is open.
    if (!report(QStringLiteral("2026-03-02"), {QStringLiteral("--unit"), QStringLiteral("1001")},
                csv, page))
        return;
    // Only unit 1001's six computers are listed: 1, 2, 3, 7, 8 and 10.
    QCOMPARE(page.seats.size(), 6);
    QCOMPARE(page.seats.value(5),
             (std::pair{QStringLiteral("seat-1001-10"), QStringLiteral("in-use")}));
    // Index 2 is computer 3: s5 ended at 14:15, four hours after 10:15, well before Monday's end.
    QCOMPARE(page.seats.value(2).second, QStringLiteral("free"));
}

// Each row gives --at and other options, and the tab-separated lines status must print, in order:
// unit first, then computer. The handover row shows this, with 1001's 1 and 3 before 1002's 2.
void TestSessions::statusAtAMoment_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("lines"); // after the header
    for (const QString& backend : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
        // Builds the --at option; the moments are given with and without seconds.
        auto at = [](const char* moment) {
            return QStringList{QStringLiteral("--at"), QString::fromLatin1(moment)};
        };
        // At 08:50 u1 has ended (08:40), and s1, s2 and s3 are open.
        QTest::addRow("%s, three open, one just ended", qPrintable(backend))
            << backend << at("2026-03-02T08:50")
            << QStringList{QStringLiteral("1\t1001\tA\tn-s1\t2026-03-02 08:00:00"),
                           QStringLiteral("2\t1001\tA\tn-s2\t2026-03-02 08:30:00"),
                           QStringLiteral("3\t1001\tB\tn-s3\t2026-03-02 08:45:00")};
        // s3 ends as s5 begins; the recorded end of s4 is not needed to know it is open.
        QTest::addRow("%s, a handover", qPrintable(backend))
            << backend << at("2026-03-02T10:15")
            << QStringList{QStringLiteral("1\t1001\tB\tn-s4\t2026-03-02 10:00:00"),
                           QStringLiteral("3\t1001\tB\tn-s5\t2026-03-02 10:15:00"),
                           QStringLiteral("2\t1002\tA\tn-u2\t2026-03-02 10:00:00")};
        // s5 ended at 14:15 by the four-hour maximum and s4 at 11:00 at s6, so only the header is
        // printed.
        QTest::addRow("%s, after the maximum", qPrintable(backend))
            << backend << at("2026-03-02T14:20") << QStringList();
        // With five hours, s5 runs until 15:15.
        QTest::addRow("%s, a longer maximum", qPrintable(backend))
            << backend
            << at("2026-03-02T14:20") +
                   QStringList{QStringLiteral("--max-session"), QStringLiteral("5")}
            << QStringList{QStringLiteral("3\t1001\tB\tn-s5\t2026-03-02 10:15:00")};
        // s7, started the evening before, runs until 01:15, so it is still open at 00:15.
        QTest::addRow("%s, over midnight, one unit", qPrintable(backend))
            << backend
            << at("2026-03-03T00:15:00") +
                   QStringList{QStringLiteral("--unit"), QStringLiteral("1001")}
            << QStringList{QStringLiteral("10\t1001\tC\tn-s7\t2026-03-02 23:30:00")};
        // u1 runs from 08:10 to 08:40; s1 of unit 1001 is also open then, but --unit leaves it
        // out.
        QTest::addRow("%s, the other unit", qPrintable(backend))
            << backend
            << at("2026-03-02T08:20") +
                   QStringList{QStringLiteral("--unit"), QStringLiteral("1002")}
            << QStringList{QStringLiteral("1\t1002\tA\tn-u1\t2026-03-02 08:10:00")};
        // s9 was closed at 00:30 by r10, which is open from then.
        QTest::addRow("%s, ended by the next registration", qPrintable(backend))
            << backend << at("2026-03-04T00:45")
            << QStringList{QStringLiteral("3\t1001\tB\tn-r10\t2026-03-04 00:30:00")};
    }
}

// Runs status with the row's options against the shared timetable and compares stdout line by
// line.
void TestSessions::statusAtAMoment() {
    QFETCH(QString, backend);
    QFETCH(QStringList, args);
    QFETCH(QStringList, lines);
    TIMETABLE(backend);
    const AdminRun run = admin(QStringList{QStringLiteral("status")} + args);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // SkipEmptyParts leaves out the empty piece after the final newline, and any blank line with
    // it.
    QStringList out = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(out.value(0), QStringLiteral("computer\tunit\tclass\tname\tsince"));
    QCOMPARE(out.mid(1), lines);
    // The count on stderr must match the lines printed, "0 computer" for none; the substring also
    // matches a plural.
    QVERIFY2(run.err.contains(QStringLiteral("%1 computer").arg(lines.size())),
             qPrintable(run.err));
}

// A database from before the table of ends: every session is closed by the rule.
void TestSessions::databaseWithoutEnds() {
    // A fresh SQLite database, so m_config no longer names the shared timetable; later TIMETABLE
    // calls set it back.
    newConfig(QStringLiteral("sqlite"));
    {
        Inspector db(InstallationSettings::load(m_config).connection);
        // Without jlend, no session has a recorded end.
        QVERIFY2(db.run(QStringLiteral("drop table jlend")), qPrintable(db.lastError()));
        QVERIFY2(db.run(QStringLiteral("update jl_sj_window set max_age_days = 36500")),
                 qPrintable(db.lastError()));
        // Both rows are on computer 1 of unit 1001. The first is closed by the second at 09:15,
        // 1.25 hours. The second has nothing after it and gets the four-hour maximum, 5.25 in all.
        for (const char* time : {"2026-03-02 08:00:00", "2026-03-02 09:15:00"})
            QVERIFY2(
                db.run(QStringLiteral("insert into jl (dwid,ip,mac,class,jsjbh,name,zdy1,zdy2,sj)"
                                      " values (1001,'10.0.0.1','','A','1','n','','',?)"),
                       {QLatin1String(time)}),
                qPrintable(db.lastError()));
    }
    QList<QStringList> csv;
    Page page;
    if (!report(QStringLiteral("2026-03-03"), {}, csv, page))
        return;
    const Table sessions = csvTable(csv, QStringLiteral("sessions"));
    QCOMPARE(sessions.value(QStringLiteral("count")), QStringLiteral("2"));
    QCOMPARE(sessions.value(QStringLiteral("without_recorded_end")), QStringLiteral("2"));
    QCOMPARE(sessions.value(QStringLiteral("hours")), QStringLiteral("5.25"));
}

// Each row is one wrong command line and a part of the message it must print.
void TestSessions::wrongUsage_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("says");
    // Ends with --max-session, so each report row appends only its value.
    const QStringList report = {QStringLiteral("report"),     QStringLiteral("--since"),
                                QStringLiteral("2026-03-02"), QStringLiteral("--csv"),
                                QStringLiteral("r.csv"),      QStringLiteral("--max-session")};
    // 0 and 25 are outside the accepted hours, 1 to 24.
    QTest::newRow("report, no hours")
        << report + QStringList{QStringLiteral("0")} << QStringLiteral("from 1 to 24");
    QTest::newRow("report, more than a day")
        << report + QStringList{QStringLiteral("25")} << QStringLiteral("from 1 to 24");
    // A fraction is refused as not a number of hours.
    QTest::newRow("report, a fraction")
        << report + QStringList{QStringLiteral("1.5")} << QStringLiteral("not a number of hours");
    QTest::newRow("status, not a date")
        << QStringList{QStringLiteral("status"), QStringLiteral("--at"), QStringLiteral("noon")}
        << QStringLiteral("is not a date");
    QTest::newRow("status, bad unit")
        << QStringList{QStringLiteral("status"), QStringLiteral("--unit"), QStringLiteral("x")}
        << QStringLiteral("not a unit id");
    QTest::newRow("status, bad maximum")
        << QStringList{QStringLiteral("status"), QStringLiteral("--max-session"),
                       QStringLiteral("-4")}
        << QStringLiteral("not a number of hours");
    // --since belongs to report; status refuses it as unknown.
    QTest::newRow("status, unknown option")
        << QStringList{QStringLiteral("status"), QStringLiteral("--since"),
                       QStringLiteral("2026-03-02")}
        << QStringLiteral("unknown option");
}

// Each case gets a fresh SQLite configuration; a usage error must exit with 2 and name the problem
// on stderr.
void TestSessions::wrongUsage() {
    QFETCH(QStringList, args);
    QFETCH(QString, says);
    newConfig(QStringLiteral("sqlite"));
    const AdminRun run = admin(args);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(says), qPrintable(run.err));
}

// Each stored text comes with the QDateTime that wallClock must return, in UTC. A default
// QDateTime marks a text that is not read as a time.
void TestSessions::storedTimesRead_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QDateTime>("read"); // invalid: not a time
    const QDateTime morning(QDate(2026, 3, 29), QTime(2, 30), Qt::UTC);
    QTest::newRow("as stamped") << QStringLiteral("2026-03-29 02:30:00") << morning;
    // The fraction of a second is dropped: 02:30:00.5 reads as the same moment as 02:30:00.
    QTest::newRow("T and fraction") << QStringLiteral("2026-03-29T02:30:00.5") << morning;
    // Without seconds, the time reads as :00.
    QTest::newRow("minutes only") << QStringLiteral("2026-03-29 02:30") << morning;
    QTest::newRow("no time") << QStringLiteral("2026-03-29") << QDateTime();
    // Hour 24 is refused, not rolled into the next day.
    QTest::newRow("hour 24") << QStringLiteral("2026-03-29 24:00:00") << QDateTime();
    QTest::newRow("no such day") << QStringLiteral("2026-02-30 08:00:00") << QDateTime();
    QTest::newRow("signed hour") << QStringLiteral("2026-03-29 +2:30:00") << QDateTime();
    // Seconds need two digits.
    QTest::newRow("cut seconds") << QStringLiteral("2026-03-29 02:30:0") << QDateTime();
    // A null text, as for a registration without an end, reads as no time.
    QTest::newRow("empty, no end") << QString() << QDateTime();
}

// 02:30 on 29 March does not exist in Berlin: held as UTC, it is taken as stored in any zone.
void TestSessions::storedTimesRead() {
    QFETCH(QString, stored);
    QFETCH(QDateTime, read);
    // Two invalid QDateTimes compare equal, so the unreadable rows pass only when wallClock
    // returns an invalid one.
    QCOMPARE(wallClock(stored), read);
}

QTEST_GUILESS_MAIN(TestSessions)
#include "tst_sessions.moc"
