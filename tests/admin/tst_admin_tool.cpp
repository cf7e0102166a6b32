/*
 * Black-box tests of the labcard-admin program. Each test writes a settings file into one
 * temporary directory and runs the built binary through runAdmin, passing the file in
 * LABCARD_CONFIG and a language in LC_ALL. It then checks the exit code, standard output and error
 * output. Many tests also open the same database directly through RecordDatabase, AdminDatabase,
 * Inspector or a raw QSqlDatabase, either to plant rows the tool must cope with or to read back
 * what it wrote. Backend-driven tests always run against SQLite and against PostgreSQL only when
 * the test server is reachable. Across the tests, exit code 0 means done, 1 means a refused or
 * failed operation, and 2 means a usage error.
 */
#include "AdminTool.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include "admin/AdminCommand.h"
#include "admin/AdminDatabase.h"
#include "admin/CommandLine.h"
#include "admin/Csv.h"
#include "screens/Dialogs.h"
#include "services/ChineseCodePage.h"
#include "services/database/RecordDatabase.h"
#include "services/offline/OfflineDropBox.h"
#include "services/offline/OfflineLayout.h"
#include "services/offline/OfflineStore.h"

#include <QDir>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Run = AdminRun;

// RFC 4180 reading, enough to check what the export wrote.
QList<QStringList> parseCsv(const QString& text) {
    // Reads the text with one flag that says whether we are inside quotes. A comma ends a field
    // and CRLF ends a row. A bare LF or a lone CR is ordinary text, so a value such as line1 LF
    // line2 stays in one field even when unquoted.
    QList<QStringList> rows;
    QStringList row;
    QString field;
    // While quoted is true, commas, CRs and LFs are all field text. Only a quote character can end
    // the quoted part.
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // A doubled quote inside quotes stands for one literal quote. For the input "a""b"
                // the field becomes a"b, and the extra ++i skips the second quote so it does not
                // close the quoting.
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    // A single quote closes quoting. Characters after it, up to the next comma,
                    // are still appended by the plain branch, so "a"b reads as ab.
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            // A quote opens quoting wherever it appears in a field, not only as the field's first
            // character. The quote itself is not kept.
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field.clear();
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() &&
                   text[i + 1] == QLatin1Char('\n')) {
            // CRLF outside quotes finishes both the current field and the row. The ++i below steps
            // over the LF so it is not read as text.
            row << field;
            field.clear();
            rows << row;
            row.clear();
            ++i;
        } else {
            // Everything else, including a CR with no LF after it, becomes part of the field.
            field += c;
        }
    }
    // The last row is added only if it holds something. Text that ends in CRLF therefore gives no
    // empty trailing row, and an empty string gives an empty list.
    if (!field.isEmpty() || !row.isEmpty())
        rows << (row << field);
    return rows;
}

// The zdy text expected for the demo unit added below. Each value follows its marker: z! custom1,
// z@ custom2, z# link caption, z$ link URL, z% start page. z& closes the text.
const QString kDemoZdy = QStringLiteral(
    "z!学号z@电话z#学校主页z$https://example.org/schoolz%https://example.org/school/startz&");

} // namespace

// The private slots run in declaration order, with cleanup after each one. All tests share the
// temporary directory, the counter that numbers config files, and one PostgreSQL database created
// at start-up.
class TestAdminTool : public QObject {
    Q_OBJECT

private slots:
    // Stops the whole run at once when LABCARD_ADMIN does not name an existing binary. Every other
    // test would otherwise fail with a less useful message.
    void initTestCase();
    // Runs after every test function and resets the Dialogs observer to an empty one, so no test
    // leaves an observer behind for the next.
    void cleanup() { Dialogs::setObserver({}); }

    // Supplies one row per backend, sqlite and postgresql. The upgrade and replace tests reuse
    // these same rows.
    void unitsAndRecordsEndToEnd_data();
    void unitsAndRecordsEndToEnd();
    // Runs on SQLite only and plants a zdy text directly in the table.
    void unitSetKeepsWhatTheClientShows();
    void upgradeAddsTheRegistrationId_data();
    void upgradeAddsTheRegistrationId();
    void initByAnOwnerWhoMayNotMakeRoles();
    // Replace is checked on the same two backends as the end-to-end test.
    void replaceWantsYesAndKeepsACopy_data() { unitsAndRecordsEndToEnd_data(); }
    void replaceWantsYesAndKeepsACopy();
    void refusesBadSettingsNamingTheLine();
    // Uses a SQL Server target where nobody listens and a PostgreSQL login with a wrong password.
    void neverShowsThePassword_data();
    void neverShowsThePassword();
    void wrongUsage_data();
    void wrongUsage();
    void helpListsEveryCommand();
    void speaksTheLocalesLanguage_data();
    void speaksTheLocalesLanguage();
    // Each row gives the raw --classes text and the list the picker must end up with.
    void classesReachThePickerAsGiven_data();
    void classesReachThePickerAsGiven();
    // Each row gives a --since text and the expected time; an invalid QDateTime means the text
    // must be refused.
    void sinceTakesTheTimeGiven_data();
    void sinceTakesTheTimeGiven();
    // Each row gives what a student typed and the exact cell a spreadsheet should receive.
    void csvCellsNeverStartAFormula_data();
    void csvCellsNeverStartAFormula();
    // Each row names a schema script and the opening text of every statement in it, in order.
    void schemaScriptsSplitIntoStatements_data();
    void schemaScriptsSplitIntoStatements();
    void queueShowRetryDrop();

private:
    // The tool speaks the locale's language; the tests read its English unless they ask.
    Run admin(const QString& config, const QStringList& args,
              const QString& locale = QStringLiteral("C.UTF-8")) {
        // Every run gets its settings through LABCARD_CONFIG and its language through LC_ALL. The
        // C.UTF-8 default keeps messages in English, which the many contains() checks below rely
        // on.
        return runAdmin(
            args, {{QStringLiteral("LABCARD_CONFIG"), config}, {QStringLiteral("LC_ALL"), locale}});
    }
    // Each call writes a new file, labcard-N.conf, where N comes from ++m_files, so no test
    // overwrites another's settings. The result of writeFile is what callers pass on as the config
    // path.
    QString writeConfig(const QString& content) {
        return writeFile(m_dir.filePath(QStringLiteral("labcard-%1.conf").arg(++m_files)),
                         content.toUtf8());
    }

    // Shared by all tests for config files, SQLite databases and exports. The tests expect a
    // relative SqlitePath to land here, and they check for the file at m_dir.filePath of that
    // name.
    QTemporaryDir m_dir;
    // Counts the configs written so far. Tests name a database with m_files + 1 before calling
    // writeConfig, so the database and its config carry the same number.
    int m_files = 0;
    // The PostgreSQL database most postgresql rows share. When it is not available,
    // LABCARD_REQUIRE_SERVICE skips those rows instead of failing them.
    std::unique_ptr<OwnPostgresDatabase> m_postgres;
};

void TestAdminTool::initTestCase() {
    QVERIFY2(QFile::exists(qEnvironmentVariable("LABCARD_ADMIN")),
             "labcard-admin is not built (LABCARD_ADMIN)");
    // Created once for the whole run. Each test that needs it checks available() itself.
    m_postgres = std::make_unique<OwnPostgresDatabase>(QStringLiteral("labcard_admin"));
}

void TestAdminTool::unitsAndRecordsEndToEnd_data() {
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

// Runs the tool through init, unit add/set/list, and records export/list on one backend. It checks
// stored values byte for byte, including awkward names, GBK output and formula escaping.
void TestAdminTool::unitsAndRecordsEndToEnd() {
    QFETCH(QString, backend);
    QString config;
    // The PostgreSQL row reaches the shared database through ODBC. The SQLite row gets a fresh
    // file named after this config's own number.
    if (backend == QLatin1String("postgresql")) {
        LABCARD_REQUIRE_SERVICE(m_postgres->available(),
                                "PostgreSQL test server (LABCARD_TEST_PG_ODBC)");
        config = writeConfig(
            QStringLiteral("Database=odbc\nConnectionString=%1\n").arg(m_postgres->odbc()));
    } else {
        config = writeConfig(
            QStringLiteral("# demo\nDatabase=sqlite\nSqlitePath=admin-%1.db\n").arg(m_files + 1));
    }

    // The first init creates the tables. The second must fail with exit 1 and must not touch what
    // the first one made.
    Run r = admin(config, {QStringLiteral("init")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    r = admin(config, {QStringLiteral("init")});
    QCOMPARE(r.exitCode, 1); // the tables are there already, and stay
    QVERIFY2(r.err.contains(QLatin1String("init makes new tables only")), qPrintable(r.err));

    const QStringList demoUnit = {QStringLiteral("unit"),
                                  QStringLiteral("add"),
                                  QStringLiteral("1001"),
                                  QStringLiteral("--name"),
                                  QStringLiteral("示范学校"),
                                  QStringLiteral("--classes"),
                                  QStringLiteral("一班,二班,三班,\"高一 4班\""),
                                  QStringLiteral("--custom1"),
                                  QStringLiteral("学号"),
                                  QStringLiteral("--custom2"),
                                  QStringLiteral("电话"),
                                  QStringLiteral("--link-caption"),
                                  QStringLiteral("学校主页"),
                                  QStringLiteral("--link-url"),
                                  QStringLiteral("https://example.org/school"),
                                  QStringLiteral("--start-page"),
                                  QStringLiteral("https://example.org/school/start")};
    // The first add of unit 1001 succeeds. Repeating the same arguments is refused with exit 1 and
    // a message containing "exists".
    r = admin(config, demoUnit);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    r = admin(config, demoUnit);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QLatin1String("exists")), qPrintable(r.err));
    // "-7" must be read as a negative unit id, not as an option. The name, with its quote and
    // semicolon, must be stored verbatim, as the raw listing below shows.
    r = admin(config, {QStringLiteral("unit"), QStringLiteral("add"), QStringLiteral("-7"),
                       QStringLiteral("--name"), QStringLiteral("O'Neil; drop table dw; --")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    // --raw prints a header of column names and then one tab-separated line per unit. The expected
    // list puts -7 before 1001, so units come out in ascending id order.
    r = admin(config, {QStringLiteral("unit"), QStringLiteral("list"), QStringLiteral("--raw")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(
        r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
        (QStringList{QStringLiteral("bzid\tname\tbjlist\tzdy"),
                     // No link caption given: the bar's link shows the unit's name.
                     QStringLiteral("-7\tO'Neil; drop table dw; --\t\tz!z@z#O'Neil; drop "
                                    "table dw; --z$z%z&"),
                     QStringLiteral("1001\t示范学校\t一班,二班,三班,\"高一 4班\"\t") + kDemoZdy}));

    // set changes only what it is given; an empty value empties a field.
    r = admin(config, {QStringLiteral("unit"), QStringLiteral("set"), QStringLiteral("1001"),
                       QStringLiteral("--name"), QStringLiteral("新名字"),
                       QStringLiteral("--custom2"), QString()});
    // Only the name and custom2 change. In the listing below, z@ is followed directly by z#, which
    // shows the emptied custom2, while classes, captions and URLs stay as they were.
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // Setting a unit that does not exist fails with exit 1 rather than creating the unit.
    r = admin(config, {QStringLiteral("unit"), QStringLiteral("set"), QStringLiteral("4242"),
                       QStringLiteral("--name"), QStringLiteral("x")});
    QCOMPARE(r.exitCode, 1);
    r = admin(config, {QStringLiteral("unit"), QStringLiteral("add"), QStringLiteral("5"),
                       QStringLiteral("--name"), QStringLiteral("x"), QStringLiteral("--link-url"),
                       QStringLiteral("http://a/z%b")});
    QCOMPARE(r.exitCode, 1); // a value holding a marker would cut the text in the wrong place
    // The refused add of unit 5 must have stored nothing, which the check for a line starting with
    // 5 confirms.
    r = admin(config, {QStringLiteral("unit"), QStringLiteral("list"), QStringLiteral("--raw")});
    QVERIFY(r.out.contains(
        QStringLiteral("\n1001\t新名字\t一班,二班,三班,\"高一 4班\"\tz!学号z@z#学校主页z$https://"
                       "example.org/schoolz%https://example.org/school/startz&\n")));
    QVERIFY(!r.out.contains(QLatin1String("\n5\t")));

    // What the client writes, the export gives back.
    const QList<RegistrationRecord> records = {
        {1001, QStringLiteral("10.0.0.1"), QStringLiteral("00-11-22-33-44-55"),
         QStringLiteral("一班"), QStringLiteral("A01"), QStringLiteral("张, \"三\""),
         QStringLiteral("line1\nline2"), QString()},
        {-7, QStringLiteral("10.0.0.2"), QString(), QString(), QString(), QStringLiteral(" 李四 "),
         QString(), QStringLiteral("=1+1")},
    };
    {
        // Rows are written through the client's own RecordDatabase so the export reads them
        // exactly as the client stores them. The block destroys the object before the tool runs.
        // The first record holds a comma, quotes and a newline; the second has blanks around the
        // name and a zdy2 that looks like a formula.
        RecordDatabase db(InstallationSettings::load(config).connection,
                          &Dialogs::showConnectionFailure);
        QVERIFY(db.CheckConnection());
        for (const RegistrationRecord& record : records)
            db.InsertRegistration(record);
    }
    // One export file per backend, so the two data rows never share an output path.
    const QString exported = m_dir.filePath(QStringLiteral("export-%1.csv").arg(backend));
    // --since 2000-01-01 takes in both records. --raw-headers asks for the column names in the
    // header instead of the unit's captions; compare the captioned header further down.
    r = admin(config, {QStringLiteral("records"), QStringLiteral("export"),
                       QStringLiteral("--since"), QStringLiteral("2000-01-01"),
                       QStringLiteral("--output"), exported, QStringLiteral("--raw-headers")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QFile file(exported);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray utf8 = file.readAll();
    // Expects one header row plus one row per record, in insertion order.
    const QList<QStringList> rows = parseCsv(QString::fromUtf8(utf8));
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0],
             (QStringList{QStringLiteral("sj"), QStringLiteral("dwid"), QStringLiteral("ip"),
                          QStringLiteral("mac"), QStringLiteral("class"), QStringLiteral("jsjbh"),
                          QStringLiteral("name"), QStringLiteral("zdy1"), QStringLiteral("zdy2")}));
    // The time column is checked only for its form, yyyy-MM-dd HH:mm:ss, because the database sets
    // the value at insert.
    static const QRegularExpression stamp(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
    for (int i = 0; i < records.size(); ++i) {
        const RegistrationRecord& rec = records[i];
        // rows[0] is the header, so record i is at row i + 1.
        const QStringList& row = rows[i + 1];
        QVERIFY2(stamp.match(row.value(0)).hasMatch(), qPrintable(row.value(0)));
        // What a student typed as a formula comes out as text, behind an apostrophe.
        const QString zdy2 = rec.zdy2.startsWith(QLatin1Char('=')) ? "'" + rec.zdy2 : rec.zdy2;
        QCOMPARE(row.mid(1), (QStringList{QString::number(rec.dwid), rec.ip, rec.mac, rec.class_,
                                          rec.jsjbh, rec.name, rec.zdy1, zdy2}));
    }

    // A --since far in the future matches nothing. Without --output the export goes to standard
    // output, and a lone header row still appears.
    r = admin(config, {QStringLiteral("records"), QStringLiteral("export"),
                       QStringLiteral("--since"), QStringLiteral("2999-01-01T08:00"),
                       QStringLiteral("--encoding"), QStringLiteral("gbk")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(parseCsv(r.out).size(), 1); // the header only
    // Without --since every record is exported. The GBK bytes, once decoded, must equal the UTF-8
    // file's text exactly: same rows, same quoting, same line ends.
    r = admin(config,
              {QStringLiteral("records"), QStringLiteral("export"), QStringLiteral("--encoding"),
               QStringLiteral("gbk"), QStringLiteral("--raw-headers")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(decodeGbk(r.rawOut), QString::fromUtf8(utf8));
    // For people: the unit's captions, and in GBK no byte order mark.
    r = admin(config,
              {QStringLiteral("records"), QStringLiteral("export"), QStringLiteral("--encoding"),
               QStringLiteral("gbk"), QStringLiteral("--unit"), QStringLiteral("1001")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(decodeGbk(r.rawOut).startsWith(
        QStringLiteral("time,unit,IP,MAC,class,computer,name,学号,custom field 2\r\n")));

    // The listing is a header plus the single -7 row, tab-separated. Empty mac, class, jsjbh and
    // zdy1 leave empty fields, the name keeps its blanks, and zdy2 is shown as stored, without the
    // apostrophe that only the CSV adds.
    r = admin(config, {QStringLiteral("records"), QStringLiteral("list"), QStringLiteral("--unit"),
                       QStringLiteral("-7")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QStringList listed = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(listed.size(), 2);
    QVERIFY(listed[1].endsWith(QStringLiteral("\t-7\t10.0.0.2\t\t\t\t 李四 \t\t=1+1")));

    // A name that GBK cannot write is refused, not exported with question marks.
    {
        // Adds a record whose name holds a character outside GBK, ready for the refused export
        // below.
        RecordDatabase db(InstallationSettings::load(config).connection,
                          &Dialogs::showConnectionFailure);
        QVERIFY(db.CheckConnection());
        db.InsertRegistration({1001, QStringLiteral("10.0.0.3"), QString(), QString(), QString(),
                               QStringLiteral("张😀"), QString(), QString()});
    }
    r = admin(config, {QStringLiteral("records"), QStringLiteral("export"),
                       QStringLiteral("--encoding"), QStringLiteral("gbk")});
    // The whole GBK export is refused with exit 1. The message points to --encoding utf-8, and
    // nothing at all reaches standard output, not even the header.
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QLatin1String("--encoding utf-8")), qPrintable(r.err));
    QVERIFY(r.rawOut.isEmpty());
}

// A zdy text that the administration tool did not write: `unit set` of another column must leave
// the values the client reads from it as they were.
void TestAdminTool::unitSetKeepsWhatTheClientShows() {
    // The database comes from init, and then a unit row is inserted by hand, bypassing the tool.
    const QString database = m_dir.filePath(QStringLiteral("handwritten.db"));
    const QString config =
        writeConfig(QStringLiteral("Database=sqlite\nSqlitePath=%1\n").arg(database));
    Run r = admin(config, {QStringLiteral("init")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // No opening marker for the first value: the client shows the text from its second character.
    const QString zdy = QStringLiteral("说明z@电话z#主页z$A1z%A2z&");
    {
        // A named connection is added just for this block. Removing it only after the block ends
        // means the QSqlDatabase copy is already gone, which Qt's removeDatabase expects.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("handwritten"));
        db.setDatabaseName(database);
        QVERIFY(db.open());
        QSqlQuery insert(db);
        // The zdy text is bound as a parameter so it is stored exactly as written.
        QVERIFY(insert.prepare(
            QStringLiteral("insert into dw (bzid,name,bjlist,zdy) values (8,'a','',?)")));
        insert.addBindValue(zdy);
        QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("handwritten"));

    // Only the name is set. The tool must rewrite the row without reading and rewriting zdy in a
    // way that shifts its values.
    r = admin(config, {QStringLiteral("unit"), QStringLiteral("set"), QStringLiteral("8"),
                       QStringLiteral("--name"), QStringLiteral("b")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    AdminDatabase db(InstallationSettings::load(config).connection);
    const QList<UnitRow> units = db.listUnits();
    QCOMPARE(units.size(), 1);
    QCOMPARE(units[0].name, QStringLiteral("b"));
    // The check compares what the client parses out of zdy, not the raw text. The tool may
    // normalise the text as long as each of the five values the client shows stays the same.
    const CustomFields before = ParseCustomFields(zdy);
    const CustomFields after = ParseCustomFields(units[0].zdy);
    QCOMPARE(after.Custom1Caption, before.Custom1Caption);
    QCOMPARE(after.Custom2Caption, before.Custom2Caption);
    QCOMPARE(after.LinkCaption, before.LinkCaption);
    QCOMPARE(after.LinkUrl, before.LinkUrl);
    QCOMPARE(after.StartPageUrl, before.StartPageUrl);
}

void TestAdminTool::upgradeAddsTheRegistrationId_data() {
    unitsAndRecordsEndToEnd_data();
}

// A database made before registrations had ids: upgrade adds the column and its unique index,
// keeps the old rows, and can run again.
void TestAdminTool::upgradeAddsTheRegistrationId() {
    // Builds a database shaped like one from before registration ids, then runs upgrade on it
    // twice. Afterwards it inserts rows with and without an id.
    QFETCH(QString, backend);
    QString config;
    ConnectionSettings settings;
    if (backend == QLatin1String("postgresql")) {
        LABCARD_REQUIRE_SERVICE(m_postgres->available(),
                                "PostgreSQL test server (LABCARD_TEST_PG_ODBC)");
        config = writeConfig(
            QStringLiteral("Database=odbc\nConnectionString=%1\n").arg(m_postgres->odbc()));
        // The test keeps its own ConnectionSettings for direct access beside the tool's config. On
        // SQLite these point at the same file in m_dir.
        settings = m_postgres->settings();
    } else {
        const QString file = QStringLiteral("upgrade-%1.db").arg(m_files + 1);
        config = writeConfig(QStringLiteral("Database=sqlite\nSqlitePath=%1\n").arg(file));
        settings.kind = DatabaseKind::Sqlite;
        settings.sqlitePath = m_dir.filePath(file);
    }
    // init --replace --yes starts from fresh tables whatever earlier tests left in the shared
    // PostgreSQL database.
    Run r = admin(config,
                  {QStringLiteral("init"), QStringLiteral("--replace"), QStringLiteral("--yes")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const RegistrationRecord record{1001, QStringLiteral("10.0.0.1"), {}, {},
                                    {},   QStringLiteral("张三"),     {}, {}};
    {
        // The index is dropped before the column, because SQLite will not drop a column that an
        // index uses. The row inserted afterwards stands for data from before ids existed.
        Inspector old(settings);
        QVERIFY2(old.run(QStringLiteral("drop index jl_djid")), qPrintable(old.lastError()));
        QVERIFY2(old.run(QStringLiteral("alter table jl drop column djid")),
                 qPrintable(old.lastError()));
        QVERIFY2(old.run(QStringLiteral("insert into jl (dwid,ip,mac,class,jsjbh,name,zdy1,zdy2) "
                                        "values (1001,'10.0.0.9','','','','旧','','')")),
                 qPrintable(old.lastError()));
    }
    // Running upgrade twice, with both runs exiting 0, shows it can be repeated on a database that
    // already has the column.
    for (int run = 0; run < 2; ++run) {
        r = admin(config, {QStringLiteral("upgrade")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    }
    {
        RecordDatabase db(settings, &Dialogs::showConnectionFailure);
        QVERIFY(db.CheckConnection());
        const QString id = QStringLiteral("0b6c3f0e-2b7e-4a4e-9d55-1f0c6a1d2e3f");
        // The second insert with the same id adds no row. The two inserts without an id both add
        // rows. That gives a total of 4: the old row, 1 with the id, and 2 without, and 3 of those
        // 4 have a null djid.
        db.InsertRegistration(record, id);
        db.InsertRegistration(record, id); // an answer that was lost: the row is there already
        db.InsertRegistration(record);     // older clients write no id, as often as they like
        db.InsertRegistration(record);
    }
    Inspector look(settings);
    QCOMPARE(look.scalar(QStringLiteral("select count(*) from jl")).toInt(), 4);
    QCOMPARE(look.scalar(QStringLiteral("select count(*) from jl where djid is null")).toInt(), 3);
    // The old row is still there, unchanged, after the upgrade.
    QCOMPARE(look.scalar(QStringLiteral("select name from jl where djid is null and ip = "
                                        "'10.0.0.9'"))
                 .toString(),
             QStringLiteral("旧"));
    // On PostgreSQL the client role must be allowed to write the new djid column, or clients that
    // send ids would fail.
    if (backend == QLatin1String("postgresql"))
        QVERIFY(look.scalar(QStringLiteral("select has_column_privilege('labcard_client', 'jl', "
                                           "'djid', 'INSERT')"))
                    .toBool());
}

// init --replace drops every registration: not without --yes, and an embedded database's file is
// copied first.
void TestAdminTool::replaceWantsYesAndKeepsACopy() {
    // Checks that init --replace asks for --yes before dropping registrations, and that on SQLite
    // it first copies the database file.
    QFETCH(QString, backend);
    QString config;
    ConnectionSettings settings;
    std::unique_ptr<OwnPostgresDatabase> own;
    if (backend == QLatin1String("postgresql")) {
        LABCARD_REQUIRE_SERVICE(m_postgres->available(),
                                "PostgreSQL test server (LABCARD_TEST_PG_ODBC)");
        // Uses a separate database, labcard_replace, so dropping every registration does not
        // disturb the shared one other tests use.
        own = std::make_unique<OwnPostgresDatabase>(QStringLiteral("labcard_replace"));
        config =
            writeConfig(QStringLiteral("Database=odbc\nConnectionString=%1\n").arg(own->odbc()));
        settings = own->settings();
    } else {
        const QString file = QStringLiteral("replace-%1.db").arg(m_files + 1);
        config = writeConfig(QStringLiteral("Database=sqlite\nSqlitePath=%1\n").arg(file));
        settings.kind = DatabaseKind::Sqlite;
        settings.sqlitePath = m_dir.filePath(file);
    }
    QCOMPARE(admin(config, {QStringLiteral("init")}).exitCode, 0);
    QCOMPARE(admin(config, {QStringLiteral("unit"), QStringLiteral("add"), QStringLiteral("1001"),
                            QStringLiteral("--name"), QStringLiteral("示范学校")})
                 .exitCode,
             0);
    {
        Inspector db(settings);
        // One registration is inserted directly, so the refusal message below has a count to
        // report.
        QVERIFY2(db.run(QStringLiteral("insert into jl (dwid,ip,mac,class,jsjbh,name,zdy1,zdy2) "
                                       "values (1001,'10.0.0.9','','','','张三','','')")),
                 qPrintable(db.lastError()));
    }
    const QStringList replace = {QStringLiteral("init"), QStringLiteral("--replace")};
    // Without --yes the tool exits 1, names the counts (1 registration, 1 unit) and the --yes
    // option, and leaves the row in place.
    Run r = admin(config, replace);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QLatin1String("with 1 registration and 1 unit:")), qPrintable(r.err));
    QVERIFY2(r.err.contains(QLatin1String("--yes")), qPrintable(r.err));
    QCOMPARE(Inspector(settings).scalar(QStringLiteral("select count(*) from jl")).toInt(), 1);

    // With --yes the table is emptied.
    r = admin(config, replace + QStringList{QStringLiteral("--yes")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(Inspector(settings).scalar(QStringLiteral("select count(*) from jl")).toInt(), 0);
    // On SQLite exactly one copy named <database file>.before-replace-* must exist next to the
    // database, and it must still hold the dropped row.
    if (settings.kind == DatabaseKind::Sqlite) {
        const QStringList copies = QDir(m_dir.path())
                                       .entryList({QFileInfo(settings.sqlitePath).fileName() +
                                                   QStringLiteral(".before-replace-*")});
        QCOMPARE(copies.size(), 1);
        ConnectionSettings copy = settings;
        copy.sqlitePath = m_dir.filePath(copies.first());
        QCOMPARE(Inspector(copy).scalar(QStringLiteral("select name from jl")).toString(),
                 QStringLiteral("张三"));
    }
}

// A database's owner often may not make roles. init still makes the tables and gives the
// computers' role its rights where the role is there; upgrade gives back rights the role lacks.
void TestAdminTool::initByAnOwnerWhoMayNotMakeRoles() {
    // Needs PostgreSQL, because role rights exist only there.
    LABCARD_REQUIRE_SERVICE(m_postgres->available(),
                            "PostgreSQL test server (LABCARD_TEST_PG_ODBC)");
    // The computers' role of the whole server, made as a superuser would have made it once.
    QCOMPARE(m_postgres->execOnServer(QStringLiteral("do $$ begin create role labcard_client "
                                                     "nologin; exception when duplicate_object "
                                                     "then null; end $$ -- %1")),
             QString());
    // A separate database whose owner will be changed, so the shared database keeps its owner.
    OwnPostgresDatabase own(QStringLiteral("labcard_plain"));
    QVERIFY(own.available());
    // Its owner is a login that may not make roles.
    const QString owner = own.name() + QStringLiteral("_owner");
    const QString password = QStringLiteral("plain-owner-pw");
    // arg replaces %2 with the password and leaves the text %1 in place for execOnServer. The
    // created login must come out as owner, the name built from own.name() above, because the
    // config logs in with that name.
    QCOMPARE(
        own.execOnServer(QStringLiteral("create role %1_owner login nocreaterole password '%2'")
                             .arg(QStringLiteral("%1"), password)),
        QString());
    QCOMPARE(own.execOnServer(QStringLiteral("alter database %1 owner to %1_owner")), QString());
    // The tool connects as the new owner, which has login but not createrole, so init cannot
    // create labcard_client itself.
    const QString config = writeConfig(
        QStringLiteral("Database=odbc\nConnectionString=%1\n").arg(own.odbcAs(owner, password)));
    // The test's own connection, with the rights needed to check privileges and to revoke them.
    Inspector look(own.settings());
    // Runs on every way out of the test, including a failed check. Whatever the owner owns is
    // reassigned first, because PostgreSQL refuses to drop a role that still owns objects.
    const auto cleanUp = qScopeGuard([&] {
        look.run(QStringLiteral("reassign owned by %1 to current_user").arg(owner));
        own.execOnServer(QStringLiteral("drop role if exists %1_owner"));
    });

    // init must succeed without making roles. Both outputs are printed on failure so the reason is
    // visible.
    Run r = admin(config, {QStringLiteral("init")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err + r.out));
    QVERIFY(look.scalar(QStringLiteral("select has_table_privilege('labcard_client', 'dw', "
                                       "'SELECT') and has_column_privilege('labcard_client', "
                                       "'jl', 'jsjbh', 'INSERT')"))
                .toBool());

    // A role made after init finds no rights on these tables; upgrade gives them.
    QVERIFY2(look.run(QStringLiteral("revoke all on dw, jl from labcard_client")),
             qPrintable(look.lastError()));
    // upgrade must report each grant it gave. The column list must name every column of jl, ending
    // with djid and sj.
    r = admin(config, {QStringLiteral("upgrade")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(QLatin1String("granted select on dw to labcard_client")),
             qPrintable(r.out));
    QVERIFY2(r.out.contains(QLatin1String("granted insert on jl.dwid, jl.ip, jl.mac, jl.class, "
                                          "jl.jsjbh, jl.name, jl.zdy1, jl.zdy2, jl.djid, jl.sj "
                                          "to labcard_client")),
             qPrintable(r.out));
    QVERIFY(look.scalar(QStringLiteral("select has_column_privilege('labcard_client', 'jl', 'sj', "
                                       "'INSERT') and has_table_privilege('labcard_client', 'dw', "
                                       "'SELECT')"))
                .toBool());
}

void TestAdminTool::refusesBadSettingsNamingTheLine() {
    // The second line of this file holds a key the tool does not know.
    const QString bad =
        writeConfig(QStringLiteral("Database=sqlite\nColour=blue\nSqlitePath=x.db\n"));
    Run r = admin(bad, {QStringLiteral("unit"), QStringLiteral("list")});
    QCOMPARE(r.exitCode, 1);
    // The message names the file with native separators, then :2:, the line of the bad key.
    QVERIFY2(r.err.contains(QDir::toNativeSeparators(bad) + QLatin1String(":2: unknown key")),
             qPrintable(r.err));

    // A config path that was never written must be refused with exit 1, and the message must name
    // the path.
    const QString missing = m_dir.filePath(QStringLiteral("missing.conf"));
    r = admin(missing, {QStringLiteral("init")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QDir::toNativeSeparators(missing)), qPrintable(r.err));

    // --config wins over the environment.
    const QString good = writeConfig(QStringLiteral("SqlitePath=config-wins.db\n"));
    r = admin(bad, {QStringLiteral("--config"), good, QStringLiteral("init")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("config-wins.db"))));

    // The client's file is never made by anything but init.
    const QString noFile = writeConfig(QStringLiteral("SqlitePath=never-made.db\n"));
    // unit list on a database file that does not exist fails, and the file is still absent
    // afterwards.
    r = admin(noFile, {QStringLiteral("unit"), QStringLiteral("list")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("never-made.db"))));
}

void TestAdminTool::neverShowsThePassword_data() {
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlserver, nobody listening") << QStringLiteral("sqlserver");
    QTest::newRow("postgresql, wrong password") << QStringLiteral("postgresql");
}

void TestAdminTool::neverShowsThePassword() {
    QFETCH(QString, backend);
    // The password holds a semicolon and a closing brace, characters that connection strings treat
    // specially.
    const QString password = QStringLiteral("Wr0ng;Pa55}word");
    QString config;
    if (backend == QLatin1String("postgresql")) {
        LABCARD_REQUIRE_SERVICE(m_postgres->available(),
                                "PostgreSQL test server (LABCARD_TEST_PG_ODBC)");
        // In ODBC's braced form, }} is one literal }, so this value is the same password as above.
        // It is wrong for labcard_owner, so the connection fails.
        config = writeConfig(QStringLiteral("Database=odbc\nConnectionString=%1\n")
                                 .arg(m_postgres->odbcAs(QStringLiteral("labcard_owner"),
                                                         QStringLiteral("{Wr0ng;Pa55}}word}"))));
    } else {
        // A SQL Server target on a local port where nothing is meant to listen, with a 3-second
        // connect timeout, so the failure comes quickly.
        config = writeConfig(
            QStringLiteral(
                "Database=sqlserver\nConnectTimeout=3\nConnectionString=Provider=SQLOLEDB.1;"
                "Password=\"%1\";User ID=quorin;Data Source=h;Network Address=127.0.0.1,9\n")
                .arg(password));
    }
    const Run r =
        admin(config, {QStringLiteral("unit"), QStringLiteral("list"), QStringLiteral("--raw")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QLatin1String("cannot connect")), qPrintable(r.err));
    // Checks the whole password and each of its pieces, so even a password that was cut apart or
    // partly shown would still be caught in either output.
    for (const QString& part : {password, QStringLiteral("Wr0ng"), QStringLiteral("Pa55")}) {
        QVERIFY2(!r.err.contains(part), qPrintable(r.err));
        QVERIFY2(!r.out.contains(part), qPrintable(r.out));
    }
}

void TestAdminTool::wrongUsage_data() {
    // Each row is one command line that must end as a usage error with exit code 2.
    QTest::addColumn<QStringList>("args");
    QTest::newRow("nothing") << QStringList();
    QTest::newRow("unknown command") << QStringList{QStringLiteral("drop")};
    QTest::newRow("id not a number")
        << QStringList{QStringLiteral("unit"), QStringLiteral("add"), QStringLiteral("x1"),
                       QStringLiteral("--name"), QStringLiteral("n")};
    QTest::newRow("add without name")
        << QStringList{QStringLiteral("unit"), QStringLiteral("add"), QStringLiteral("1")};
    QTest::newRow("unknown option")
        << QStringList{QStringLiteral("unit"), QStringLiteral("set"), QStringLiteral("1"),
                       QStringLiteral("--colour"), QStringLiteral("red")};
    QTest::newRow("option without value") << QStringList{
        QStringLiteral("records"), QStringLiteral("export"), QStringLiteral("--since")};
    // check takes no arguments.
    QTest::newRow("check with an argument")
        << QStringList{QStringLiteral("check"), QStringLiteral("--all")};
    QTest::newRow("not a date") << QStringList{QStringLiteral("records"), QStringLiteral("list"),
                                               QStringLiteral("--since"),
                                               QStringLiteral("yesterday")};
    // The client opens web pages only.
    QTest::newRow("a start page that is no web page")
        << QStringList{QStringLiteral("unit"),
                       QStringLiteral("add"),
                       QStringLiteral("1"),
                       QStringLiteral("--name"),
                       QStringLiteral("n"),
                       QStringLiteral("--start-page"),
                       QStringLiteral("ftp://files.example/start")};
    QTest::newRow("a link that is no web page")
        << QStringList{QStringLiteral("unit"), QStringLiteral("set"), QStringLiteral("1"),
                       QStringLiteral("--link-url"), QStringLiteral("mailto:office@example.org")};
    // The word yes does not count as --yes.
    QTest::newRow("replace with a stray word")
        << QStringList{QStringLiteral("init"), QStringLiteral("--replace"), QStringLiteral("yes")};
}

void TestAdminTool::wrongUsage() {
    QFETCH(QStringList, args);
    // usage.db must never be created. A usage error has to stop before anything opens the
    // database.
    const QString config = writeConfig(QStringLiteral("SqlitePath=usage.db\n"));
    const Run r = admin(config, args);
    QCOMPARE(r.exitCode, 2);
    // What is wrong, and where the usage is; not the whole usage, which would hide that line.
    const QStringList lines = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // With no arguments the whole usage is printed. The help test below shows it is the same text
    // as --help.
    if (args.isEmpty()) {
        QVERIFY2(r.err.startsWith(QLatin1String("usage:")), qPrintable(r.err));
    } else {
        // Exactly two lines: the problem, prefixed with the program name, and a fixed pointer to
        // --help.
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith(QLatin1String("labcard-admin: ")), qPrintable(r.err));
        QCOMPARE(lines[1], QStringLiteral("see labcard-admin --help for the commands"));
    }
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("usage.db"))));
}

// The usage is put together from the commands' own lines: --help shows every command, in the
// order of the man page, on standard output; without a command it goes to the error output.
void TestAdminTool::helpListsEveryCommand() {
    const QString config = writeConfig(QStringLiteral("SqlitePath=help.db\n"));
    // --help exits 0, writes only to standard output, and starts with the usage line.
    const Run help = admin(config, {QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    QCOMPARE(help.err, QString());
    QVERIFY2(help.out.startsWith(QLatin1String("usage: labcard-admin [--config FILE] COMMAND\n")),
             qPrintable(help.out));
    // It ends saying where the settings are read from: here LABCARD_CONFIG's file.
    QVERIFY2(help.out.endsWith(
                 QStringLiteral("DAY is yyyy-MM-dd, the stored registration times' own days.\n"
                                "The settings are read from %1 unless --config names a file.\n")
                     .arg(QDir::toNativeSeparators(config))),
             qPrintable(help.out));
    // Every command, in this order; and the Debian package's manual page has each (but the
    // Windows installer's step).
    const QByteArray manual =
        readFile(sourceDir() + QStringLiteral("/packaging/debian/labcard-admin.1"));
    // Each search starts where the previous command's line ended, so the commands must appear in
    // this exact order.
    qsizetype from = 0;
    for (const char* command :
         {"init", "upgrade", "check", "unit add", "unit set", "unit list", "unit remove",
          "records list", "records export", "records at", "records purge", "report", "status",
          "machine", "queue", "install"}) {
        // Matches a newline, two spaces and the command, followed by a blank or a line end. The
        // lookahead stops a command name from matching as the start of a longer word.
        const QRegularExpression line(
            QStringLiteral("\n  %1(?=[ \n])").arg(QRegularExpression::escape(command)));
        const QRegularExpressionMatch match = line.match(help.out, from);
        QVERIFY2(match.hasMatch(), command);
        from = match.capturedEnd();
        // install is left out of the manual page check. Elsewhere the page must hold .B and the
        // command with each hyphen written as \- as roff needs; these names hold none, so the text
        // is searched as is.
        if (qstrcmp(command, "install") != 0)
            QVERIFY2(manual.contains(".B " + QByteArray(command).replace("-", "\\-")), command);
    }

    // -h prints the same text as --help.
    const Run shortHelp = admin(config, {QStringLiteral("-h")});
    QCOMPARE(shortHelp.exitCode, 0);
    QCOMPARE(shortHelp.out, help.out);
    // Without a command the same text goes to the error output, with exit 2 and nothing on
    // standard output.
    const Run nothing = admin(config, {});
    QCOMPARE(nothing.exitCode, 2);
    QCOMPARE(nothing.out, QString());
    QCOMPARE(nothing.err, help.out);

#ifndef Q_OS_WIN // the Windows display language is not set by LC_ALL
    // Each command's lines are translated on their own: every one must keep its line end.
    const Run chinese = admin(config, {QStringLiteral("--help")}, QStringLiteral("zh_CN.UTF-8"));
    // The Chinese usage must have as many lines as the English one. A translated piece that lost
    // its line end would join two lines and change the count.
    QCOMPARE(chinese.exitCode, 0);
    QVERIFY2(chinese.out.startsWith(QStringLiteral("用法：labcard-admin")),
             qPrintable(chinese.out));
    QCOMPARE(chinese.out.count(QLatin1Char('\n')), help.out.count(QLatin1Char('\n')));
#endif
}

void TestAdminTool::speaksTheLocalesLanguage_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("usage");
    // The zh_TW row expects the same Simplified Chinese text as zh_CN, and the C row expects
    // English.
    QTest::newRow("Chinese") << QStringLiteral("zh_CN.UTF-8") << QStringLiteral("未知的命令“drop”")
                             << QStringLiteral("命令列表见 labcard-admin --help");
    QTest::newRow("Taiwan") << QStringLiteral("zh_TW.UTF-8") << QStringLiteral("未知的命令")
                            << QStringLiteral("命令列表见");
    QTest::newRow("English") << QStringLiteral("en_GB.UTF-8")
                             << QStringLiteral("unknown command \"drop\"")
                             << QStringLiteral("see labcard-admin --help");
    QTest::newRow("C") << QStringLiteral("C") << QStringLiteral("unknown command")
                       << QStringLiteral("see labcard-admin --help");
}

void TestAdminTool::speaksTheLocalesLanguage() {
    QFETCH(QString, locale);
    QFETCH(QString, message);
    QFETCH(QString, usage);
#ifdef Q_OS_WIN
    // On Windows the tool follows the user's display language, which the locale variables of
    // the wine run do not set.
    if (locale.startsWith(QLatin1String("zh")))
        QSKIP("the Windows display language is not set by LC_ALL");
#endif
    // drop is no command, so every locale should give exit 2 with its own wording of both the
    // problem and the pointer to --help.
    const Run r = admin(writeConfig(QStringLiteral("SqlitePath=usage.db\n")),
                        {QStringLiteral("drop")}, locale);
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY2(r.err.contains(usage), qPrintable(r.err));
}

// --classes is split at commas only; the lock screen's list also splits at blanks, so what is
// written must give the picker exactly the classes the administrator named.
void TestAdminTool::classesReachThePickerAsGiven_data() {
    QTest::addColumn<QString>("given");
    QTest::addColumn<QStringList>("picker"); // empty with a non-empty given: refused
    // The stored bjlist, split with SplitCommaText, must give exactly these names.
    QTest::newRow("plain") << "一班,二班" << QStringList{"一班", "二班"};
    QTest::newRow("a blank inside") << "高一 1班,高一 2班" << QStringList{"高一 1班", "高一 2班"};
    QTest::newRow("quoted already") << "一班,\"高一 4班\"" << QStringList{"一班", "高一 4班"};
    // Blanks around each class are trimmed. A blank inside a name, as in the row above, is kept.
    QTest::newRow("blanks around") << " 一班 , 二班 " << QStringList{"一班", "二班"};
    QTest::newRow("a quote inside") << "他说\"好\"班,b" << QStringList{"他说\"好\"班", "b"};
    QTest::newRow("a comma inside quotes") << "\"x, y\",z" << QStringList{"x, y", "z"};
    // An empty class between two commas is refused as a usage error.
    QTest::newRow("an empty class") << "a,,b" << QStringList();
}

// Adds unit 1001 with the given --classes to a fresh SQLite database, then splits the stored list
// the way the lock screen does.
void TestAdminTool::classesReachThePickerAsGiven() {
    QFETCH(QString, given);
    QFETCH(QStringList, picker);
    const QString config =
        writeConfig(QStringLiteral("Database=sqlite\nSqlitePath=classes-%1.db\n").arg(m_files + 1));
    QCOMPARE(admin(config, {QStringLiteral("init")}).exitCode, 0);
    const Run r = admin(config, {QStringLiteral("unit"), QStringLiteral("add"),
                                 QStringLiteral("1001"), QStringLiteral("--name"),
                                 QStringLiteral("示范学校"), QStringLiteral("--classes"), given});
    // An empty picker list marks a refused input. Only the exit code 2 is checked, and the test
    // stops there.
    if (picker.isEmpty()) {
        QCOMPARE(r.exitCode, 2);
        return;
    }
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    AdminDatabase db(InstallationSettings::load(config).connection);
    // For the row with blanks around the classes, the stored list must split into exactly 一班 and
    // 二班.
    QCOMPARE(SplitCommaText(db.listUnits().value(0).bjlist), picker);
}

// --since takes the documented forms, and the time in them.
void TestAdminTool::sinceTakesTheTimeGiven_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("since"); // invalid: a usage error
    // Wall-clock times, held as UTC so that no summer time change moves them.
    const QDate day(2026, 9, 30);
    QTest::newRow("a day") << "2026-09-30" << QDateTime(day, QTime(0, 0), Qt::UTC);
    QTest::newRow("a day and a time")
        << "2026-09-30T21:30" << QDateTime(day, QTime(21, 30), Qt::UTC);
    QTest::newRow("with seconds") << "2026-09-30T21:30:15"
                                  << QDateTime(day, QTime(21, 30, 15), Qt::UTC);
    QTest::newRow("a blank for the T")
        << "2026-09-30 07:05" << QDateTime(day, QTime(7, 5), Qt::UTC);
    // An hour this computer's clock skips in spring is still an hour a computer may have stored.
    QTest::newRow("in a summer time gap")
        << "2026-03-29T02:30" << QDateTime(QDate(2026, 3, 29), QTime(2, 30), Qt::UTC);
    // An hour of 25 must be refused, as must a day-first order and a trailing Z time zone.
    QTest::newRow("no such hour") << "2026-09-30T25:00" << QDateTime();
    QTest::newRow("another order") << "30.09.2026" << QDateTime();
    QTest::newRow("a time zone") << "2026-09-30T21:30Z" << QDateTime();
}

void TestAdminTool::sinceTakesTheTimeGiven() {
    QFETCH(QString, text);
    QFETCH(QDateTime, since);
    if (!since.isValid()) {
        // Refused texts must throw UsageError, the same error that command-line mistakes raise.
        QVERIFY_THROWS_EXCEPTION(UsageError, parseSince(text));
        return;
    }
    // The comparison covers the whole QDateTime. A second check formats both sides in
    // kStoredTimeFormat, the form stored times are compared in.
    QCOMPARE(parseSince(text), since);
    QCOMPARE(parseSince(text).toString(kStoredTimeFormat), since.toString(kStoredTimeFormat));
}

// Students type the names, classes and computer numbers an administrator opens in a spreadsheet:
// no cell may begin as a formula.
void TestAdminTool::csvCellsNeverStartAFormula_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("cell");
    // Texts starting with =, @, + or -, or with a tab, get an apostrophe in front.
    QTest::newRow("a link") << "=HYPERLINK(\"http://x.example\",\"点我\")"
                            << "'=HYPERLINK(\"http://x.example\",\"点我\")";
    QTest::newRow("dde") << "@SUM(1+1)*cmd|' /C calc'!A0"
                         << "'@SUM(1+1)*cmd|' /C calc'!A0";
    QTest::newRow("plus") << "+1+cmd"
                          << "'+1+cmd";
    QTest::newRow("minus") << "-2+3"
                           << "'-2+3";
    QTest::newRow("tab first") << "\t=1+1"
                               << "'\t=1+1";
    // A sign in front of a plain number is left alone, as -7 and +3.5 show. -2+3 is not a plain
    // number, so it is prefixed.
    QTest::newRow("a negative unit id") << "-7"
                                        << "-7";
    QTest::newRow("a number") << "+3.5"
                              << "+3.5";
    // An equals sign anywhere but the start is left alone.
    QTest::newRow("an equals sign inside") << "a=b"
                                           << "a=b";
    QTest::newRow("a name") << "张三"
                            << "张三";
}

void TestAdminTool::csvCellsNeverStartAFormula() {
    QFETCH(QString, typed);
    QFETCH(QString, cell);
    // csvLine builds a single line with no line end. CRLF is added so parseCsv closes the row, and
    // the parsed cell is compared after CSV quoting is undone.
    const QList<QStringList> rows =
        parseCsv(csvLine({QStringLiteral("1001"), typed}) + QStringLiteral("\r\n"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0], (QStringList{QStringLiteral("1001"), cell}));
}

void TestAdminTool::schemaScriptsSplitIntoStatements_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("beginnings");
    QTest::newRow("sqlserver")
        << QStringLiteral("sqlserver.sql")
        << QStringList{
               QStringLiteral("create table dbo.dw ("), QStringLiteral("create index dw_bzid"),
               QStringLiteral("create table dbo.jl ("), QStringLiteral("create index jl_sj"),
               QStringLiteral(
                   "create unique index jl_djid on dbo.jl (djid) where djid is not null"),
               QStringLiteral("if database_principal_id('labcard_client') is null\ncreate role"),
               QStringLiteral("grant select on dbo.dw"), QStringLiteral("grant insert on dbo.jl"),
               QStringLiteral("if object_id('dbo.jl_sj_window', 'U') is null\ncreate table "
                              "dbo.jl_sj_window ("),
               QStringLiteral("if not exists (select 1 from dbo.jl_sj_window)\ninsert"),
               QStringLiteral("if object_id('dbo.jl_sj_in_window', 'TR') is not null\ndrop "
                              "trigger"),
               // The trigger's body whole, its lines not cut apart.
               QStringLiteral("create trigger dbo.jl_sj_in_window on dbo.jl after insert as\n"
                              "begin\nset nocount on\n"),
               QStringLiteral("if object_id('dbo.jlend', 'U') is null\ncreate table dbo.jlend ("),
               QStringLiteral("if not exists (select 1 from sys.indexes where name = 'jlend_djid'"),
               QStringLiteral("grant insert on dbo.jlend"),
               QStringLiteral("if object_id('dbo.jlend_sj_in_window', 'TR') is not null\ndrop"),
               QStringLiteral("create trigger dbo.jlend_sj_in_window on dbo.jlend after insert "
                              "as\nbegin\nset nocount on\n")};
    QTest::newRow("postgresql")
        << QStringLiteral("postgresql.sql")
        << QStringList{
               QStringLiteral("create table dw ("),
               QStringLiteral("create index dw_bzid"),
               QStringLiteral("create table jl ("),
               QStringLiteral("create index jl_sj"),
               QStringLiteral("create unique index jl_djid"),
               QStringLiteral("do $$\nbegin\nif not exists (select from pg_roles where rolname "
                              "= 'labcard_client') then\ncreate role labcard_client nologin;"),
               QStringLiteral("revoke all"),
               QStringLiteral("do $$\nbegin\nif exists (select from pg_roles where rolname = "
                              "'labcard_client') then\ngrant select on dw"),
               QStringLiteral("create table if not exists jl_sj_window ("),
               QStringLiteral("insert into jl_sj_window"),
               QStringLiteral("create or replace function jl_sj_in_window() returns trigger"),
               QStringLiteral("revoke all on function jl_sj_in_window()"),
               QStringLiteral("drop trigger if exists jl_sj_in_window on jl"),
               QStringLiteral("create trigger jl_sj_in_window before insert on jl"),
               QStringLiteral("create table if not exists jlend ("),
               QStringLiteral("create unique index if not exists jlend_djid"),
               QStringLiteral("revoke all on jlend"),
               QStringLiteral("do $$\nbegin\nif exists (select from pg_roles where rolname = "
                              "'labcard_client') then\ngrant insert (djid, sj, how) on jlend"),
               QStringLiteral("drop trigger if exists jlend_sj_in_window on jlend"),
               QStringLiteral("create trigger jlend_sj_in_window before insert on jlend")};
    QTest::newRow("sqlite") << QStringLiteral("sqlite.sql")
                            << QStringList{
                                   QStringLiteral("create table dw ("),
                                   QStringLiteral("create index dw_bzid"),
                                   QStringLiteral("create table jl ("),
                                   QStringLiteral("create index jl_sj"),
                                   QStringLiteral("create unique index jl_djid"),
                                   QStringLiteral("create table if not exists jl_sj_window"),
                                   QStringLiteral("insert or ignore into jl_sj_window"),
                                   QStringLiteral("create trigger if not exists "
                                                  "jl_sj_in_window before insert on jl"),
                                   QStringLiteral("create table if not exists jlend ("),
                                   QStringLiteral("create unique index if not exists jlend_djid"),
                                   QStringLiteral("create trigger if not exists "
                                                  "jlend_sj_in_window before insert on jlend")};
}

// Reads the script from the source tree and checks the number of statements, how each begins, and
// that separators have been removed.
void TestAdminTool::schemaScriptsSplitIntoStatements() {
    QFETCH(QString, script);
    QFETCH(QStringList, beginnings);
    QFile file(sourceDir() + QLatin1String("/schema/") + script);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList statements = AdminDatabase::splitScript(QString::fromUtf8(file.readAll()));
    // An equal count shows the splitter neither merges two statements nor cuts one apart.
    QCOMPARE(statements.size(), beginnings.size());
    for (int i = 0; i < statements.size(); ++i) {
        QVERIFY2(statements[i].startsWith(beginnings[i]), qPrintable(statements[i]));
        // A trigger's body reaches its end in one statement.
        if (statements[i].startsWith(QLatin1String("create trigger")) &&
            statements[i].contains(QLatin1String("\nbegin\n")))
            QVERIFY2(statements[i].endsWith(QLatin1String("end")), qPrintable(statements[i]));
        // No statement keeps its closing semicolon, and no line-start GO separator from the SQL
        // Server script survives inside one.
        QVERIFY2(!statements[i].endsWith(QLatin1Char(';')), qPrintable(statements[i]));
        QVERIFY2(!statements[i].contains(QLatin1String("\nGO")), qPrintable(statements[i]));
    }
}

// The offline queue of a computer: deliver picks up what users handed over and sends it with the
// client times, keeping what the server refuses aside with its reason; show lists every waiting
// and refused row, retry tries the refused ones again, drop removes one row.
void TestAdminTool::queueShowRetryDrop() {
    // The server side is a fresh SQLite database created by init.
    const QString file = QStringLiteral("queue-server-%1.db").arg(m_files + 1);
    const QString config =
        writeConfig(QStringLiteral("Database=sqlite\nSqlitePath=%1\n").arg(file));
    ConnectionSettings settings;
    settings.kind = DatabaseKind::Sqlite;
    settings.sqlitePath = m_dir.filePath(file);
    Run r = admin(config, {QStringLiteral("init")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    {
        // The server's own rule, so that it refuses one row.
        Inspector server(settings);
        QVERIFY2(server.run(QStringLiteral("create trigger refuse before insert on jl when "
                                           "new.name = '拒绝' begin select raise(abort, "
                                           "'names like this are refused'); end")),
                 qPrintable(server.lastError()));
    }
    // The computer's offline folder, with its drop subfolder created ready. LABCARD_OFFLINE_DIR
    // points the tool there, and the scope guard clears the variable however the test ends.
    const QString offline = m_dir.filePath(QStringLiteral("offline"));
    const QString queuePath = offline + QStringLiteral("/queue.db");
    QVERIFY(QDir().mkpath(offline + QStringLiteral("/drop")));
    qputenv("LABCARD_OFFLINE_DIR", offline.toLocal8Bit());
    const auto unset = qScopeGuard([] { qunsetenv("LABCARD_OFFLINE_DIR"); });

    // Nothing ever queued: said so, and looking makes no file.
    r = admin(config, {QStringLiteral("queue"), QStringLiteral("show")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(QStringLiteral("nothing queued (no queue file %1)")
                                .arg(QDir::toNativeSeparators(queuePath))),
             qPrintable(r.out));
    QVERIFY(!QFile::exists(queuePath));
    // The system's round on a computer with a server and without standalone mode asks nothing
    // and makes nothing ...
    const QString serverConfig = writeConfig(
        QStringLiteral("Database=odbc\nConnectionString=DRIVER={no such driver};Server=x\n"));
    r = admin(serverConfig, {QStringLiteral("queue"), QStringLiteral("deliver")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(QStringLiteral("standalone mode is off and nothing waits")),
             qPrintable(r.out));
    QVERIFY(!QFile::exists(queuePath));
    // ... while the embedded database's rounds keep the unit's profile for the users who reach
    // it only through the delivery part.
    r = admin(config, {QStringLiteral("queue"), QStringLiteral("deliver")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(QStringLiteral("0 delivered")), qPrintable(r.out));
    // The queue file is removed so the steps below start without one, whether or not the round
    // above made it.
    QFile::remove(queuePath);

    const QStringList ids = {QStringLiteral("11111111-0000-4000-8000-000000000001"),
                             QStringLiteral("11111111-0000-4000-8000-000000000002"),
                             QStringLiteral("11111111-0000-4000-8000-000000000003")};
    const QStringList names = {QStringLiteral("张三"), QStringLiteral("拒绝"),
                               QStringLiteral("李四")};
    // Registered a few days ago, as the server's bound on delivered times allows; handed over
    // as three users' labcards do while the server is away.
    const QDate day = QDate::currentDate().addDays(-3);
    const QString dayText = day.toString(Qt::ISODate);
    // (Through the drop helper on Linux, straight into the folder on Windows.)
    qputenv("LABCARD_DROP_HELPER",
            (qEnvironmentVariable("LABCARD_BINARY_DIR") + QStringLiteral("/labcard-drop"))
                .toLocal8Bit());
    const auto unsetHelper = qScopeGuard([] { qunsetenv("LABCARD_DROP_HELPER"); });
    // The drop box uses the standard layout and writes where the tool then picks rows up, as the
    // waiting count of 3 shows.
    OfflineDropBox dropBox(OfflineLayout::standard());
    for (int i = 0; i < 3; ++i)
        dropBox.hand(ids[i],
                     {1001,
                      QStringLiteral("10.0.0.1"),
                      {},
                      QStringLiteral("一班"),
                      QStringLiteral("A7"),
                      names[i],
                      {},
                      {}},
                     QDateTime(day, QTime(8, i, 0)));
    QCOMPARE(dropBox.waitingCount(), 3);
    // All three are picked up. The 拒绝 row hits the trigger, so 2 are delivered and 1 is refused,
    // and the drop folder is left empty.
    r = admin(config, {QStringLiteral("queue"), QStringLiteral("deliver")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(QStringLiteral("3 picked up, 0 not registrations")), qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("2 delivered, 1 refused, 0 still waiting")),
             qPrintable(r.out));
    QVERIFY(QDir(offline + QStringLiteral("/drop")).isEmpty());
    {
        Inspector look(settings);
        QCOMPARE(look.scalar(QStringLiteral("select count(*) from jl")).toInt(), 2);
        // The third row keeps its client time, 08:02:00 on that day, rather than the time it was
        // delivered.
        QCOMPARE(look.scalar(QStringLiteral("select sj from jl where djid = '%1'").arg(ids[2]))
                     .toString(),
                 dayText + QStringLiteral(" 08:02:00"));
    }
    {
        // The waiting file holds the count of rows still waiting: here 0 and a newline.
        QFile waiting(offline + QStringLiteral("/waiting"));
        QVERIFY(waiting.open(QIODevice::ReadOnly));
        QCOMPARE(waiting.readAll(), QByteArray("0\n"));
    }
    QCOMPARE(dropBox.waitingCount(), 0);
    r = admin(config, {QStringLiteral("queue"), QStringLiteral("show")});
    // The refused row is listed with its state, id, client time, unit, computer and name, together
    // with the server's reason.
    QVERIFY2(r.out.contains(QStringLiteral("refused\t%1\t%2 08:01:00\t1001\tA7\t%3")
                                .arg(ids[1], dayText, names[1])),
             qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("names like this are refused")), qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("0 waiting, 1 refused")), qPrintable(r.out));

    // Tried again on the administrator's word, and refused again: still kept.
    r = admin(config, {QStringLiteral("queue"), QStringLiteral("retry")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.out.contains(QStringLiteral("1 refused rows put back in line")), qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("0 delivered, 1 refused, 0 still waiting")),
             qPrintable(r.out + r.err));

    // ids[0] was delivered and is no longer in the queue, so dropping it fails with exit 1 and
    // names the id.
    r = admin(config, {QStringLiteral("queue"), QStringLiteral("drop"), ids[0]});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(ids[0]), qPrintable(r.err));
    // Dropping the refused row empties the queue: 0 waiting and 0 refused.
    r = admin(config, {QStringLiteral("queue"), QStringLiteral("drop"), ids[1]});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    r = admin(config, {QStringLiteral("queue"), QStringLiteral("show")});
    QVERIFY2(r.out.contains(QStringLiteral("0 waiting, 0 refused")), qPrintable(r.out));

    // A missing subcommand, drop without an id, and show with an extra word all give exit 2 and
    // exactly this two-line message.
    for (const QStringList& wrong :
         {QStringList{QStringLiteral("queue")},
          QStringList{QStringLiteral("queue"), QStringLiteral("drop")},
          QStringList{QStringLiteral("queue"), QStringLiteral("show"), QStringLiteral("all")}}) {
        r = admin(config, wrong);
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.err, QStringLiteral("labcard-admin: queue takes show, deliver, retry or drop "
                                       "ID\nsee labcard-admin --help for the commands\n"));
    }
}

// Runs the tests without a GUI application. The moc include is needed because TestAdminTool, which
// uses Q_OBJECT, is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestAdminTool)
#include "tst_admin_tool.moc"
