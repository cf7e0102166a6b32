// labcard-admin report, run as the administrator runs it, on SQLite and on PostgreSQL: its
// numbers against the database's own counts, its filters, the page's escaping and
// self-containedness, and its errors.
#include "AdminTool.h"
#include "ReportPage.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include "admin/AdminDatabase.h"
#include "admin/UsageReport.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Counts = QMap<QString, int>;

using Run = AdminRun;

using Page = ReportPage;

// A key-and-count table of the page (its header row left out).
Counts keyCounts(const QList<QStringList>& rows) {
    // A cell that is no number counts as 0 through toInt.
    Counts counts;
    for (const QStringList& row : rows.mid(1))
        counts.insert(row.value(0), row.value(1).toInt());
    return counts;
}

// Reads the report's CSV with quoting. A field in double quotes may hold commas, CR, LF and
// doubled quotes, each pair read as one quote. Rows end only at a CRLF outside quotes, so every
// row, the last included, must end with CRLF to be returned.
QList<QStringList> parseCsv(const QString& text) {
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes, "" is one literal quote; the second character is skipped.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            // A quote opens quoting wherever it stands in the field.
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            // An unquoted comma ends the field; an empty field between commas stays as an empty
            // string.
            row << field;
            field.clear();
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() &&
                   text[i + 1] == QLatin1Char('\n')) {
            // Appends the last field, then the whole row.
            rows << (row << field);
            row.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return rows;
}

// CSV rows of one table as key -> count.
Counts csvTable(const QList<QStringList>& rows, const QString& table) {
    Counts counts;
    for (const QStringList& row : rows) {
        // A count that is no number reads as 0; a repeated key keeps the last row's count.
        if (row.value(0) == table)
            counts.insert(row.value(1), row.value(2).toInt());
    }
    return counts;
}

// Class names are what users type: markup, quotes, ampersands, a CDATA end, placeholders,
// a blank name.
const QStringList kClasses = {QStringLiteral("一班"),
                              QStringLiteral("高一 4班"),
                              QStringLiteral("<script>alert('x')</script>"),
                              QStringLiteral("A&B \"甲\" 'y' &amp;"),
                              QStringLiteral("]]> <!-- -->"),
                              QStringLiteral("%1 %2 班"),
                              QStringLiteral("")};
// Computer numbers that sort differently as text and as numbers ("10" and "2"), with a letter,
// with markup, and the empty number.
const QStringList kComputers = {QStringLiteral("1"),   QStringLiteral("2"),   QStringLiteral("10"),
                                QStringLiteral("A01"), QStringLiteral("<b>"), QStringLiteral("")};
// Monday first, so ISO weekday 1 is index 0, matching the page's rows of hours.
const QStringList kWeekdays = {QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"),
                               QStringLiteral("Thu"), QStringLiteral("Fri"), QStringLiteral("Sat"),
                               QStringLiteral("Sun")};
// What the page shows for an empty computer number or class.
const QString kShownEmpty = QStringLiteral("(empty)");

} // namespace

// Each test that runs the tool starts from emptyDatabase, which writes a new configuration and
// creates the tables. The UsageCounts tests call the counting code directly.
class TestUsageReport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void numbersEqualTheDatabasesCounts_data();
    void numbersEqualTheDatabasesCounts();
    void emptyPeriodIsAPage_data();
    void emptyPeriodIsAPage();
    void wrongUsage_data();
    void wrongUsage();
    void failureLeavesNoFile_data();
    void failureLeavesNoFile();
    void reportEndsAtTheDayAsked_data();
    void reportEndsAtTheDayAsked();
    void storedTimesAsTheyAre_data();
    void storedTimesAsTheyAre();
    void computersInNumberOrder();

private:
    // Runs labcard-admin on the given configuration, in C.UTF-8 unless a test asks for another
    // locale.
    Run admin(const QString& config, const QStringList& args,
              const QString& locale = QStringLiteral("C.UTF-8")) {
        // TZ: a zone with a summer time change, whose missing hour a stored time may fall into.
        return runAdmin(args, {{QStringLiteral("LABCARD_CONFIG"), config},
                               {QStringLiteral("LC_ALL"), locale},
                               {QStringLiteral("TZ"), QStringLiteral("Europe/Berlin")}});
    }
    // Every file of the run lies in the temporary directory.
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // ++m_files gives each configuration its own number; tests then name their outputs with the
    // same m_files.
    QString writeConfig(const QString& content) {
        return writeFile(path(QStringLiteral("labcard-%1.conf").arg(++m_files)), content.toUtf8());
    }
    // A configuration for the backend with the tables made and empty.
    QString emptyDatabase(const QString& backend) {
        QString config;
        // SQLite gets report-N.db, where N = m_files + 1 is the number writeConfig is about to
        // give the configuration.
        if (backend == QLatin1String("postgresql"))
            config = writeConfig(
                QStringLiteral("Database=odbc\nConnectionString=%1\n").arg(m_postgres->odbc()));
        else
            config = writeConfig(
                QStringLiteral("Database=sqlite\nSqlitePath=report-%1.db\n").arg(m_files + 1));
        // The tables are created before the configuration is returned, so the tool finds them.
        AdminDatabase(InstallationSettings::load(config).connection,
                      SqliteFileMode::CreateIfMissing)
            .initSchema(true);
        return config;
    }
    QTemporaryDir m_dir;
    // Last number given to a configuration; report files reuse it, so each test's outputs carry
    // the number of its configuration.
    int m_files = 0;
    std::unique_ptr<OwnPostgresDatabase> m_postgres;
};

// Fails the whole test case when LABCARD_ADMIN names no existing file; every test but the two on
// UsageCounts starts the tool.
void TestUsageReport::initTestCase() {
    QVERIFY2(QFile::exists(qEnvironmentVariable("LABCARD_ADMIN")),
             "labcard-admin is not built (LABCARD_ADMIN)");
    m_postgres = std::make_unique<OwnPostgresDatabase>(QStringLiteral("labcard_report"));
}

// `where` selects in SQL the rows the filter should count, so the report's numbers can be checked
// against the database's own. --until is inclusive: --until 2026-03-10 becomes sj < '2026-03-11
// 00:00:00'.
void TestUsageReport::numbersEqualTheDatabasesCounts_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QStringList>("filter");
    QTest::addColumn<QString>("where"); // the same registrations, as the test asks for them
    for (const QString& backend : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
        QTest::addRow("%s, all units from a day on", qPrintable(backend))
            << backend << QStringList{QStringLiteral("--since"), QStringLiteral("2026-03-03")}
            << QStringLiteral("sj >= '2026-03-03 00:00:00'");
        QTest::addRow("%s, one unit, the last day counted", qPrintable(backend))
            << backend << QStringList{QStringLiteral("--since"), QStringLiteral("2026-03-03"),
                                      QStringLiteral("--until"), QStringLiteral("2026-03-10"),
                                      QStringLiteral("--unit"),  QStringLiteral("1001")}
            << QStringLiteral("sj >= '2026-03-03 00:00:00' and sj < '2026-03-11 00:00:00' "
                              "and dwid = 1001");
    }
}

// Fills one database with known rows and counts them in SQL by day, hour of week, computer and
// class. The CSV and the page must give the same counts.
void TestUsageReport::numbersEqualTheDatabasesCounts() {
    QFETCH(QString, backend);
    QFETCH(QStringList, filter);
    QFETCH(QString, where);
    const bool postgres = backend == QLatin1String("postgresql");
    if (postgres)
        LABCARD_REQUIRE_SERVICE(m_postgres->available(),
                                "PostgreSQL test server (LABCARD_TEST_PG_ODBC)");
    const QString config = emptyDatabase(backend);
    Inspector db(InstallationSettings::load(config).connection);
    QVERIFY(db.isOpen());
    // Rows of a fixed March, however long ago: the owner lets the server take their times.
    QVERIFY2(db.run(QStringLiteral("update jl_sj_window set max_age_days = 36500")),
             qPrintable(db.lastError()));

    // Registrations over three weeks at every hour, of two units, plus one second either side of
    // each day boundary the filters draw.
    QList<std::pair<QString, qint32>> times; // as stored
    // A fixed seed gives the same 260 rows every run: days from 1 to 21 March, any second of the
    // day, and unit 1002 for about one row in three.
    QRandomGenerator random(17);
    for (int i = 0; i < 260; ++i)
        times.append({QDate(2026, 3, 1).addDays(random.bounded(21)).toString(Qt::ISODate) +
                          QTime(random.bounded(24), random.bounded(60), random.bounded(60))
                              .toString(QStringLiteral(" HH:mm:ss")),
                      random.bounded(3) == 0 ? 1002 : 1001});
    // 02:30 on 29 March does not exist in Berlin: the report takes it as stored all the same.
    for (const char* edge : {"2026-03-02 23:59:59", "2026-03-03 00:00:00", "2026-03-10 23:59:59",
                             "2026-03-11 00:00:00", "2026-03-29 02:30:00"})
        times.append({QString::fromLatin1(edge), 1001});
    QVERIFY(db.database().transaction());
    // Classes change with every row and computers with every second row, so names repeat in fixed
    // turns and the empty class and computer both occur.
    for (qsizetype i = 0; i < times.size(); ++i) {
        QVERIFY2(db.run(QStringLiteral("insert into jl (dwid,ip,mac,class,jsjbh,name,zdy1,zdy2,"
                                       "sj) values (?,'10.0.0.1','',?,?,'n','','',%1)")
                            .arg(postgres ? QStringLiteral("cast(? as timestamp)")
                                          : QStringLiteral("?")),
                        {times[i].second, kClasses[i % kClasses.size()],
                         kComputers[(i / 2) % kComputers.size()], times[i].first}),
                 qPrintable(db.lastError()));
    }
    QVERIFY(db.database().commit());

    // The database's own counts, by its own date functions.
    auto grouped = [&](const QString& key) {
        Counts counts;
        QSqlQuery query;
        if (!db.run(
                query,
                QStringLiteral("select %1, count(*) from jl where %2 group by %1").arg(key, where)))
            qFatal("%s", qPrintable(db.lastError()));
        while (query.next())
            counts.insert(query.value(0).toString(), query.value(1).toInt());
        return counts;
    };
    // More than 50 rows must pass the filter, so the comparisons rest on real counts.
    const int total = db.scalar(QStringLiteral("select count(*) from jl where ") + where).toInt();
    QVERIFY(total > 50);
    Counts days;
    // PostgreSQL casts to a date and SQLite's date() gives the ISO text; left(10) keeps the date
    // however the driver writes the value.
    const Counts byDay =
        grouped(postgres ? QStringLiteral("cast(sj as date)") : QStringLiteral("date(sj)"));
    for (auto it = byDay.cbegin(); it != byDay.cend(); ++it)
        days.insert(it.key().left(10), it.value());
    Counts hours;
    // Each key encodes ISO weekday × 100 + hour. SQLite's %w counts Sunday as 0, and (w + 6) % 7 +
    // 1 turns Sunday 0 into 7 and Monday 1 into 1. PostgreSQL's isodow already counts this way. A
    // Wednesday at 14:00 gives 314.
    const Counts byHour = grouped(
        postgres ? QStringLiteral("extract(isodow from sj) * 100 + extract(hour from sj)")
                 : QStringLiteral("((cast(strftime('%w', sj) as integer) + 6) % 7 + 1) * 100 "
                                  "+ cast(strftime('%H', sj) as integer)"));
    for (auto it = byHour.cbegin(); it != byHour.cend(); ++it) {
        const int code = static_cast<int>(it.key().toDouble());
        // 314 becomes kWeekdays[2] and "14", "Wed 14", the CSV's key form.
        hours.insert(QStringLiteral("%1 %2")
                         .arg(kWeekdays[code / 100 - 1])
                         .arg(code % 100, 2, 10, QLatin1Char('0')),
                     it.value());
    }
    const Counts computers = grouped(QStringLiteral("jsjbh"));
    const Counts classes = grouped(QStringLiteral("class"));

    // Named with m_files, the number of this test's configuration.
    const QString html = path(QStringLiteral("report-%1.html").arg(m_files));
    const QString csv = path(QStringLiteral("report-%1.csv").arg(m_files));
    const Run run = admin(
        config, QStringList{QStringLiteral("report")} + filter +
                    QStringList{QStringLiteral("--html"), html, QStringLiteral("--csv"), csv});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // stderr states the total as "N registrations".
    QVERIFY2(run.err.contains(QStringLiteral("%1 registrations").arg(total)), qPrintable(run.err));

    // The CSV: every table as the database counts it; all 168 hours, the empty ones as 0.
    const QList<QStringList> rows = parseCsv(QString::fromUtf8(readFile(csv)));
    // The header row, then the total with an empty key.
    QCOMPARE(rows.value(0), (QStringList{QStringLiteral("table"), QStringLiteral("key"),
                                         QStringLiteral("registrations")}));
    QCOMPARE(rows.value(1),
             (QStringList{QStringLiteral("total"), QString(), QString::number(total)}));
    // Every day of the period asked, quiet ones at either end as well: without --until it ends
    // on the database's today.
    Counts csvDays = csvTable(rows, QStringLiteral("day"));
    // filter holds --since at 0 and its day at 1; when --until is given, its day is at 3.
    const QDate firstDay = QDate::fromString(filter.value(1), Qt::ISODate);
    // Without --until, the last day is asked of the database through a new AdminDatabase on the
    // same configuration.
    const QDate lastDay =
        filter.contains(QStringLiteral("--until"))
            ? QDate::fromString(filter.value(3), Qt::ISODate)
            : AdminDatabase(InstallationSettings::load(config).connection).serverToday();
    QCOMPARE(csvDays.firstKey(), firstDay.toString(Qt::ISODate));
    QCOMPARE(csvDays.lastKey(), lastDay.toString(Qt::ISODate));
    // Every day of the period has a row: 2026-03-03 to 2026-03-10 gives 8.
    QCOMPARE(csvDays.size(), firstDay.daysTo(lastDay) + 1);
    // Quiet days are rows with 0; removing them leaves what the SQL grouping returns.
    csvDays.removeIf([](const auto& day) { return day.value() == 0; });
    QCOMPARE(csvDays, days);
    Counts csvHours = csvTable(rows, QStringLiteral("hour_of_week"));
    QCOMPARE(csvHours.size(), 168);
    csvHours.removeIf([](const auto& hour) { return hour.value() == 0; });
    QCOMPARE(csvHours, hours);
    QCOMPARE(csvTable(rows, QStringLiteral("computer")), computers);
    QCOMPARE(csvTable(rows, QStringLiteral("class")), classes);

    // The page: the same numbers, every hostile name read back as it was typed.
    const QByteArray bytes = readFile(html);
    const Page page = readReportPage(bytes);
    QVERIFY2(page.xmlError.isEmpty(), qPrintable(page.xmlError));
    QCOMPARE(page.facts.value(QStringLiteral("total")), QString::number(total));
    // An empty computer number or class is no computer and no class.
    QCOMPARE(page.facts.value(QStringLiteral("computer-count")),
             QString::number(computers.size() - (computers.contains(QString()) ? 1 : 0)));
    QCOMPARE(page.facts.value(QStringLiteral("class-count")),
             QString::number(classes.size() - (classes.contains(QString()) ? 1 : 0)));
    // Both empty names must occur among the counted rows, or the two subtractions above would test
    // nothing.
    QVERIFY(computers.contains(QString()) && classes.contains(QString()));
    Counts pageDays;
    // The page's day keys hold more than the date. Only days with registrations are compared,
    // since the SQL grouping lists no others.
    const Counts shownDays = keyCounts(page.tables.value(QStringLiteral("days")));
    for (auto it = shownDays.cbegin(); it != shownDays.cend(); ++it) {
        if (it.value() > 0)
            pageDays.insert(it.key().left(10), it.value());
    }
    QCOMPARE(pageDays, days);
    Counts pageHours;
    const QList<QStringList> hourRows = page.tables.value(QStringLiteral("hours"));
    // The header plus Monday to Sunday, each row holding the weekday's name and 24 hour cells.
    QCOMPARE(hourRows.size(), 8);
    for (int weekday = 0; weekday < 7; ++weekday) {
        QCOMPARE(hourRows[weekday + 1].size(), 25);
        QCOMPARE(hourRows[weekday + 1][0], kWeekdays[weekday]);
        for (int hour = 0; hour < 24; ++hour) {
            const int count = hourRows[weekday + 1][hour + 1].toInt();
            if (count > 0)
                pageHours.insert(QStringLiteral("%1 %2")
                                     .arg(kWeekdays[weekday])
                                     .arg(hour, 2, 10, QLatin1Char('0')),
                                 count);
        }
    }
    QCOMPARE(pageHours, hours);
    // The page shows an empty computer number or class as kShownEmpty, so the expected counts move
    // the empty key there.
    auto shown = [](Counts counts) {
        if (counts.contains(QString()))
            counts.insert(kShownEmpty, counts.take(QString()));
        return counts;
    };
    QCOMPARE(keyCounts(page.tables.value(QStringLiteral("computers"))), shown(computers));
    QCOMPARE(keyCounts(page.tables.value(QStringLiteral("classes"))), shown(classes));

    // Nothing to fetch from elsewhere, nothing to run.
    const QString text = QString::fromUtf8(bytes).toLower();
    for (const char* outside : {"<script", "src=", "href=", "url(", "@import",
                                "http:", "https:", "<link", "<iframe", "<object", "<embed"})
        QVERIFY2(!text.contains(QLatin1String(outside)), outside);
}

// One row per locale: the LC_ALL value, the page's language tag and its heading.
void TestUsageReport::emptyPeriodIsAPage_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("title");
    QTest::newRow("Chinese") << QStringLiteral("zh_CN.UTF-8") << QStringLiteral("zh-CN")
                             << QStringLiteral("上机使用报告");
    QTest::newRow("English") << QStringLiteral("C.UTF-8") << QStringLiteral("en")
                             << QStringLiteral("Computer use report");
}

void TestUsageReport::emptyPeriodIsAPage() {
    QFETCH(QString, locale);
    QFETCH(QString, language);
    QFETCH(QString, title);
#ifdef Q_OS_WIN
    // On Windows the tool follows the user's display language, which LC_ALL does not set.
    if (language != QLatin1String("en"))
        QSKIP("the Windows display language is not set by LC_ALL");
#endif
    // An empty database, so nothing is counted from 2026-01-01 to the database's today.
    const QString config = emptyDatabase(QStringLiteral("sqlite"));
    const QString html = path(QStringLiteral("empty-%1.html").arg(m_files));
    const QString csv = path(QStringLiteral("empty-%1.csv").arg(m_files));
    const Run run =
        admin(config,
              {QStringLiteral("report"), QStringLiteral("--since"), QStringLiteral("2026-01-01"),
               QStringLiteral("--html"), html, QStringLiteral("--csv"), csv},
              locale);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QByteArray bytes = readFile(html);
    const Page page = readReportPage(bytes);
    QVERIFY2(page.xmlError.isEmpty(), qPrintable(page.xmlError));
    QVERIFY(page.saysEmpty);
    QCOMPARE(page.language, language);
    // The heading is checked in the raw bytes, so it must appear exactly as <h1>title</h1>.
    QVERIFY(QString::fromUtf8(bytes).contains(QStringLiteral("<h1>%1</h1>").arg(title)));
    QCOMPARE(page.facts.value(QStringLiteral("total")), QStringLiteral("0"));
    const QList<QStringList> rows = parseCsv(QString::fromUtf8(readFile(csv)));
    QCOMPARE(rows.value(1), (QStringList{QStringLiteral("total"), QString(), QStringLiteral("0")}));
    // Even with nothing counted, all 168 hours are written.
    QCOMPARE(csvTable(rows, QStringLiteral("hour_of_week")).size(), 168);
    // Every day of the period, each with none.
    const Counts days = csvTable(rows, QStringLiteral("day"));
    QCOMPARE(days.firstKey(), QStringLiteral("2026-01-01"));
    QVERIFY(days.size() > 300);
    QVERIFY(std::all_of(days.cbegin(), days.cend(), [](int count) { return count == 0; }));
}

// Each row is a command line the tool must refuse, with part of its message.
void TestUsageReport::wrongUsage_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("says");
    const QString out = QStringLiteral("--html");
    const QString file = QStringLiteral("r.html");
    // Builds a report command with one --since day and --html r.html; rows add options to it.
    auto since = [&](const QString& day) {
        return QStringList{QStringLiteral("report"), QStringLiteral("--since"), day, out, file};
    };
    QTest::newRow("no such day") << since(QStringLiteral("2026-02-30"))
                                 << QStringLiteral("is not a day");
    // Days must be zero-padded ISO dates; 2026-3-1 is refused.
    QTest::newRow("not zero-padded")
        << since(QStringLiteral("2026-3-1")) << QStringLiteral("is not a day");
    // --since takes a day only; a time of day is refused.
    QTest::newRow("a time") << since(QStringLiteral("2026-03-01T08:00"))
                            << QStringLiteral("is not a day");
    QTest::newRow("bad until") << since(QStringLiteral("2026-03-01")) +
                                      QStringList{QStringLiteral("--until"),
                                                  QStringLiteral("tomorrow")}
                               << QStringLiteral("is not a day");
    QTest::newRow("until before since")
        << since(QStringLiteral("2026-03-02")) +
               QStringList{QStringLiteral("--until"), QStringLiteral("2026-03-01")}
        << QStringLiteral("--until 2026-03-01 is before --since 2026-03-02");
    // Without --until the report ends on the database's today.
    QTest::newRow("since after today")
        << since(QDate::currentDate().addDays(3).toString(Qt::ISODate))
        << QStringLiteral("is after the database's today");
    // --since has no default.
    QTest::newRow("no since") << QStringList{QStringLiteral("report"), out, file}
                              << QStringLiteral("report needs --since");
    QTest::newRow("no output") << QStringList{QStringLiteral("report"), QStringLiteral("--since"),
                                              QStringLiteral("2026-03-01")}
                               << QStringLiteral("--html FILE or --csv FILE");
    // --html and --csv naming the same file is refused.
    QTest::newRow("one file for both")
        << since(QStringLiteral("2026-03-01")) + QStringList{QStringLiteral("--csv"), file}
        << QStringLiteral("different files");
    QTest::newRow("bad unit") << since(QStringLiteral("2026-03-01")) +
                                     QStringList{QStringLiteral("--unit"), QStringLiteral("x")}
                              << QStringLiteral("not a unit id");
    QTest::newRow("unknown option")
        << since(QStringLiteral("2026-03-01")) + QStringList{QStringLiteral("--pdf"), file}
        << QStringLiteral("unknown option");
}

void TestUsageReport::wrongUsage() {
    QFETCH(QStringList, args);
    QFETCH(QString, says);
#ifdef Q_OS_WIN
    // The same checks of the same arguments as on Linux, and each start of the tool costs a
    // second or two under wine: one case shows the tool says it there too.
    if (QLatin1String(QTest::currentDataTag()) != QLatin1String("until before since"))
        QSKIP("checked by the Linux run");
#endif
    // A fresh SQLite database, so only the arguments can be wrong.
    const QString config = emptyDatabase(QStringLiteral("sqlite"));
    const Run run = admin(config, args);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(says), qPrintable(run.err));
}

void TestUsageReport::failureLeavesNoFile_data() {
    QTest::addColumn<QString>("sqlite");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("says");
    QTest::newRow("folder missing") << QStringLiteral("ok") << QStringLiteral("no/such/r.html")
                                    << QStringLiteral("cannot write");
    QTest::newRow("output is a folder")
        << QStringLiteral("ok") << QStringLiteral(".") << QStringLiteral("cannot write");
    QTest::newRow("database missing")
        << QStringLiteral("missing.db") << QStringLiteral("r-missing.html")
        << QStringLiteral("cannot connect");
}

// A failure after the arguments are accepted exits with 1. The CSV, though its own path is
// writable, must not be left behind; nor must the page, where its path is not a folder.
void TestUsageReport::failureLeavesNoFile() {
    QFETCH(QString, sqlite);
    QFETCH(QString, output);
    QFETCH(QString, says);
    const QString config =
        sqlite == QLatin1String("ok")
            ? emptyDatabase(QStringLiteral("sqlite"))
            : writeConfig(QStringLiteral("Database=sqlite\nSqlitePath=%1\n").arg(sqlite));
    // "." is the directory itself, which exists before and after, so its existence is not checked.
    const QString target = output == QLatin1String(".") ? m_dir.path() : path(output);
    const QString csv = path(QStringLiteral("failed-%1.csv").arg(m_files));
    const Run run = admin(config, {QStringLiteral("report"), QStringLiteral("--since"),
                                   QStringLiteral("2026-03-01"), QStringLiteral("--csv"), csv,
                                   QStringLiteral("--html"), target});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(says), qPrintable(run.err));
    QVERIFY(!QFile::exists(csv));
    if (output != QLatin1String("."))
        QVERIFY(!QFile::exists(target));
}

// Each row inserts times the server's window would refuse, then checks the report's total and its
// day rows.
void TestUsageReport::reportEndsAtTheDayAsked_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QStringList>("stored"); // jl.sj of the rows, as stored
    QTest::addColumn<QStringList>("period"); // the report's --since and --until
    QTest::addColumn<int>("total");
    QTest::addColumn<QStringList>("days"); // the CSV's day rows with registrations
    // Days that are past in every time zone, whatever the clocks of the test, the tool and the
    // server say.
    const QDate today = QDate::currentDate();
    // day(-3) is three days before the test machine's today, as an ISO date.
    auto day = [&](int offset) { return today.addDays(offset).toString(Qt::ISODate); };
    // A time far after any report's end.
    const QString farFuture = QStringLiteral("9999-12-31 23:00:00");
    for (const QString& backend : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
        // Without --until the report ends today: the row of year 9999 neither counts nor
        // stretches the days up to it (2.9 million of them).
        QTest::addRow("%s, a row in year 9999, no --until", qPrintable(backend))
            << backend
            << QStringList{day(-3) + QStringLiteral(" 10:00:00"),
                           day(-2) + QStringLiteral(" 09:30:00"), farFuture}
            << QStringList{QStringLiteral("--since"), day(-5)} << 2
            << QStringList{day(-3), day(-2)};
        // 03-10 counts. 03-12 is after --until 03-11, and the year-9999 row is far after it, so
        // the total is 1.
        QTest::addRow("%s, rows after --until", qPrintable(backend))
            << backend
            << QStringList{QStringLiteral("2026-03-10 12:00:00"),
                           QStringLiteral("2026-03-12 09:00:00"), farFuture}
            << QStringList{QStringLiteral("--since"), QStringLiteral("2026-03-09"),
                           QStringLiteral("--until"), QStringLiteral("2026-03-11")}
            << 1 << QStringList{QStringLiteral("2026-03-10")};
    }
    // SQLite compares the stored texts: this one sorts before the day after --until, yet names
    // that day. It counts, but on no day.
    QTest::newRow("sqlite, a stored text that sorts into the period but names the day after")
        << QStringLiteral("sqlite")
        << QStringList{QStringLiteral("2026-03-10 12:00:00"), QStringLiteral("2026-03-11 00")}
        << QStringList{QStringLiteral("--since"), QStringLiteral("2026-03-10"),
                       QStringLiteral("--until"), QStringLiteral("2026-03-10")}
        << 2 << QStringList{QStringLiteral("2026-03-10")};
}

// Rows the server's bound would refuse now, written before it (here: with its trigger dropped).
void TestUsageReport::reportEndsAtTheDayAsked() {
    QFETCH(QString, backend);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, period);
    QFETCH(int, total);
    QFETCH(QStringList, days);
    const bool postgres = backend == QLatin1String("postgresql");
    if (postgres)
        LABCARD_REQUIRE_SERVICE(m_postgres->available(),
                                "PostgreSQL test server (LABCARD_TEST_PG_ODBC)");
    const QString config = emptyDatabase(backend);
    {
        Inspector db(InstallationSettings::load(config).connection);
        QVERIFY(db.isOpen());
        // The trigger jl_sj_in_window would refuse these times. PostgreSQL names the trigger's
        // table in DROP TRIGGER; SQLite does not.
        QVERIFY2(db.run(postgres ? QStringLiteral("drop trigger jl_sj_in_window on jl")
                                 : QStringLiteral("drop trigger jl_sj_in_window")),
                 qPrintable(db.lastError()));
        // Each time goes in as given: as text on SQLite, cast to a timestamp on PostgreSQL.
        for (const QString& time : stored)
            QVERIFY2(
                db.run(QStringLiteral("insert into jl (dwid,ip,mac,class,jsjbh,name,zdy1,zdy2,"
                                      "sj) values (1001,'10.0.0.1','','一班','1','n','','',%1)")
                           .arg(postgres ? QStringLiteral("cast(? as timestamp)")
                                         : QStringLiteral("?")),
                       {time}),
                qPrintable(db.lastError()));
    }
    const QString html = path(QStringLiteral("ends-%1.html").arg(m_files));
    const QString csv = path(QStringLiteral("ends-%1.csv").arg(m_files));
    const Run run = admin(
        config, QStringList{QStringLiteral("report")} + period +
                    QStringList{QStringLiteral("--html"), html, QStringLiteral("--csv"), csv});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));

    const QList<QStringList> rows = parseCsv(QString::fromUtf8(readFile(csv)));
    QCOMPARE(rows.value(1),
             (QStringList{QStringLiteral("total"), QString(), QString::number(total)}));
    const QByteArray bytes = readFile(html);
    // A page under 100000 bytes shows the day rows did not run up to year 9999.
    QVERIFY2(bytes.size() < 100000, qPrintable(QString::number(bytes.size())));
    const Page page = readReportPage(bytes);
    QVERIFY2(page.xmlError.isEmpty(), qPrintable(page.xmlError));
    // The page names the period counted: without --until, up to the database's today.
    const QString shown = page.facts.value(QStringLiteral("period"));
    // The fact reads "SINCE to UNTIL": it starts with --since, and its last ten characters are the
    // last day.
    QVERIFY2(shown.startsWith(period[1] + QStringLiteral(" to ")), qPrintable(shown));
    const QDate until = QDate::fromString(shown.right(10), Qt::ISODate);
    // period is either --since DAY or --since DAY --until DAY, so more than two entries means
    // --until was given. Without it, the database's today may lie a day either side of the test
    // machine's.
    if (period.size() > 2)
        QCOMPARE(until, QDate::fromString(period[3], Qt::ISODate));
    else
        QVERIFY2(qAbs(until.daysTo(QDate::currentDate())) <= 1, qPrintable(shown));

    // Every day of that period is listed, the quiet ones at either end too, and no other.
    QStringList periodDays;
    // Lists every ISO date from --since to the shown last day, both included.
    for (QDate d = QDate::fromString(period[1], Qt::ISODate); d <= until; d = d.addDays(1))
        periodDays << d.toString(Qt::ISODate);
    Counts csvDays = csvTable(rows, QStringLiteral("day"));
    QCOMPARE(csvDays.keys(), periodDays);
    // One page row per day, plus the header.
    QCOMPARE(page.tables.value(QStringLiteral("days")).size(), periodDays.size() + 1);
    csvDays.removeIf([](const auto& d) { return d.value() == 0; });
    QCOMPARE(csvDays.keys(), days);
}

// Each stored text comes with the day and hour UsageCounts must count it on; an invalid day marks
// a text that is not read.
void TestUsageReport::storedTimesAsTheyAre_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QDate>("day"); // invalid: no day or hour read
    QTest::addColumn<int>("hour");
    QTest::newRow("as stamped") << QStringLiteral("2026-03-01 23:59:59") << QDate(2026, 3, 1) << 23;
    // The fraction is dropped, and T is read like a space.
    QTest::newRow("T and fraction")
        << QStringLiteral("2026-03-02T00:00:00.123") << QDate(2026, 3, 2) << 0;
    // 07:05 counts in hour 7.
    QTest::newRow("minutes only") << QStringLiteral("2026-03-02 07:05") << QDate(2026, 3, 2) << 7;
    QTest::newRow("no hour") << QStringLiteral("2026-03-02") << QDate() << -1;
    // Hour 24 is not read as midnight of the next day.
    QTest::newRow("hour 24") << QStringLiteral("2026-03-02 24:00:00") << QDate() << -1;
    QTest::newRow("no such day") << QStringLiteral("2026-02-30 08:00:00") << QDate() << -1;
    QTest::newRow("signed hour") << QStringLiteral("2026-03-02 +8:00:00") << QDate() << -1;
    QTest::newRow("text") << QStringLiteral("yesterday") << QDate() << -1;
}

// Counts one registration directly through UsageCounts, without the tool.
void TestUsageReport::storedTimesAsTheyAre() {
    QFETCH(QString, stored);
    QFETCH(QDate, day);
    QFETCH(int, hour);
    UsageCounts counts;
    counts.add(stored, QStringLiteral("1"), QStringLiteral("一班"));
    // An unreadable time still counts in the total and for its computer; only its day and hour are
    // left out.
    QCOMPARE(counts.total(), 1);
    QCOMPARE(counts.perComputer(), (QList<std::pair<QString, int>>{{QStringLiteral("1"), 1}}));
    if (!day.isValid()) {
        QCOMPARE(counts.unreadableTimes(), 1);
        QVERIFY(counts.perDay().isEmpty());
        QCOMPARE(counts.busiestHourOfWeek(), 0);
        return;
    }
    QCOMPARE(counts.unreadableTimes(), 0);
    QCOMPARE(counts.perDay(), (QList<std::pair<QDate, int>>{{day, 1}}));
    // perHourOfWeek is indexed by weekday from Monday = 0, then by hour. 2026-03-02 is a Monday,
    // so 00:00:00.123 lands in cell [0][0].
    QCOMPARE(counts.perHourOfWeek()[day.dayOfWeek() - 1][hour], 1);
}

// Feeds computer numbers in mixed order and requires this order. The empty number comes first,
// then plain numbers by value, then numbers with a letter prefix, by letter and then by value.
// Equal values put the zero-padded text first: "01" before "1", "A02" before "A2".
void TestUsageReport::computersInNumberOrder() {
    UsageCounts counts;
    // The same time and no class for each, so only the computer number differs.
    for (const char* computer : {"10", "2", "A10", "A2", "", "1", "A02", "B1", "01"})
        counts.add(u"2026-03-02 08:00:00", QString::fromUtf8(computer), QString());
    QStringList order;
    for (const auto& entry : counts.perComputer())
        order << entry.first;
    QCOMPARE(order,
             (QStringList{QString(), QStringLiteral("01"), QStringLiteral("1"), QStringLiteral("2"),
                          QStringLiteral("10"), QStringLiteral("A02"), QStringLiteral("A2"),
                          QStringLiteral("A10"), QStringLiteral("B1")}));
}

QTEST_GUILESS_MAIN(TestUsageReport)
#include "tst_usage_report.moc"
