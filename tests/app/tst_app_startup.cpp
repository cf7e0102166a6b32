// The start-up sequence through the real lock screen, over a real SQLite file and the real
// machine store file.
#include "AppTestSupport.h"
#include "TestEnvironment.h"

#include "app/WorkflowController.h"
#include "screens/FlatButton.h"
#include "screens/TForm1.h"
#include "screens/TForm2.h"
#include "services/database/RecordDatabase.h"

#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest>

namespace {
// The unit's custom-field profile, cut into five fields by the markers z! to z&. The test below
// shows how each is used: the first two become the captions of the two custom fields (Label6 and
// Label7, with "|" added), the third becomes the caption of form2's Label5, the fourth is LinkUrl
// and the fifth is StartPageUrl.
const QString kProfileZdy =
    QStringLiteral("z!学号z@电话z#主页z$http://unit.example/linkz%http://unit.example/startz&");
}

// Every test gets a fresh temporary folder, a machine store file inside it and an SQLite database
// holding unit 1001. The program is built anew in each test, so no window or workflow state
// carries over from one test to the next.
class TestStartUp : public QObject {
    Q_OBJECT
private:
    // This folder holds both the machine store and the database, so it must outlive m_db.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestDatabase> m_db;

    // Each call gives a program that has not been started yet. Tests can therefore write the
    // machine store first and then call start() themselves.
    std::unique_ptr<ProgramHarness> harness() {
        return std::make_unique<ProgramHarness>(m_db->connection(), m_dir->path());
    }

private slots:
    // The order matters. The store is redirected before any test calls storeInteger or
    // storeString, and the database must exist before the unit row can be added.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // Store values written by the tests land in this file under the temporary folder, not in
        // the machine's own store.
        useMachineStore(m_dir->filePath(QStringLiteral("store/machine.reg")));
        m_db = std::make_unique<TestDatabase>(TestDatabase::Sqlite, m_dir->path(), QString());
        // The class list mixes plain and quoted items. The comparison further down shows that it
        // splits on commas, drops the space before the quoted item and removes the quotes, but
        // keeps the space inside "三 班".
        m_db->addUnit({1001, QStringLiteral("第一中学"), QStringLiteral("一班,二班, \"三 班\""),
                       kProfileZdy});
    }
    // The database is reset before the folder that contains its file is removed.
    void cleanup() {
        m_db.reset();
        m_dir.reset();
    }

    // The stored dwid is an integer that matches a row, so the lookup succeeds and the
    // registration panel comes up with the unit's name, classes and profile.
    void unitFoundShowsItsRegistrationPanel() {
        storeInteger(kUnitIdValue, 1001);
        DialogLog log;
        auto h = harness();
        Program& p = h->program();
        QVERIFY(h->start());
        TForm1& f1 = p.form1();
        QVERIFY(f1.isVisible());
        QVERIFY(f1.Panel1->isVisible());
        QVERIFY(!f1.Panel2->isVisible());
        QVERIFY(!f1.RetryPanel->isVisible());
        QVERIFY(!p.form2().isVisible());
        QCOMPARE(p.state().UnitId, 1001);
        QCOMPARE(f1.Label3->text(), QStringLiteral("第一中学"));
        QCOMPARE(f1.Label6->text(), QStringLiteral("学号|"));
        QCOMPARE(f1.Label7->text(), QStringLiteral("电话|"));
        QVERIFY(f1.Edit4->isVisible());
        QVERIFY(f1.Edit5->isVisible());
        QCOMPARE(p.form2().Label5->text(), QStringLiteral("主页"));
        QCOMPARE(f1.StartPageUrl, QStringLiteral("http://unit.example/start"));
        QCOMPARE(f1.LinkUrl, QStringLiteral("http://unit.example/link"));
        QStringList items;
        for (int i = 0; i < f1.ListBox1->count(); ++i)
            items << f1.ListBox1->item(i)->text();
        QCOMPARE(items, (QStringList{QStringLiteral("一班"), QStringLiteral("二班"),
                                     QStringLiteral("三 班")}));
        // The class field takes the focus; no connection is held while the user types.
        QCOMPARE(f1.focusWidget(), f1.Edit6);
        // The connection is opened for the lookup only and closed again afterwards. The statement
        // text shows that the id is written into the SQL itself.
        QVERIFY(!p.database().isOpen());
        QCOMPARE(p.database().lastStatementText(),
                 QStringLiteral("select bzid,name,bjlist,zdy from dw where bzid=1001"));
        QVERIFY(log.boxes.isEmpty());
        QVERIFY(h->browser().opened.isEmpty());
        // Start-up only reads, so no writing accessor is ever created.
        QCOMPARE(h->writeAccessors(), 0);
    }

    // Without a usable unit the enrolment panel is offered, silently.
    void enrolmentPanelWithoutUsableUnit_data() {
        // With storeUnit false no dwid is written at all. With it true, the stored id 2002 has no
        // row in dw.
        QTest::addColumn<bool>("storeUnit");
        QTest::addColumn<qint32>("unitId");
        QTest::newRow("no dwid stored") << false << 0;
        QTest::newRow("unit removed from dw") << true << 2002;
    }
    void enrolmentPanelWithoutUsableUnit() {
        QFETCH(bool, storeUnit);
        QFETCH(qint32, unitId);
        if (storeUnit)
            storeInteger(kUnitIdValue, unitId);
        DialogLog log;
        auto h = harness();
        QVERIFY(h->start());
        TForm1& f1 = h->program().form1();
        QVERIFY(f1.Panel2->isVisible());
        QVERIFY(!f1.Panel1->isVisible());
        // Both rows end at 0. In enrolmentBranchKeepsEarlierState a later run keeps 1001, so this
        // 0 is the state before any successful lookup, not a value written by the enrolment
        // branch.
        QCOMPARE(h->program().state().UnitId, 0);
        // With no unit, the title label shows the program's own heading instead of a unit name.
        QCOMPARE(f1.Label3->text(), QStringLiteral("上机登记"));
        QVERIFY(log.boxes.isEmpty());
    }

    // A second row with the same bzid is added after the one from init. The assertions expect the
    // first row's name and its three classes, not the second row's single class "x".
    void twoRowsWithTheSameIdUseTheFirst() {
        m_db->addUnit({1001, QStringLiteral("第二个"), QStringLiteral("x"), QString()});
        storeInteger(kUnitIdValue, 1001);
        auto h = harness();
        QVERIFY(h->start());
        QCOMPARE(h->program().form1().Label3->text(), QStringLiteral("第一中学"));
        QCOMPARE(h->program().form1().ListBox1->count(), 3);
    }

    // Edit1 shows the stored value exactly, spaces and tab included. The state keeps the trimmed
    // "A-12", which is the value used for comparisons.
    void storedComputerNoIsShownAsStoredAndComparedTrimmed() {
        storeInteger(kUnitIdValue, 1001);
        storeString(kComputerNoValue, QStringLiteral("  A-12\t "));
        auto h = harness();
        QVERIFY(h->start());
        QCOMPARE(h->program().form1().Edit1->text(), QStringLiteral("  A-12\t "));
        QCOMPARE(h->program().state().RegisteredComputerNo, QStringLiteral("A-12"));
    }

    // A unit id stored as text stops the sequence: one error box, neither panel, and the lock
    // screen offers to try again, which runs the whole sequence anew.
    void failureOffersRetry() {
        // The id is stored as text instead of an integer, so reading it fails with a type error.
        // The error's text appears both in the box and on the retry panel.
        storeString(kUnitIdValue, QStringLiteral("1001"));
        DialogLog log;
        auto h = harness();
        QVERIFY(h->start());
        TForm1& f1 = h->program().form1();
        QCOMPARE(log.boxes.size(), 1);
        QCOMPARE(log.boxes[0].kind, DialogKind::Error);
        QCOMPARE(log.boxes[0].caption, QStringLiteral("上机登记卡"));
        QCOMPARE(log.boxes[0].text, QStringLiteral("Invalid data type for 'dwid'"));
        QVERIFY(f1.isVisible());
        QVERIFY(!f1.Panel1->isVisible());
        QVERIFY(!f1.Panel2->isVisible());
        QVERIFY(f1.RetryPanel->isVisible());
        QCOMPARE(f1.RetryLabel->text(), QStringLiteral("Invalid data type for 'dwid'"));

        // Retrying while the cause is still there fails the same way, once more.
        QTest::mouseClick(f1.RetryButton, Qt::LeftButton);
        // The first retry, with the text still stored, adds a second box.
        QCOMPARE(log.boxes.size(), 2);
        QVERIFY(f1.RetryPanel->isVisible());

        // Once the value is fixed, the retry succeeds without any new box, so the count stays at
        // 2.
        storeInteger(kUnitIdValue, 1001);
        QTest::mouseClick(f1.RetryButton, Qt::LeftButton);
        QCOMPARE(log.boxes.size(), 2);
        QVERIFY(!f1.RetryPanel->isVisible());
        QVERIFY(f1.Panel1->isVisible());
        QCOMPARE(h->program().state().UnitId, 1001);
        QCOMPARE(f1.Label3->text(), QStringLiteral("第一中学"));
    }

    // The backdrop is always the desktop without the lock screen: a retry, run while the lock
    // screen is up, keeps the picture taken before it appeared; the next showing takes a new one.
    void retryKeepsTheBackdropOfTheDesktop() {
        // The snapshot source is replaced only after start, so the capture made before the first
        // showing is not recorded. Neither retry adds a capture either: the hide and show at the
        // end produce the single entry that is expected.
        storeString(kUnitIdValue, QStringLiteral("1001"));
        DialogLog log;
        auto h = harness();
        QVERIFY(h->start());
        TForm1& f1 = h->program().form1();
        QList<bool> lockScreenShownAtCapture;
        f1.snapshotSource = [&] {
            lockScreenShownAtCapture.append(f1.isVisible());
            QImage picture(16, 16, QImage::Format_RGB32);
            picture.fill(Qt::darkGreen);
            return picture;
        };
        QTest::mouseClick(f1.RetryButton, Qt::LeftButton);
        storeInteger(kUnitIdValue, 1001);
        QTest::mouseClick(f1.RetryButton, Qt::LeftButton);
        QVERIFY(f1.Panel1->isVisible());
        QVERIFY(!lockScreenShownAtCapture.contains(true));

        f1.hide();
        f1.show();
        // Exactly one capture, taken on the new showing while the lock screen was still hidden.
        QCOMPARE(lockScreenShownAtCapture, QList<bool>{false});
        // The backdrop now shows the picture from that capture.
        QCOMPARE(f1.Image1->pixmap().toImage().pixelColor(0, 0), QColor(Qt::darkGreen));
    }

    // The retry is the whole sequence: without the server it ends the program like any start.
    void retryWithoutServerEndsTheProgram() {
        // The first start fails on the text id and leaves the lock screen up with its retry panel.
        storeString(kUnitIdValue, QStringLiteral("1001"));
        DialogLog log;
        auto h = harness();
        QVERIFY(h->start());
        TForm1& f1 = h->program().form1();
        QVERIFY(f1.RetryPanel->isVisible());
        // The SQLite file lives in the "db" subfolder. Moving that folder away makes the retry's
        // connection fail.
        const QString dbFolder = QDir(m_dir->path()).filePath(QStringLiteral("db"));
        QVERIFY(QDir().rename(dbFolder, dbFolder + QStringLiteral(".away")));
        QTest::mouseClick(f1.RetryButton, Qt::LeftButton);
        // The first box is the type error from start. The second is the connection failure, after
        // which the lock screen is closed instead of offering another retry.
        QCOMPARE(log.boxes.size(), 2);
        QCOMPARE(log.boxes[1].kind, DialogKind::ConnectionFailure);
        QVERIFY(f1.isClosed());
        QVERIFY(!f1.isVisible());
    }

    // A failure while registering anew leaves the registration panel usable beside the failure's
    // text; the next successful showing takes the text away.
    void failureNoticeGoesWithTheNextShowing() {
        // The first start succeeds. After the hide, the id is turned into text, so only the next
        // showing fails.
        storeInteger(kUnitIdValue, 1001);
        DialogLog log;
        auto h = harness();
        QVERIFY(h->start());
        TForm1& f1 = h->program().form1();
        f1.hide();
        storeString(kUnitIdValue, QStringLiteral("x"));
        f1.show();
        // The showing fails with one error box. Both the retry panel and the registration panel
        // stay visible.
        QCOMPARE(log.count(DialogKind::Error), 1);
        QVERIFY(f1.RetryPanel->isVisible());
        QVERIFY(f1.Panel1->isVisible());
        // Both can be reached with the mouse: the failure's text does not cover the panel.
        for (QWidget* control : std::initializer_list<QWidget*>{
                 f1.Edit1, f1.Edit2, f1.Edit6, f1.Edit4, f1.Edit5, f1.SpeedButton2, f1.RetryButton})
            QCOMPARE(f1.childAt(control->mapTo(&f1, control->rect().center())), control);
        // With the id fixed, the next showing removes the failure text and adds no box.
        f1.hide();
        storeInteger(kUnitIdValue, 1001);
        f1.show();
        QVERIFY(!f1.RetryPanel->isVisible());
        QVERIFY(f1.Panel1->isVisible());
        QCOMPARE(log.boxes.size(), 1);
    }

    // Renaming the table makes the select fail rather than the connection, so this is reported as
    // an ordinary error whose text names dw.
    void failingLookupIsReportedAndRetried() {
        storeInteger(kUnitIdValue, 1001);
        m_db->exec(QStringLiteral("alter table dw rename to dw_away"));
        DialogLog log;
        auto h = harness();
        QVERIFY(h->start());
        TForm1& f1 = h->program().form1();
        QCOMPARE(log.count(DialogKind::Error), 1);
        QVERIFY(log.boxes[0].text.contains(QStringLiteral("dw")));
        QVERIFY(f1.RetryPanel->isVisible());
        QVERIFY(!f1.Panel1->isVisible());

        // Once the table has its name back, a retry succeeds without a new box.
        m_db->exec(QStringLiteral("alter table dw_away rename to dw"));
        QTest::mouseClick(f1.RetryButton, Qt::LeftButton);
        QCOMPARE(log.boxes.size(), 1);
        QVERIFY(f1.Panel1->isVisible());
    }

    // The enrolment branch leaves the workflow values of an earlier run as they were.
    void enrolmentBranchKeepsEarlierState() {
        // A first start with a unit fills the workflow state. Deleting every dw row then sends the
        // next showing into the enrolment branch.
        storeInteger(kUnitIdValue, 1001);
        auto h = harness();
        QVERIFY(h->start());
        TForm1& f1 = h->program().form1();
        m_db->exec(QStringLiteral("delete from dw"));
        f1.hide();
        f1.show();
        QVERIFY(f1.Panel2->isVisible());
        QVERIFY(!f1.Panel1->isVisible());
        // The unit id, the first custom caption and the start page all keep their values from the
        // first run.
        QCOMPARE(h->program().state().UnitId, 1001);
        QCOMPARE(h->program().state().Custom1Caption, QStringLiteral("学号"));
        QCOMPARE(f1.StartPageUrl, QStringLiteral("http://unit.example/start"));
    }

    // No server at the start: the connection message over the desktop and the program ends
    // without the lock screen ever appearing.
    void unreachableServerEndsTheProgram_data() {
        // The database kind is carried as an int in the data table and turned back into
        // DatabaseKind below.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("connectionString");
        // Port 1 on the loopback address is expected to be closed, so the connection attempt fails
        // without reaching any server.
        QTest::newRow("SQL Server through FreeTDS, closed port")
            << int(DatabaseKind::SqlServer)
            << QStringLiteral("Provider=SQLOLEDB.1;Password=x;User ID=u;Initial Catalog=c;Data "
                              "Source=127.0.0.1;Network Address=127.0.0.1,1");
        QTest::newRow("psqlODBC, closed port")
            << int(DatabaseKind::Odbc)
            << QStringLiteral(
                   "DRIVER={PostgreSQL Unicode};Server=127.0.0.1;Port=1;Database=x;UID=u;PWD=x");
    }
    void unreachableServerEndsTheProgram() {
        QFETCH(int, kind);
        QFETCH(QString, connectionString);
        ConnectionSettings closed;
        // Only the connection string belonging to the chosen kind is set. The two-second timeout
        // bounds how long the attempt can take.
        closed.kind = DatabaseKind(kind);
        if (closed.kind == DatabaseKind::SqlServer)
            closed.oleDbConnectionString = connectionString;
        else
            closed.odbcConnectionString = connectionString;
        closed.connectTimeoutSeconds = 2;
        storeInteger(kUnitIdValue, 1001);
        DialogLog log;
        bool lockScreenSeen = false;
        // This harness is built from the closed settings, not from m_db's connection, so the
        // SQLite database plays no part here.
        ProgramHarness h(closed, m_dir->path());
        // The spy is attached before start so that it catches the closed signal emitted during
        // start-up.
        QSignalSpy closedSpy(&h.program().form1(), &TForm1::closed);
        // This runs when a box opens and records whether the lock screen was showing at that
        // moment.
        log.onOpen = [&](const DialogRecord&) { lockScreenSeen = h.program().form1().isVisible(); };
        // start() reports false when the server cannot be reached.
        QVERIFY(!h.start());
        QCOMPARE(log.boxes.size(), 1);
        QCOMPARE(log.boxes[0].kind, DialogKind::ConnectionFailure);
        // The lock screen covered the desktop while the server was tried; it goes with the box.
        QVERIFY(lockScreenSeen);
        QVERIFY(!h.program().form1().isVisible());
        QCOMPARE(closedSpy.count(), 1);
        QVERIFY(!h.program().database().isOpen());
    }
};

// QTEST_MAIN creates the application object and runs each private slot between init and cleanup.
QTEST_MAIN(TestStartUp)
#include "tst_app_startup.moc"
