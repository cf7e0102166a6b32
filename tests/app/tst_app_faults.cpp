// What a user sees when the server or the network fails at each step of a registration: the
// program against the real PostgreSQL test server (psqlODBC) through a relay that refuses, cuts,
// stalls or slows the link. Every click ends within the time-outs, and after the user's retry
// each registration is exactly one row.
#include "AppTestSupport.h"
#include "LinkProxy.h"
#include "TestEnvironment.h"

#include "screens/FlatButton.h"
#include "screens/TForm1.h"
#include "screens/TForm2.h"
#include "services/database/DatabaseThread.h"
#include "services/database/RecordDatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

namespace {

using Fault = LinkProxy::Fault;

// What the user sees once a click (or the start) has come back.
enum class Outcome {
    Registered,         // the status bar, no box
    ConnectionBoxStays, // the connection message; the lock screen stays with everything typed
    ConnectionBoxEnds,  // the connection message; the program ends
};

constexpr int kTimeoutSeconds = 2;
// A generous bound for one action: connect and statements each within their time-out, plus the
// grace the client gives the driver, plus room for a loaded test machine.
constexpr qint64 kActionLimitMs = 3 * (kTimeoutSeconds + 1) * 1000 + 3000;

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    PaintCounter(QWidget* widget, int* paints) : m_paints(paints) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++*m_paints;
        return false;
    }

private:
    int* m_paints;
};

} // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Outcome)

class TestFaults : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<LinkProxy> m_proxy;

    ConnectionSettings throughProxy() const {
        return throughRelay(m_db->connection(), m_proxy->port(), kTimeoutSeconds);
    }

    // The tables of an earlier labcard, with the unit, in place of the current ones.
    void useEarlierTables() {
        m_db.reset();
        m_db = std::make_unique<TestDatabase>(TestDatabase::Postgres, m_dir->path(),
                                              QStringLiteral("faults_earlier"),
                                              TestDatabase::BeforeRegistrationId);
        m_db->addUnit(StandardUnit::row());
    }

    static bool keepsEverythingTyped(TForm1& f1) {
        return f1.isVisible() && !f1.isClosed() && f1.Panel1->isVisible() &&
               f1.Edit1->text() == QStringLiteral("A7") &&
               f1.Edit2->text() == QStringLiteral("张三") &&
               f1.Edit6->text() == QStringLiteral("一班") &&
               f1.Edit4->text() == QStringLiteral("x1") && f1.Edit5->text() == QStringLiteral("x2");
    }

private slots:
    void init() {
        LABCARD_REQUIRE_SERVICE(TestDatabase::postgresAvailable() &&
                                    TestDatabase::postgresPort() != 0,
                                "PostgreSQL test server");
        m_dir = std::make_unique<QTemporaryDir>();
        m_db = StandardUnit::enrolledDatabase(TestDatabase::Postgres, m_dir->path(),
                                              QStringLiteral("faults"));
        m_proxy = std::make_unique<LinkProxy>(TestDatabase::postgresPort());
    }
    void cleanup() {
        // Closing the relay ends the stalled links, so the calls given up come back and end.
        m_proxy.reset();
        QVERIFY(DatabaseThread::waitForStuckThreads(std::chrono::seconds(30)));
        m_db.reset();
        m_dir.reset();
    }

    void submissionFaults_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QByteArray>("marker");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<int>("rowsAfterClick");
        QTest::addColumn<bool>("earlierTable");
        QTest::addColumn<int>("rowsAtEnd");
        const QByteArray insert("insert into jl");
        const QByteArray committed("INSERT 0 1");
        // A table made by an earlier labcard (no djid) takes every registration too; only a retry
        // after a lost answer may write it twice there, which the current table prevents.
        for (const bool earlier : {false, true}) {
            const QString table = earlier ? QStringLiteral("earlier table: ") : QString();
            auto row = [&](const char* name) {
                return &QTest::newRow(qPrintable(table + QLatin1String(name)));
            };
            *row("refused") << Fault::None << QByteArray() << true << 0
                            << Outcome::ConnectionBoxStays << 0 << earlier << 1;
            *row("cut before the insert") << Fault::CutBefore << insert << false << 0
                                          << Outcome::ConnectionBoxStays << 0 << earlier << 1;
            *row("cut after the commit")
                << Fault::CutAfter << committed << false << 0 << Outcome::ConnectionBoxStays << 1
                << earlier << (earlier ? 2 : 1);
            // (A stall takes the same way as a cut once the time-out has passed; on the earlier
            // table the cuts show it.)
            if (!earlier) {
                *row("stall before the insert") << Fault::StallBefore << insert << false << 0
                                                << Outcome::ConnectionBoxStays << 0 << earlier << 1;
                *row("stall after the commit")
                    << Fault::StallAfter << committed << false << 0 << Outcome::ConnectionBoxStays
                    << 1 << earlier << (earlier ? 2 : 1);
            }
            // 100 ms each way: a registration's connect and insert take about 1.2 s of waiting.
            *row("slow link") << Fault::None << QByteArray() << false << 100 << Outcome::Registered
                              << 1 << earlier << 1;
        }
    }
    void submissionFaults() {
        QFETCH(Fault, fault);
        QFETCH(QByteArray, marker);
        QFETCH(bool, refuse);
        QFETCH(int, delayMs);
        QFETCH(Outcome, outcome);
        QFETCH(int, rowsAfterClick);
        QFETCH(bool, earlierTable);
        QFETCH(int, rowsAtEnd);
        if (earlierTable)
            useEarlierTables();
        ProgramHarness h(throughProxy(), m_dir->path());
        QVERIFY(h.start());
        TForm1& f1 = h.program().form1();
        type(f1);

        m_proxy->arm(fault, marker);
        m_proxy->setRefusing(refuse);
        m_proxy->setDelay(std::chrono::milliseconds(delayMs));
        DialogLog log;
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(f1.SpeedButton2, Qt::LeftButton);
        const qint64 tookMs = clock.elapsed();
        QVERIFY2(tookMs < kActionLimitMs, qPrintable(QString::number(tookMs)));
        QCOMPARE(m_proxy->struck(), fault != Fault::None);
        QCOMPARE(m_db->rows().size(), rowsAfterClick);

        if (outcome == Outcome::Registered) {
            QVERIFY(log.boxes.isEmpty());
            QVERIFY(h.program().form2().isVisible());
            return;
        }
        QCOMPARE(log.boxes.size(), 1);
        QCOMPARE(log.boxes[0].kind, DialogKind::ConnectionFailure);
        QVERIFY(keepsEverythingTyped(f1));
        QVERIFY(!h.program().form2().isVisible());
        QVERIFY(!h.program().database().isOpen());

        // The network is back: the user clicks again and is registered, once.
        m_proxy->setRefusing(false);
        m_proxy->releaseStalls();
        QTest::mouseClick(f1.SpeedButton2, Qt::LeftButton);
        QCOMPARE(log.boxes.size(), 1);
        QVERIFY(h.program().form2().isVisible());
        const QList<JlRow> rows = m_db->rows();
        QCOMPARE(rows.size(), rowsAtEnd);
        QCOMPARE(rows[0].name.toString(), QStringLiteral("张三"));
        QCOMPARE(rows[0].zdy2.toString(), QStringLiteral("x2"));
    }

    // After a lost answer the same values go under the same id, but what the user changed is a
    // registration of its own: the row the server did write stays, and the changed one is added.
    void changedEntryAfterALostAnswerIsANewRegistration() {
        ProgramHarness h(throughProxy(), m_dir->path());
        QVERIFY(h.start());
        TForm1& f1 = h.program().form1();
        type(f1);
        m_proxy->arm(Fault::CutAfter, QByteArray("INSERT 0 1"));
        DialogLog log;
        QTest::mouseClick(f1.SpeedButton2, Qt::LeftButton);
        QCOMPARE(log.boxes.size(), 1);
        f1.Edit2->setText(QStringLiteral("李四"));
        QTest::mouseClick(f1.SpeedButton2, Qt::LeftButton);
        QCOMPARE(log.boxes.size(), 1);
        QVERIFY(h.program().form2().isVisible());
        const QList<JlRow> rows = m_db->rows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].name.toString(), QStringLiteral("张三"));
        QCOMPARE(rows[1].name.toString(), QStringLiteral("李四"));
    }

    // A server that is slow to answer at start-up: the lock screen covers the work area at once,
    // with the busy line and no panel, and the registration panel appears when the server has
    // answered.
    void lockScreenCoversTheDesktopWhileTheServerIsAsked() {
        m_proxy->setDelay(std::chrono::milliseconds(100));
        ProgramHarness h(throughProxy(), m_dir->path());
        TForm1& f1 = h.program().form1();
        struct Seen {
            bool covered = false;
            bool busyLine = false;
            bool panelShown = true;
        } seen;
        QTimer::singleShot(200, &f1, [&] {
            seen.covered = f1.isVisible();
            seen.busyLine = f1.BusyLabel->isVisible();
            seen.panelShown = f1.Panel1->isVisible() || f1.Panel2->isVisible();
        });
        DialogLog log;
        QVERIFY(h.start());
        QVERIFY(seen.covered);
        QVERIFY(seen.busyLine);
        QVERIFY(!seen.panelShown);
        QVERIFY(f1.Panel1->isVisible());
        QVERIFY(!f1.BusyLabel->isVisible());
        QVERIFY(log.boxes.isEmpty());
    }

    // The lock screen waits for its user without a server connection; a room full of computers
    // would otherwise hold one each.
    void noConnectionHeldWhileTheUserTypes() {
        ProgramHarness h(throughProxy(), m_dir->path());
        QVERIFY(h.start());
        QVERIFY(h.program().form1().Panel1->isVisible());
        QCOMPARE(m_proxy->counts().connections, 1);
        QTRY_COMPARE(m_proxy->openLinks(), 0);
    }

    // While a submission waits for a stalled server the lock screen keeps painting, shows that it
    // is working, and a second click on the submit button does nothing.
    void waitingKeepsTheLockScreenAlive() {
        ProgramHarness h(throughProxy(), m_dir->path());
        QVERIFY(h.start());
        TForm1& f1 = h.program().form1();
        type(f1);
        m_proxy->resetCounts();
        m_proxy->arm(Fault::StallBefore, QByteArray("insert into jl"));

        struct Seen {
            bool busyLine = false;
            bool busyCursor = false;
            int paints = 0;
        } seen;
        PaintCounter counter(f1.BusyLabel, &seen.paints);
        QTimer::singleShot(1000, &f1, [&] {
            seen.busyLine = f1.BusyLabel->isVisible() &&
                            f1.BusyLabel->text() == QStringLiteral("正在连接服务器…");
            seen.busyCursor = QApplication::overrideCursor() &&
                              QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            // The double click's second half, while the first submission still waits.
            QTest::mouseClick(f1.SpeedButton2, Qt::LeftButton);
            f1.update();
        });
        DialogLog log;
        QTest::mouseClick(f1.SpeedButton2, Qt::LeftButton);
        QVERIFY(seen.busyLine);
        QVERIFY(seen.busyCursor);
        QVERIFY(seen.paints > 0);
        QCOMPARE(log.boxes.size(), 1); // the stall's connection message, once
        QCOMPARE(m_proxy->counts().connections, 1);
        QVERIFY(!f1.BusyLabel->isVisible());
        QVERIFY(!QApplication::overrideCursor());

        m_proxy->releaseStalls();
        QTest::mouseClick(f1.SpeedButton2, Qt::LeftButton);
        QCOMPARE(log.boxes.size(), 1);
        QCOMPARE(m_db->rows().size(), 1);
    }

    // The enrolment's existence check stalls: the connection message within the time-outs, and
    // the program ends as when the server cannot be reached, with nothing stored.
    void stallInTheEnrolmentCheck() {
        useMachineStore(m_dir->filePath(QStringLiteral("empty-machine.reg")));
        ProgramHarness h(throughProxy(), m_dir->path());
        QVERIFY(h.start());
        TForm1& f1 = h.program().form1();
        QVERIFY(f1.Panel2->isVisible());
        f1.Edit3->setText(QStringLiteral("1001"));
        m_proxy->arm(Fault::StallBefore, QByteArray("select 1 from dw"));
        DialogLog log;
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(f1.SpeedButton1, Qt::LeftButton);
        QVERIFY2(clock.elapsed() < kActionLimitMs, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(m_proxy->struck());
        QCOMPARE(log.boxes.size(), 1);
        QCOMPARE(log.boxes[0].kind, DialogKind::ConnectionFailure);
        QVERIFY(f1.isClosed());
        QVERIFY(!storeHasValue(kUnitIdValue));
    }

    // The start-up lookup stalls: the connection message within the time-outs, and the program
    // ends as when the server cannot be reached; started again, it registers.
    void stallInTheStartUpLookup() {
        m_proxy->arm(Fault::StallBefore, QByteArray("from dw"));
        {
            DialogLog log;
            ProgramHarness h(throughProxy(), m_dir->path());
            QElapsedTimer clock;
            clock.start();
            QVERIFY(!h.start());
            QVERIFY2(clock.elapsed() < kActionLimitMs,
                     qPrintable(QString::number(clock.elapsed())));
            QVERIFY(m_proxy->struck());
            QCOMPARE(log.boxes.size(), 1);
            QCOMPARE(log.boxes[0].kind, DialogKind::ConnectionFailure);
            QVERIFY(h.program().form1().isClosed());
        }
        m_proxy->releaseStalls();
        DialogLog log;
        ProgramHarness h(throughProxy(), m_dir->path());
        QVERIFY(h.start());
        type(h.program().form1());
        QTest::mouseClick(h.program().form1().SpeedButton2, Qt::LeftButton);
        QVERIFY(log.boxes.isEmpty());
        QCOMPARE(m_db->rows().size(), 1);
    }

    // Another session holds a table: the server answers each statement with its time-out. That
    // is no lost server: the user sees the server's text in the error box, the lock screen (or
    // the enrolment panel) stays, and once the lock is gone the same screen goes on.
    void serverTimeOutKeepsTheLockScreen_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("table");
        QTest::newRow("start-up lookup") << QStringLiteral("start-up") << QStringLiteral("dw");
        QTest::newRow("enrolment check") << QStringLiteral("enrolment") << QStringLiteral("dw");
        QTest::newRow("submission") << QStringLiteral("submission") << QStringLiteral("jl");
    }
    void serverTimeOutKeepsTheLockScreen() {
        QFETCH(QString, step);
        QFETCH(QString, table);
        if (step == QLatin1String("enrolment"))
            useMachineStore(m_dir->filePath(QStringLiteral("empty-machine.reg")));
        auto blocker = std::make_unique<Inspector>(m_db->connection());
        auto lockTable = [&] {
            QVERIFY(blocker->database().transaction());
            QVERIFY2(
                blocker->run(QStringLiteral("lock table %1 in access exclusive mode").arg(table)),
                qPrintable(blocker->lastError()));
        };
        DialogLog log;
        ProgramHarness h(throughProxy(), m_dir->path());
        TForm1& f1 = h.program().form1();
        QElapsedTimer clock;
        if (step == QLatin1String("start-up")) {
            lockTable();
            clock.start();
            h.start();
        } else {
            QVERIFY(h.start());
            lockTable();
            clock.start();
            if (step == QLatin1String("enrolment")) {
                f1.Edit3->setText(QStringLiteral("1001"));
                QTest::mouseClick(f1.SpeedButton1, Qt::LeftButton);
            } else {
                type(f1);
                QTest::mouseClick(f1.SpeedButton2, Qt::LeftButton);
            }
        }
        QVERIFY2(clock.elapsed() < kActionLimitMs, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(log.boxes.size(), 1);
        QCOMPARE(log.boxes[0].kind, DialogKind::Error);
        QVERIFY2(log.boxes[0].text.contains(QLatin1String("statement timeout")),
                 qPrintable(log.boxes[0].text));
        QVERIFY(!f1.isClosed());
        QVERIFY(f1.isVisible());
        // (The enrolment keeps its connection until the next try, as after any failed query.)
        if (step != QLatin1String("enrolment"))
            QVERIFY(!h.program().database().isOpen());
        if (step == QLatin1String("start-up"))
            QVERIFY(f1.RetryPanel->isVisible());
        else if (step == QLatin1String("enrolment"))
            QVERIFY(f1.Panel2->isVisible());
        else
            QVERIFY(keepsEverythingTyped(f1));

        QVERIFY(blocker->database().rollback());
        blocker.reset();
        if (step == QLatin1String("start-up")) {
            QTest::mouseClick(f1.RetryButton, Qt::LeftButton);
            QVERIFY(f1.Panel1->isVisible());
        } else if (step == QLatin1String("enrolment")) {
            f1.Edit3->setText(QStringLiteral("1001"));
            QTest::mouseClick(f1.SpeedButton1, Qt::LeftButton);
            QCOMPARE(storedInteger(kUnitIdValue), std::optional<qint32>(1001));
        } else {
            QTest::mouseClick(f1.SpeedButton2, Qt::LeftButton);
            QVERIFY(h.program().form2().isVisible());
            QCOMPARE(m_db->rows().size(), 1);
        }
        QCOMPARE(log.boxes.size(), step == QLatin1String("enrolment") ? 2 : 1); // "stored" notice
    }
};

QTEST_MAIN(TestFaults)
#include "tst_app_faults.moc"
