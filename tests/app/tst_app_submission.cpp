// Registration through the real lock screen and status bar, over a real SQLite file and the real
// PostgreSQL test server (psqlODBC), with the real machine store file.
#include "AppTestSupport.h"
#include "TestEnvironment.h"

#include "screens/FlatButton.h"
#include "screens/TForm1.h"
#include "screens/TForm2.h"
#include "services/database/RecordDatabase.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QtTest>

// Lets QTest::addColumn and QFETCH carry TestDatabase::Backend as a data-driven value; without it
// the backend columns would not compile.
Q_DECLARE_METATYPE(TestDatabase::Backend)

namespace {

// The exact text expected when the name is missing. It is compared against the whole list of shown
// texts, so any extra dialog also fails the test.
const QString kNameMissing = QStringLiteral("请填写上级人姓名！！");
// The exact notice expected when the computer number is over its length limit. The
// computerNumberLength rows fix where that limit lies.
const QString kNumberTooLong = QStringLiteral("机号长度超限，请缩短文字长度！");

// Declares only the backend column. Each _data method then adds its own further columns, and the
// values streamed into newRow must follow that same column order.
void addBackends() {
    QTest::addColumn<TestDatabase::Backend>("backend");
}

} // namespace

// Each test builds a fresh enrolled unit database in a temporary folder and starts the program
// over it. It types into TForm1's fields and submits, then checks the jl rows, the dialogs shown,
// which form is visible, and the machine store.
class TestSubmission : public QObject {
    Q_OBJECT
private:
    // Holds the database files and the program's files. It is reset after m_db in cleanup, so the
    // database goes before its folder does.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestDatabase> m_db;

    // A unit with both custom fields and no start page, stored as the computer's unit.
    void prepare(TestDatabase::Backend backend, const QString& zdy = StandardUnit::kCustomFields) {
        // Recreated on every call, so each data row gets a new folder and files from the previous
        // row cannot leak into it.
        m_dir = std::make_unique<QTemporaryDir>();
        // An empty zdy makes a unit without custom fields, as hiddenCustomFieldsAreStored needs.
        m_db = StandardUnit::enrolledDatabase(backend, m_dir->path(), QStringLiteral("submission"),
                                              zdy);
    }

    // Dereferences m_db and m_dir, so prepare must have run first.
    std::unique_ptr<ProgramHarness> started() {
        return startedProgram(m_db->connection(), m_dir->path());
    }

    // SQLite rows always run. PostgreSQL rows run only when the test server answers, and the
    // result is handed to LABCARD_REQUIRE_SERVICE.
    bool requireBackend(TestDatabase::Backend backend) {
        return backend == TestDatabase::Sqlite || TestDatabase::postgresAvailable();
    }

private slots:
    // Runs after every test function and every data row. The database object is released before
    // its folder is removed.
    void cleanup() {
        m_db.reset();
        m_dir.reset();
    }

    // Each backend runs once with a MAC and once without. This shows that an empty host MAC still
    // gives a non-null mac column.
    void registrationWritesOneRow_data() {
        addBackends();
        QTest::addColumn<QString>("mac");
        QTest::newRow("sqlite") << TestDatabase::Sqlite << QStringLiteral("00-1B-2C-3D-4E-5F");
        QTest::newRow("sqlite, no MAC") << TestDatabase::Sqlite << QString();
        QTest::newRow("postgresql")
            << TestDatabase::Postgres << QStringLiteral("00-1B-2C-3D-4E-5F");
        QTest::newRow("postgresql, no MAC") << TestDatabase::Postgres << QString();
    }
    void registrationWritesOneRow() {
        QFETCH(TestDatabase::Backend, backend);
        QFETCH(QString, mac);
        LABCARD_REQUIRE_SERVICE(requireBackend(backend), "PostgreSQL test server");
        prepare(backend);
        auto h = started();
        // Set after start-up but before the click, so the MAC read at submit is the one that lands
        // in the row.
        h->host().mac = mac;
        Program& p = h->program();
        TForm1& f1 = p.form1();
        DialogLog log;
        // Fields go in the order computer number, name, class, custom 1, custom 2. The surrounding
        // blanks and tabs show that every value is trimmed. The quotes, semicolons and dashes show
        // that text is stored literally.
        type(f1, {QStringLiteral(" 机房01 "), QStringLiteral("  O'Brien; 张三 -- x "),
                  QStringLiteral("\t高一 1班"), QStringLiteral(" 学号'; -- 7 "),
                  QStringLiteral("   ")});
        submit(f1);

        // A successful registration shows no dialog of any kind.
        QVERIFY(log.boxes.isEmpty());
        const QList<JlRow> rows = m_db->rows();
        QCOMPARE(rows.size(), 1);
        const JlRow& row = rows[0];
        // The row must carry the enrolled unit's id and the harness host's address.
        QCOMPARE(row.dwid.toInt(), 1001);
        QCOMPARE(row.ip.toString(), QStringLiteral("192.0.2.17"));
        QVERIFY(!row.mac.isNull());
        QCOMPARE(row.mac.toString(), mac);
        QCOMPARE(row.klass.toString(), QStringLiteral("高一 1班"));
        QCOMPARE(row.jsjbh.toString(), QStringLiteral("机房01"));
        QCOMPARE(row.name.toString(), QStringLiteral("O'Brien; 张三 -- x"));
        QCOMPARE(row.zdy1.toString(), QStringLiteral("学号'; -- 7"));
        // The blank-only fifth field trims to empty text, which must be stored as an empty string,
        // not NULL.
        QVERIFY(!row.zdy2.isNull());
        QCOMPARE(row.zdy2.toString(), QString());

        // The status bar shows the trimmed number, name and class.
        QCOMPARE(p.form2().Label1->text(), QStringLiteral("机房01"));
        QCOMPARE(p.form2().Label2->text(), QStringLiteral("O'Brien; 张三 -- x"));
        QCOMPARE(p.form2().Label4->text(), QStringLiteral("高一 1班"));
        // After success the lock screen is hidden but not closed, the status bar is shown, and the
        // program's own connection is closed again.
        QVERIFY(!f1.isVisible());
        QVERIFY(!f1.isClosed());
        QVERIFY(p.form2().isVisible());
        QVERIFY(!p.database().isOpen());
        // Nothing was stored before, so the trimmed number counts as changed and is remembered.
        QCOMPARE(storedString(kComputerNoValue), std::optional<QString>(QStringLiteral("机房01")));
        // The typed texts stay until the user registers anew.
        QCOMPARE(f1.Edit2->text(), QStringLiteral("  O'Brien; 张三 -- x "));
    }

    // The unit without custom fields stores what the hidden fields hold.
    void hiddenCustomFieldsAreStored() {
        // With no custom fields Edit4 is hidden. Text set into it directly still reaches zdy1.
        prepare(TestDatabase::Sqlite, QString());
        auto h = started();
        TForm1& f1 = h->program().form1();
        QVERIFY(!f1.Edit4->isVisible());
        type(f1, {QStringLiteral("7"), QStringLiteral("李四"), QString(), QStringLiteral("hidden"),
                  QString()});
        submit(f1);
        const QList<JlRow> rows = m_db->rows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].zdy1.toString(), QStringLiteral("hidden"));
        // An empty class is stored as an empty string, never NULL.
        QCOMPARE(rows[0].klass.toString(), QString());
        QVERIFY(!rows[0].klass.isNull());
    }

    // The rows fit a limit of ten where each Chinese character counts as two. Ten digits or five
    // Chinese characters pass. Eleven digits, six Chinese characters, or five Chinese characters
    // plus a digit are refused.
    void computerNumberLength_data() {
        QTest::addColumn<QString>("computerNo");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("10 single-byte") << QStringLiteral("0123456789") << true;
        QTest::newRow("five Chinese") << QStringLiteral("一二三四五") << true;
        // The number is trimmed before the length check, so ten letters wrapped in blanks and a
        // tab pass. An empty number passes too.
        QTest::newRow("10 with blanks around") << QStringLiteral("  ABCDEFGHIJ \t") << true;
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("11 single-byte") << QStringLiteral("01234567890") << false;
        QTest::newRow("six Chinese") << QStringLiteral("一二三四五六") << false;
        QTest::newRow("five Chinese and a digit") << QStringLiteral("一二三四五6") << false;
    }
    void computerNumberLength() {
        QFETCH(QString, computerNo);
        QFETCH(bool, accepted);
        prepare(TestDatabase::Sqlite);
        auto h = started();
        TForm1& f1 = h->program().form1();
        DialogLog log;
        type(f1,
             {computerNo, QStringLiteral("王五"), QStringLiteral("一班"), QString(), QString()});
        submit(f1);
        // An accepted number gives one row holding the trimmed number, plus the status bar. A
        // refused number gives exactly one Notice, no row, and leaves the lock screen with the
        // untrimmed text still in Edit1.
        if (accepted) {
            QVERIFY(log.boxes.isEmpty());
            QCOMPARE(m_db->rows().size(), 1);
            QCOMPARE(m_db->rows()[0].jsjbh.toString(), computerNo.trimmed());
            QVERIFY(h->program().form2().isVisible());
        } else {
            QCOMPARE(log.texts(), QStringList{kNumberTooLong});
            QCOMPARE(log.boxes[0].kind, DialogKind::Notice);
            QVERIFY(m_db->rows().isEmpty());
            QVERIFY(f1.isVisible());
            QCOMPARE(f1.Edit1->text(), computerNo);
        }
    }

    // The last row has both an empty name and a too-long number, yet only the name message may
    // appear. So the name check runs before the length check and stops further checks.
    void nameIsRequired_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("computerNo");
        QTest::newRow("empty") << QString() << QStringLiteral("1");
        QTest::newRow("blanks only") << QStringLiteral("   ") << QStringLiteral("1");
        QTest::newRow("control characters only") << QStringLiteral("\t\r\n") << QStringLiteral("1");
        QTest::newRow("empty name and too long number")
            << QString() << QStringLiteral("01234567890");
    }
    void nameIsRequired() {
        QFETCH(QString, name);
        QFETCH(QString, computerNo);
        prepare(TestDatabase::Sqlite);
        auto h = started();
        TForm1& f1 = h->program().form1();
        DialogLog log;
        type(f1, {computerNo, name, QStringLiteral("一班"), QString(), QString()});
        // Snapshot of the last statement the program's database ran. If it is unchanged after the
        // click, a blank name was refused before any SQL went out.
        const QString before = h->program().database().lastStatementText();
        submit(f1);
        QCOMPARE(log.texts(), QStringList{kNameMissing});
        QVERIFY(m_db->rows().isEmpty());
        QVERIFY(f1.isVisible());
        QCOMPARE(f1.Edit2->text(), name);
        QCOMPARE(h->program().database().lastStatementText(), before);
    }

    // The computer number is remembered only when it differs, byte for byte, from the one the
    // start-up found.
    void computerNumberIsRememberedWhenChanged_data() {
        // Each row gives the store's value before start-up, the typed number, the value expected
        // afterwards, and whether the store was written.
        QTest::addColumn<QVariant>("stored"); // null: no regjsjbh
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<bool>("written");
        // A default QVariant is null. Here it means the value is absent, both as input and as
        // expectation.
        const QVariant none;
        QTest::newRow("none stored, empty typed") << none << QString() << none << false;
        QTest::newRow("none stored, new number")
            << none << QStringLiteral("A1") << QVariant(QStringLiteral("A1")) << true;
        QTest::newRow("same number") << QVariant(QStringLiteral("A1")) << QStringLiteral("A1")
                                     << QVariant(QStringLiteral("A1")) << false;
        // " A1 " and "A1 " trim to the same "A1", so nothing is written and the store keeps " A1 "
        // with its blanks.
        QTest::newRow("same after trimming")
            << QVariant(QStringLiteral(" A1 ")) << QStringLiteral("A1 ")
            << QVariant(QStringLiteral(" A1 ")) << false;
        // The comparison is case-sensitive: "a1" and "A1" differ, so the typed "A1" replaces the
        // stored value.
        QTest::newRow("letter case differs")
            << QVariant(QStringLiteral("a1")) << QStringLiteral("A1")
            << QVariant(QStringLiteral("A1")) << true;
        // Emptying a stored number writes an empty string. The value stays present but empty
        // rather than being removed.
        QTest::newRow("emptied") << QVariant(QStringLiteral("A1")) << QString()
                                 << QVariant(QString()) << true;
    }
    void computerNumberIsRememberedWhenChanged() {
        QFETCH(QVariant, stored);
        QFETCH(QString, typed);
        QFETCH(QVariant, expected);
        QFETCH(bool, written);
        prepare(TestDatabase::Sqlite);
        // Stored before start-up so the program reads it at start. The Edit1 check below confirms
        // the untrimmed value was loaded.
        if (!stored.isNull())
            storeString(kComputerNoValue, stored.toString());
        auto h = started();
        TForm1& f1 = h->program().form1();
        QCOMPARE(f1.Edit1->text(), stored.toString());
        type(f1, {typed, QStringLiteral("赵六"), QString(), QString(), QString()});
        submit(f1);
        QCOMPARE(m_db->rows().size(), 1);
        // Zero when the row says nothing changed, so an unchanged number must not write to the
        // store at all.
        QCOMPARE(h->writeAccessors(), written ? 1 : 0);
        const std::optional<QString> now = storedString(kComputerNoValue);
        // A null expectation means the value must be absent. Otherwise it must be present and
        // equal.
        QCOMPARE(now.has_value(), !expected.isNull());
        if (now)
            QCOMPARE(*now, expected.toString());
    }

    // The server cannot be reached at the click: the connection message, everything typed stays,
    // and the next click tries again.
    void unreachableServerKeepsTheLockScreen_data() {
        addBackends();
        QTest::newRow("sqlite folder gone") << TestDatabase::Sqlite;
        QTest::newRow("postgresql refuses connections") << TestDatabase::Postgres;
    }
    void unreachableServerKeepsTheLockScreen() {
        QFETCH(TestDatabase::Backend, backend);
        LABCARD_REQUIRE_SERVICE(requireBackend(backend), "PostgreSQL test server");
        prepare(backend);
        auto h = started();
        TForm1& f1 = h->program().form1();
        const Typed typed{QStringLiteral("B2"), QStringLiteral("钱七"), QStringLiteral("二班"),
                          QStringLiteral("x"), QStringLiteral("y")};
        type(f1, typed);

        // The SQLite file lives in the "db" subfolder. Renaming that folder makes the file
        // unreachable without losing it, and renaming it back restores the file as it was.
        const QString dbFolder = QDir(m_dir->path()).filePath(QStringLiteral("db"));
        const QString awayFolder = dbFolder + QStringLiteral(".away");
        // Cuts off or restores the connection. For SQLite it renames the folder; for PostgreSQL it
        // toggles allow_connections on the test database.
        auto cutOff = [&](bool off) {
            if (backend == TestDatabase::Sqlite)
                QVERIFY(off ? QDir().rename(dbFolder, awayFolder)
                            : QDir().rename(awayFolder, dbFolder));
            else
                m_db->execOnServer(QStringLiteral("alter database %1 allow_connections ") +
                                   (off ? QStringLiteral("false") : QStringLiteral("true")));
        };
        cutOff(true);
        DialogLog log;
        submit(f1);
        // Restored straight after the click and before any check. The retry below then finds the
        // server reachable again.
        cutOff(false);
        // Exactly one ConnectionFailure box appears. The lock screen, its panel and all five texts
        // stay, with no row, no status bar and no remembered number.
        QCOMPARE(log.boxes.size(), 1);
        QCOMPARE(log.boxes[0].kind, DialogKind::ConnectionFailure);
        QVERIFY(f1.isVisible());
        QVERIFY(!f1.isClosed());
        QVERIFY(f1.Panel1->isVisible());
        QCOMPARE(f1.Edit1->text(), typed.computerNo);
        QCOMPARE(f1.Edit2->text(), typed.name);
        QCOMPARE(f1.Edit6->text(), typed.klass);
        QCOMPARE(f1.Edit4->text(), typed.custom1);
        QCOMPARE(f1.Edit5->text(), typed.custom2);
        QVERIFY(!h->program().form2().isVisible());
        QVERIFY(m_db->rows().isEmpty());
        QVERIFY(!storeHasValue(kComputerNoValue));

        // The second click needs no retyping. The box count stays at one, so no new dialog
        // appears, and the row is written.
        submit(f1);
        QCOMPARE(log.boxes.size(), 1);
        QCOMPARE(m_db->rows().size(), 1);
        QVERIFY(h->program().form2().isVisible());
    }

    // The server refuses the row: the program ends, but first the user sees the server's reason
    // in the error box, and the reason goes to the system log; nothing is remembered.
    void refusedRowEndsTheProgram_data() {
        addBackends();
        // asStation starts the program over m_db->stationConnection() instead of
        // m_db->connection().
        QTest::addColumn<bool>("asStation");
        QTest::addColumn<QString>("refusal");
        // A fragment that must appear both in the error box and in the warning log.
        QTest::addColumn<QString>("reason"); // what the box and the log say, in part
        QTest::newRow("sqlite table gone")
            << TestDatabase::Sqlite << false << QStringLiteral("alter table jl rename to jl_away")
            << QStringLiteral("no such table");
        QTest::newRow("postgresql check constraint")
            << TestDatabase::Postgres << false
            << QStringLiteral("alter table jl add constraint no_test check (name <> '拒绝')")
            << QStringLiteral("no_test");
        QTest::newRow("postgresql insert right taken away")
            << TestDatabase::Postgres << true
            << QStringLiteral("revoke insert on jl from labcard_client")
            << QStringLiteral("permission denied");
    }
    void refusedRowEndsTheProgram() {
        QFETCH(TestDatabase::Backend, backend);
        QFETCH(bool, asStation);
        QFETCH(QString, refusal);
        QFETCH(QString, reason);
        LABCARD_REQUIRE_SERVICE(requireBackend(backend), "PostgreSQL test server");
        prepare(backend);
        // A stored number lets the test show that a refused row leaves it untouched.
        storeString(kComputerNoValue, QStringLiteral("A1"));
        auto h = startedProgram(asStation ? m_db->stationConnection() : m_db->connection(),
                                m_dir->path());
        TForm1& f1 = h->program().form1();
        // TForm1::closed must fire exactly once.
        QSignalSpy closed(&f1, &TForm1::closed);
        // The refusal is applied after start-up, so start-up succeeds and only the insert fails.
        m_db->exec(refusal);
        DialogLog log;
        bool closedWhileTheBoxWasOpen = false;
        // Records whether the lock screen had already closed when the error box opened. It must
        // not have, so the user sees the reason before the program ends.
        log.onOpen = [&](const DialogRecord&) { closedWhileTheBoxWasOpen = f1.isClosed(); };
        // The log line (in the program's language) carries the server's reason.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(reason)));
        // This name is the one the check constraint in the PostgreSQL row forbids, so that row's
        // insert breaks on the constraint.
        type(f1, {QStringLiteral("B9"), QStringLiteral("拒绝"), QString(), QString(), QString()});
        submit(f1);
        QCOMPARE(log.boxes.size(), 1);
        QCOMPARE(log.boxes[0].kind, DialogKind::Error);
        QVERIFY2(log.boxes[0].text.contains(reason), qPrintable(log.boxes[0].text));
        QVERIFY(!closedWhileTheBoxWasOpen);
        QVERIFY(f1.isClosed());
        QCOMPARE(closed.count(), 1);
        QVERIFY(!h->program().form2().isVisible());
        QVERIFY(!h->program().database().isOpen());
        QCOMPARE(storedString(kComputerNoValue), std::optional<QString>(QStringLiteral("A1")));
        QCOMPARE(h->writeAccessors(), 0);
        // Rows are read only for PostgreSQL, because the SQLite row renamed the jl table away.
        if (backend == TestDatabase::Postgres)
            QVERIFY(m_db->rows().isEmpty());
    }

    void localAddressFailureWritesNothing() {
        prepare(TestDatabase::Sqlite);
        auto h = started();
        // The fake host reports this text when the local address is looked up. The box shows it
        // with a full stop added, and the same text must reach the warning log.
        h->host().ipFailure = QStringLiteral("Host not found");
        TForm1& f1 = h->program().form1();
        DialogLog log;
        type(f1, {QStringLiteral("B9"), QStringLiteral("孙八"), QString(), QString(), QString()});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Host not found")));
        submit(f1);
        // The program ends, after telling why.
        QCOMPARE(log.boxes.size(), 1);
        QCOMPARE(log.boxes[0].kind, DialogKind::Error);
        QCOMPARE(log.boxes[0].text, QStringLiteral("Host not found."));
        QVERIFY(f1.isClosed());
        // Failing before the insert leaves no row, closes the connection and remembers nothing.
        QVERIFY(m_db->rows().isEmpty());
        QVERIFY(!h->program().database().isOpen());
        QVERIFY(!storeHasValue(kComputerNoValue));
    }

    // Remembering the number fails after the row was written: the row stands, the user sees why
    // in the error box, and the status bar follows as after any registration.
    void storeFailureAfterTheRowIsShown_data() {
        // Columns are the store's path under the test folder, its content (empty means no file),
        // and the expected box text.
        QTest::addColumn<QString>("storePath");       // below the test's folder
        QTest::addColumn<QByteArray>("storeContent"); // empty: no store file
        QTest::addColumn<QString>("shown");           // %1 stands for the test's folder
        // The store path passes through a plain file, so writing the number fails with "Not a
        // directory".
        QTest::newRow("the store's folder is a file")
            << QStringLiteral("not-a-folder/machine.reg") << QByteArray()
            << QStringLiteral("Failed to set data for 'regjsjbh': "
                              "%1/not-a-folder/machine.reg: Not a directory.");
        // An existing store whose fourth line names an unknown value type. The message gives the
        // file and the line.
        QTest::newRow("a damaged store")
            << QStringLiteral("damaged/machine.reg")
            << QByteArray("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\"
                          "SOFTWARE\\quorin]\r\n\"dwid\"=dwrod:2a\r\n")
            << QStringLiteral("Machine settings store \"%1/damaged/machine.reg\", line 4: "
                              "unknown value type \"dwrod\"");
    }
    void storeFailureAfterTheRowIsShown() {
        QFETCH(QString, storePath);
        QFETCH(QByteArray, storeContent);
        QFETCH(QString, shown);
        prepare(TestDatabase::Sqlite);
        auto h = started();
        TForm1& f1 = h->program().form1();
        // Creates the plain file "not-a-folder" for every row, though only the first row's path
        // goes through it.
        QFile blocker(m_dir->filePath(QStringLiteral("not-a-folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString path = m_dir->filePath(storePath);
        if (!storeContent.isEmpty()) {
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QFile store(path);
            QVERIFY(store.open(QIODevice::WriteOnly));
            store.write(storeContent);
        }
        // Redirected after start-up, so start-up uses the normal store. Only remembering the
        // number at the click meets the broken one.
        useMachineStore(path);
        DialogLog log;
        type(f1, {QStringLiteral("C3"), QStringLiteral("周九"), QString(), QString(), QString()});
        submit(f1);
        // One Error box with the store's message, with the folder filled in. The row still stands,
        // and the status bar appears as after any registration, with the lock screen hidden but
        // not closed.
        QCOMPARE(log.boxes.size(), 1);
        QCOMPARE(log.boxes[0].kind, DialogKind::Error);
        QCOMPARE(log.boxes[0].text, shown.arg(m_dir->path()));
        QCOMPARE(m_db->rows().size(), 1);
        QVERIFY(!f1.isClosed());
        QVERIFY(!f1.isVisible());
        QVERIFY(h->program().form2().isVisible());
        QCOMPARE(h->program().form2().Label1->text(), QStringLiteral("C3"));
    }

    // The computer's real address identity ends up in the row.
    void realHostIdentity() {
        prepare(TestDatabase::Sqlite);
        // Unlike started(), only the browser part is replaced, so the computer's own address and
        // MAC reach the row.
        ProgramParts parts;
        parts.browser = std::make_unique<RecordingBrowser>();
        auto program = makeProgram(m_db->connection(), m_dir->path(), std::move(parts));
        QVERIFY(program->start());
        DialogLog log;
        type(program->form1(),
             {QStringLiteral("D4"), QStringLiteral("吴十"), QString(), QString(), QString()});
        submit(program->form1());
        QVERIFY(log.boxes.isEmpty());
        const QList<JlRow> rows = m_db->rows();
        QCOMPARE(rows.size(), 1);
        // Only the shape is checked, because the real values vary. The address must be four dotted
        // groups of one to three digits. The MAC must be empty or six upper-case hex pairs joined
        // by dashes.
        const QRegularExpression ipv4(
            QStringLiteral(R"(^(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})$)"));
        QVERIFY2(ipv4.match(rows[0].ip.toString()).hasMatch(), qPrintable(rows[0].ip.toString()));
        const QString mac = rows[0].mac.toString();
        QVERIFY2(mac.isEmpty() ||
                     QRegularExpression(QStringLiteral("^([0-9A-F]{2}-){5}[0-9A-F]{2}$"))
                         .match(mac)
                         .hasMatch(),
                 qPrintable(mac));
    }
};

// Creates the application object and runs every private slot with its data rows. The moc include
// is needed because this .cpp declares a Q_OBJECT class.
QTEST_MAIN(TestSubmission)
#include "tst_app_submission.moc"
