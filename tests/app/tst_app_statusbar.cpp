// The status bar's handlers through the real windows: the start page, the link and registering
// anew, over a real SQLite file and the real machine store file.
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
#include <QListWidget>
#include <QtTest>

namespace {

QString zdy(const QString& linkUrl, const QString& startPage) {
    return QStringLiteral("z!学号z@电话z#主页z$%1z%%2z&").arg(linkUrl, startPage);
}

// Fills the five registration fields with a fixed computer number, the given name, class 一班 and
// two custom values, then submits. In these tests each call adds one row and brings up form2.
void registerOnce(TForm1& f1, const QString& name) {
    type(f1, {QStringLiteral("A1"), name, QStringLiteral("一班"), QStringLiteral("c1"),
              QStringLiteral("c2")});
    submit(f1);
}

} // namespace

// The tests reach the status bar by registering through form1 and then use form2's controls. The
// browser is either the harness's recording browser or a real command given to makeProgram.
class TestStatusBar : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestDatabase> m_db;

    // Enrols the standard unit with the profile under test. Each test calls it before starting a
    // program.
    void prepare(const QString& unitZdy) { StandardUnit::enrol(*m_db, unitZdy); }

    // Returns a harness whose program has already been started, which leaves form1 on its
    // registration panel.
    std::unique_ptr<ProgramHarness> started() {
        return startedProgram(m_db->connection(), m_dir->path());
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        // Unlike the start-up tests, the store file sits directly in the temporary folder.
        useMachineStore(m_dir->filePath(QStringLiteral("machine.reg")));
        m_db = std::make_unique<TestDatabase>(TestDatabase::Sqlite, m_dir->path(), QString());
    }
    void cleanup() {
        m_db.reset();
        m_dir.reset();
    }

    // Each showing of the bar opens the start page once; registering twice opens it twice.
    void startPageOncePerShowing() {
        // The start page carries a query string with "&" to show that the address reaches the
        // browser unchanged.
        prepare(zdy(QStringLiteral("http://l/"), QStringLiteral("http://start.example/?u=1&v=2")));
        auto h = started();
        Program& p = h->program();
        // Start-up on its own opens nothing. The start page is opened only when form2 is shown.
        QVERIFY(h->browser().opened.isEmpty());
        registerOnce(p.form1(), QStringLiteral("张三"));
        QVERIFY(p.form2().isVisible());
        QCOMPARE(h->browser().opened, QStringList{QStringLiteral("http://start.example/?u=1&v=2")});

        // SpeedButton1 goes back to form1. Registering again shows the bar a second time, so the
        // start page is opened again, and Label2 now holds the latest name.
        QTest::mouseClick(p.form2().SpeedButton1, Qt::LeftButton);
        registerOnce(p.form1(), QStringLiteral("李四"));
        QCOMPARE(h->browser().opened.size(), 2);
        QCOMPARE(p.form2().Label2->text(), QStringLiteral("李四"));
        QCOMPARE(m_db->rows().size(), 2);
    }

    void emptyStartPageOpensNothing() {
        // An empty fifth field means no open request is made at all.
        prepare(zdy(QStringLiteral("http://l/"), QString()));
        auto h = started();
        registerOnce(h->program().form1(), QStringLiteral("张三"));
        QVERIFY(h->program().form2().isVisible());
        QVERIFY(h->browser().opened.isEmpty());
    }

    void linkOpensOneWindowPerClick_data() {
        QTest::addColumn<QString>("link");
        // One address contains a space and the other is empty. Each click passes the address as it
        // stands, the empty one included, and repeated clicks are not merged.
        QTest::newRow("address") << QStringLiteral("http://link.example/a b");
        QTest::newRow("empty address") << QString();
    }
    void linkOpensOneWindowPerClick() {
        QFETCH(QString, link);
        prepare(zdy(link, QString()));
        auto h = started();
        Program& p = h->program();
        registerOnce(p.form1(), QStringLiteral("张三"));
        // The log is created after the registration, so it counts only boxes caused by the two
        // clicks.
        DialogLog log;
        QTest::mouseClick(p.form2().Label5, Qt::LeftButton);
        QTest::mouseClick(p.form2().Label5, Qt::LeftButton);
        QCOMPARE(h->browser().opened, (QStringList{link, link}));
        QVERIFY(p.form2().isVisible());
        QVERIFY(log.boxes.isEmpty());
    }

    // The browser cannot be started: the error box, and the bar is shown all the same.
    void missingBrowser() {
        prepare(zdy(QStringLiteral("http://l/"), QStringLiteral("http://start/")));
        // Only the host part is supplied. The browser command names a file that does not exist, so
        // every attempt to open an address fails.
        ProgramParts parts;
        parts.host = std::make_unique<FixedHost>();
        auto program =
            makeProgram(m_db->connection(), m_dir->path(), std::move(parts),
                        m_dir->filePath(QStringLiteral("no-such-browser")) + QStringLiteral(" %u"));
        QVERIFY(program->start());
        DialogLog log;
        registerOnce(program->form1(), QStringLiteral("张三"));
        // Showing the bar tries the start page, which fails with one error box. The row is still
        // stored and form2 is still shown.
        QCOMPARE(log.boxes.size(), 1);
        QCOMPARE(log.boxes[0].kind, DialogKind::Error);
        QVERIFY(program->form2().isVisible());
        QVERIFY(!program->form1().isVisible());
        QCOMPARE(m_db->rows().size(), 1);

        // The link fails the same way with a second box, and form2 stays up.
        QTest::mouseClick(program->form2().Label5, Qt::LeftButton);
        QCOMPARE(log.boxes.size(), 2);
        QVERIFY(program->form2().isVisible());
    }

    // A real browser command: each request starts it once with the address.
    void realBrowserCommand() {
        prepare(
            zdy(QStringLiteral("http://link.example/"), QStringLiteral("http://start.example/")));
        // The script appends its first argument to opened.txt. Together with the "%u" in the
        // command, this records which address each launch received.
        const QString script = m_dir->filePath(QStringLiteral("record.sh"));
        const QString record = m_dir->filePath(QStringLiteral("opened.txt"));
        {
            QFile file(script);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(
                QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n").arg(record).toUtf8());
        }
        // Owner execute permission is needed for the program to run the script as the browser
        // command.
        QVERIFY(QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner));
        ProgramParts parts;
        parts.host = std::make_unique<FixedHost>();
        auto program = makeProgram(m_db->connection(), m_dir->path(), std::move(parts),
                                   script + QStringLiteral(" %u"));
        QVERIFY(program->start());
        DialogLog log;
        registerOnce(program->form1(), QStringLiteral("张三"));
        QTest::mouseClick(program->form2().Label5, Qt::LeftButton);
        QVERIFY(log.boxes.isEmpty());
        auto lines = [&] {
            QFile file(record);
            return file.open(QIODevice::ReadOnly)
                       ? QString::fromUtf8(file.readAll())
                             .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                       : QStringList();
        };
        // The script runs as a separate process, so the file is polled until both launches have
        // written their lines. Their order is not fixed, which is why they are compared as a set.
        QTRY_COMPARE(lines().size(), 2);
        const QStringList opened = lines();
        QCOMPARE(QSet<QString>(opened.begin(), opened.end()),
                 (QSet<QString>{QStringLiteral("http://start.example/"),
                                QStringLiteral("http://link.example/")}));
    }

    // Registering anew hides the bar, runs the whole start-up sequence (a new lookup), then
    // empties exactly the name and the two custom fields.
    void registerAnew() {
        prepare(zdy(QStringLiteral("http://l/"), QString()));
        // The computer number is stored before start, so Edit1 already holds it and it must
        // survive registering anew.
        storeString(kComputerNoValue, QStringLiteral("A1"));
        auto h = started();
        Program& p = h->program();
        TForm1& f1 = p.form1();
        registerOnce(f1, QStringLiteral("张三"));
        QVERIFY(p.form2().isVisible());

        // The class list shrinks to one class, and the profile keeps only a first caption. An
        // empty second caption hides Edit5.
        m_db->exec(QStringLiteral(
            "update dw set name = '改名中学', bjlist = '三班', zdy = 'z!卡号z@z#z$z%z&'"));
        QTest::mouseClick(p.form2().SpeedButton1, Qt::LeftButton);

        QVERIFY(!p.form2().isVisible());
        QVERIFY(f1.isVisible());
        QVERIFY(f1.Panel1->isVisible());
        QCOMPARE(f1.Label3->text(), QStringLiteral("改名中学"));
        QCOMPARE(f1.ListBox1->count(), 1);
        QCOMPARE(f1.Label6->text(), QStringLiteral("卡号|"));
        QVERIFY(!f1.Edit5->isVisible());
        // A fresh lookup runs with the same statement, and the connection is closed again
        // afterwards.
        QCOMPARE(p.database().lastStatementText(),
                 QStringLiteral("select bzid,name,bjlist,zdy from dw where bzid=1001"));
        QVERIFY(!p.database().isOpen());
        // The computer number and the class stay filled. The name and both custom fields are
        // emptied.
        QCOMPARE(f1.Edit1->text(), QStringLiteral("A1"));
        QCOMPARE(f1.Edit6->text(), QStringLiteral("一班"));
        QCOMPARE(f1.Edit2->text(), QString());
        QCOMPARE(f1.Edit4->text(), QString());
        QCOMPARE(f1.Edit5->text(), QString());
    }

    // Without the unit's row any more, registering anew offers the enrolment panel.
    void registerAnewAfterTheUnitWasRemoved() {
        // An empty profile is enough here, because only the panel chosen after the unit row is
        // removed is checked.
        prepare(zdy(QString(), QString()));
        auto h = started();
        Program& p = h->program();
        registerOnce(p.form1(), QStringLiteral("张三"));
        m_db->exec(QStringLiteral("delete from dw"));
        QTest::mouseClick(p.form2().SpeedButton1, Qt::LeftButton);
        QVERIFY(p.form1().Panel2->isVisible());
        QVERIFY(!p.form1().Panel1->isVisible());
    }

    // No server when registering anew: the connection message and the program ends.
    void registerAnewWithoutServer() {
        prepare(zdy(QString(), QString()));
        auto h = started();
        Program& p = h->program();
        registerOnce(p.form1(), QStringLiteral("张三"));
        // Moving the "db" folder makes the connection for the new lookup fail. The program then
        // ends with both windows hidden.
        const QString dbFolder = QDir(m_dir->path()).filePath(QStringLiteral("db"));
        QVERIFY(QDir().rename(dbFolder, dbFolder + QStringLiteral(".away")));
        DialogLog log;
        QTest::mouseClick(p.form2().SpeedButton1, Qt::LeftButton);
        QCOMPARE(log.boxes.size(), 1);
        QCOMPARE(log.boxes[0].kind, DialogKind::ConnectionFailure);
        QVERIFY(p.form1().isClosed());
        QVERIFY(!p.form1().isVisible());
        QVERIFY(!p.form2().isVisible());
    }
};

// QTEST_MAIN creates the application object and runs each private slot between init and cleanup.
QTEST_MAIN(TestStatusBar)
#include "tst_app_statusbar.moc"
