// A room that starts at once meets a server that refuses or does not answer for a while: the
// start-up waits behind the lock screen, saying so, tries again after waits that grow, and shows
// the registration panel once the server answers, with no box; it ends as before only after its
// bound, or at once for a failure that waiting will not mend (a wrong password). Against the real
// PostgreSQL test server through the relay, which refuses as a full or starting server does.
#include "AppTestSupport.h"
#include "LinkProxy.h"
#include "TestEnvironment.h"

#include "screens/FlatButton.h"
#include "screens/TForm1.h"
#include "services/database/DatabaseThread.h"
#include "services/database/RecordDatabase.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

namespace {

using std::chrono::milliseconds;

RetryBackoff::Limits patience(milliseconds first, milliseconds bound) {
    return {first, first * 4, bound};
}

} // namespace

class TestStartUpWait : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<LinkProxy> m_proxy;

    ConnectionSettings throughProxy() const {
        return throughRelay(m_db->connection(), m_proxy->port(), 2);
    }

private slots:
    void init() {
        LABCARD_REQUIRE_SERVICE(TestDatabase::postgresAvailable() &&
                                    TestDatabase::postgresPort() != 0,
                                "PostgreSQL test server");
        m_dir = std::make_unique<QTemporaryDir>();
        m_db = StandardUnit::enrolledDatabase(TestDatabase::Postgres, m_dir->path(),
                                              QStringLiteral("startwait"), QString());
        m_proxy = std::make_unique<LinkProxy>(TestDatabase::postgresPort());
    }
    void cleanup() {
        m_proxy.reset();
        QVERIFY(DatabaseThread::waitForStuckThreads(std::chrono::seconds(30)));
        m_db.reset();
        m_dir.reset();
    }

    // Refused a few times, then accepted: the lock screen is up from the start and says that
    // the server is not ready; then the panel, no box, and the first click registers.
    void refusalsAreWaitedOut_data() {
        QTest::addColumn<int>("refusals");
        QTest::newRow("refused once") << 1;
        QTest::newRow("refused four times") << 4;
    }
    void refusalsAreWaitedOut() {
        QFETCH(int, refusals);
        m_proxy->refuseNext(refusals);
        DialogLog log;
        ProgramHarness h(throughProxy(), m_dir->path(),
                         patience(milliseconds(100), milliseconds(20000)));
        TForm1& f1 = h.program().form1();
        bool toldWhileWaiting = false;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            toldWhileWaiting = toldWhileWaiting ||
                               (f1.isVisible() && f1.RetryPanel->isVisible() &&
                                f1.RetryLabel->text().contains(QStringLiteral("秒后自动重试")) &&
                                !f1.Panel1->isVisible());
        });
        look.start(5);
        QVERIFY(h.start());
        look.stop();
        QVERIFY(toldWhileWaiting);
        QCOMPARE(m_proxy->refused(), refusals);
        QVERIFY(log.boxes.isEmpty());
        QVERIFY(f1.Panel1->isVisible());
        QVERIFY(!f1.RetryPanel->isVisible());
        QCOMPARE(f1.Label3->text(), QStringLiteral("第一中学"));

        f1.Edit1->setText(QStringLiteral("A7"));
        f1.Edit2->setText(QStringLiteral("张三"));
        f1.Edit6->setText(QStringLiteral("一班"));
        QTest::mouseClick(f1.SpeedButton2, Qt::LeftButton);
        QVERIFY(log.boxes.isEmpty());
        QCOMPARE(m_db->rows().size(), 1);
    }

    // The server stays away past the start-up's bound: the connection box and the end, as a
    // start-up that cannot reach the server always had; it tried more than once meanwhile.
    void serverAwayPastTheBoundEnds() {
        m_proxy->setRefusing(true);
        DialogLog log;
        ProgramHarness h(throughProxy(), m_dir->path(),
                         patience(milliseconds(50), milliseconds(600)));
        QVERIFY(!h.start());
        QVERIFY(m_proxy->refused() >= 3);
        QCOMPARE(log.count(DialogKind::ConnectionFailure), 1);
        QVERIFY(h.program().form1().isClosed());
    }

    // A wrong password does not pass by waiting: the box and the end at once, one try only.
    void lastingFailureEndsAtOnce() {
        ConnectionSettings wrong = throughProxy();
        wrong.odbcConnectionString.replace(QRegularExpression(QStringLiteral("PWD=[^;]*")),
                                           QStringLiteral("PWD=wrong"));
        DialogLog log;
        ProgramHarness h(wrong, m_dir->path(), patience(milliseconds(5000), milliseconds(60000)));
        QVERIFY(!h.start());
        QCOMPARE(m_proxy->counts().connections, 1);
        QCOMPARE(log.count(DialogKind::ConnectionFailure), 1);
        QVERIFY(h.program().form1().isClosed());
    }

    // The retry button tries at once instead of at the end of a long wait.
    void retryButtonTriesAtOnce() {
        m_proxy->refuseNext(1);
        ProgramHarness h(throughProxy(), m_dir->path(),
                         patience(milliseconds(60000), milliseconds(600000)));
        TForm1& f1 = h.program().form1();
        QTimer::singleShot(300, [&] {
            QVERIFY(f1.RetryPanel->isVisible());
            QTest::mouseClick(f1.RetryButton, Qt::LeftButton);
        });
        DialogLog log;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(h.start());
        // Without the button the first wait alone is 30 s at least (half the first step).
        QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(log.boxes.isEmpty());
        QVERIFY(f1.Panel1->isVisible());
    }
};

QTEST_MAIN(TestStartUpWait)
#include "tst_app_startup_wait.moc"
