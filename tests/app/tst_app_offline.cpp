// Standalone mode (OfflineQueue=on) against the real PostgreSQL test server through a relay that
// refuses, cuts or stalls the link: a start-up without the server shows the registration panel
// from the profile the delivery part kept, a registration that cannot reach the server is handed
// over (through the real drop helper) while the user goes on, labcard asks for a delivery when
// it reaches the server, and the delivery part's rounds make every handed-over registration
// exactly one row with the time the user registered.
#include "AppTestSupport.h"
#include "LinkProxy.h"
#include "TestEnvironment.h"
#include "support/Screenshot.h"

#include "app/QueueRetryTimer.h"
#include "drop/DropText.h"
#include "screens/FlatButton.h"
#include "screens/TForm1.h"
#include "screens/TForm2.h"
#include "services/database/DatabaseThread.h"
#include "services/database/RecordDatabase.h"
#include "services/offline/OfflineDropBox.h"
#include "services/offline/OfflineLayout.h"
#include "services/offline/OfflineStore.h"
#include "services/offline/OfflineSystemRound.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <QtTest>

namespace {

using Fault = LinkProxy::Fault;

constexpr int kTimeoutSeconds = 2;
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const char* const kChildMode = "LABCARD_OFFLINE_TEST_CHILD";
const char* const kChildOdbc = "LABCARD_OFFLINE_TEST_ODBC";

// A program as a lab computer runs it with OfflineQueue=on.
struct OfflineProgram {
    OfflineProgram(const ConnectionSettings& connection, const QString& idFolder,
                   bool offlineQueue = true) {
        InstallationSettings settings;
        settings.connection = connection;
        settings.registrationPageUrl = ProgramHarness::kRegistrationPage;
        settings.offlineQueue = offlineQueue;
        ProgramParts parts;
        auto hostPart = std::make_unique<FixedHost>();
        host = hostPart.get();
        parts.host = std::move(hostPart);
        parts.browser = std::make_unique<RecordingBrowser>();
        parts.idFileFolder = idFolder;
        parts.startUpPatience = noStartUpWait();
        program = std::make_unique<Program>(settings, std::move(parts));
    }
    TForm1& form1() { return program->form1(); }
    TForm2& form2() { return program->form2(); }
    FixedHost* host = nullptr;
    std::unique_ptr<Program> program;
};

ConnectionSettings through(const ConnectionSettings& direct, quint16 port) {
    return throughRelay(direct, port, kTimeoutSeconds);
}

// The jl rows as djid -> sj, read straight from the server.
QMultiHash<QString, QString> serverRows(const ConnectionSettings& direct) {
    QMultiHash<QString, QString> rows;
    const QString name = QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        db.setDatabaseName(direct.odbcConnectionString);
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("select djid, sj from jl"));
            while (q.next())
                rows.insert(q.value(0).toString(), q.value(1).toDateTime().toString(kTimeFormat));
        }
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

// One round of the system's delivery part, as labcard-admin queue deliver runs it.
SystemRound deliverAsTheSystem(const ConnectionSettings& connection,
                               std::optional<qint32> unit = 1001) {
    const OfflineLayout layout = OfflineLayout::standard();
    OfflineStore store(layout.queueFile());
    RecordDatabase database(connection);
    return runSystemRound(layout, store, database, unit);
}

// The registrations handed over and not yet picked up.
QList<DropRegistration> handedOver() {
    QList<DropRegistration> found;
    const QDir drop(OfflineLayout::standard().dropFolder());
    for (const QFileInfo& file : drop.entryInfoList({QStringLiteral("*.reg")}, QDir::Files)) {
        QFile f(file.filePath());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = f.readAll();
        if (auto parsed = parseDropText(std::string_view(bytes.constData(), bytes.size())))
            found.append(*parsed);
    }
    return found;
}

// Whether a labcard asked the delivery part for a round (and forgets the request).
bool deliveryAsked() {
    const QDir drop(OfflineLayout::standard().dropFolder());
    const QStringList kicks = drop.entryList({QStringLiteral("kick-*")}, QDir::Files);
    for (const QString& kick : kicks)
        QFile::remove(drop.filePath(kick));
    return !kicks.isEmpty();
}

// Runs in a child process (the test program started again). "register:FIRST:COUNT": one run
// of labcard on this computer, registering COUNT people, re-registering from the status bar
// between them. "deliver": one round of the system's delivery part.
int childMain() {
    const QStringList mode = qEnvironmentVariable(kChildMode).split(QLatin1Char(':'));
    ConnectionSettings connection;
    connection.kind = DatabaseKind::Odbc;
    connection.odbcConnectionString = qEnvironmentVariable(kChildOdbc);
    connection.connectTimeoutSeconds = kTimeoutSeconds;
    connection.commandTimeoutSeconds = kTimeoutSeconds;
    if (mode.value(0) == QLatin1String("deliver")) {
        const SystemRound round = deliverAsTheSystem(connection);
        return round.serverReached && !round.delivery.stopped ? 0 : 6;
    }
    DialogLog log;
    OfflineProgram p(connection, QDir::tempPath());
    if (!p.program->start())
        return 3;
    if (mode.value(0) == QLatin1String("register")) {
        const int first = mode.value(1).toInt();
        const int count = mode.value(2).toInt();
        for (int i = first; i < first + count; ++i) {
            type(p.form1(), {.name = QStringLiteral("学生%1").arg(i)});
            p.form1().SpeedButton2Click();
            if (!p.form2().isVisible() || !p.form2().isWaitingMarkShown())
                return 4;
            p.form2().SpeedButton1Click();
        }
    }
    return log.boxes.isEmpty() ? 0 : 5;
}

} // namespace

Q_DECLARE_METATYPE(Fault)

class TestOffline : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<LinkProxy> m_proxy;
    QString m_storePath;

    ConnectionSettings viaProxy() const { return through(m_db->connection(), m_proxy->port()); }

    // A start-up that reached the server asks for a delivery; the delivery part's round keeps
    // the unit's profile.
    void startOnce() {
        {
            OfflineProgram p(viaProxy(), m_dir->path());
            QVERIFY(p.program->start());
            QVERIFY(!p.form1().isServerAwayShown());
        }
        QVERIFY(deliveryAsked());
        QVERIFY(deliverAsTheSystem(viaProxy()).profileKept);
    }

private slots:
    void init() {
        LABCARD_REQUIRE_SERVICE(TestDatabase::postgresAvailable() &&
                                    TestDatabase::postgresPort() != 0,
                                "PostgreSQL test server");
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("offline/drop"))));
        m_storePath = m_dir->filePath(QStringLiteral("offline/queue.db"));
        qputenv("LABCARD_OFFLINE_DIR", m_dir->filePath(QStringLiteral("offline")).toLocal8Bit());
        qputenv("LABCARD_DROP_HELPER",
                (qEnvironmentVariable("LABCARD_BINARY_DIR") + QStringLiteral("/labcard-drop"))
                    .toLocal8Bit());
        m_db = StandardUnit::enrolledDatabase(TestDatabase::Postgres, m_dir->path(),
                                              QStringLiteral("offline"),
                                              StandardUnit::kCustomFieldsAndLinkCaption);
        m_db->addUnit({1002, QStringLiteral("第二中学"), QStringLiteral("三班"), QString()});
        m_proxy = std::make_unique<LinkProxy>(TestDatabase::postgresPort());
    }
    void cleanup() {
        m_proxy.reset();
        QVERIFY(DatabaseThread::waitForStuckThreads(std::chrono::seconds(30)));
        m_db.reset();
        m_dir.reset();
        qunsetenv("LABCARD_OFFLINE_DIR");
        qunsetenv("LABCARD_DROP_HELPER");
    }

    void startWithoutTheServer_data() {
        QTest::addColumn<bool>("cached");
        QTest::addColumn<qint32>("storedUnit");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("panelFromCache");
        QTest::newRow("server refused, profile cached") << true << 1001 << Fault::None << true;
        QTest::newRow("link cut during the lookup, profile cached")
            << true << 1001 << Fault::CutBefore << true;
        QTest::newRow("nothing cached") << false << 1001 << Fault::None << false;
        QTest::newRow("cached profile of another unit") << true << 1002 << Fault::None << false;
    }
    void startWithoutTheServer() {
        QFETCH(bool, cached);
        QFETCH(qint32, storedUnit);
        QFETCH(Fault, fault);
        QFETCH(bool, panelFromCache);
        if (cached)
            startOnce();
        storeInteger(kUnitIdValue, storedUnit);
        if (fault == Fault::None)
            m_proxy->setRefusing(true);
        else
            m_proxy->arm(fault, QByteArray("select bzid"));

        DialogLog log;
        OfflineProgram p(viaProxy(), m_dir->path());
        const bool started = p.program->start();
        QCOMPARE(started, panelFromCache);
        if (!panelFromCache) {
            // As without the setting: the connection message, and the program ends.
            QCOMPARE(log.count(DialogKind::ConnectionFailure), 1);
            QVERIFY(p.form1().isClosed());
            return;
        }
        QVERIFY(log.boxes.isEmpty());
        TForm1& f1 = p.form1();
        QVERIFY(f1.Panel1->isVisible());
        QVERIFY(!f1.Panel2->isVisible());
        QCOMPARE(f1.Label3->text(), QStringLiteral("第一中学"));
        QCOMPARE(f1.Label6->text(), QStringLiteral("学号|"));
        QCOMPARE(f1.ListBox1->count(), 2);
        QCOMPARE(p.program->state().UnitId, 1001);
        QVERIFY(f1.isServerAwayShown());
        if (fault == Fault::None)
            QVERIFY(saveScreenshot(
                f1.grab(
                      f1.Panel1->geometry()
                          .united(
                              f1.findChild<QLabel*>(QStringLiteral("ServerAwayLabel"))->geometry())
                          .adjusted(-24, -24, 24, 24))
                    .toImage(),
                QStringLiteral("offline-server-away.png")));
    }

    // The server cannot be reached, or is lost during the insert: the registration waits in the
    // queue with the time of the click, the user passes to the status bar and its mark, and when
    // the server is back the queue is delivered: each registration exactly one row.
    void registrationWaitsForTheServer_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QByteArray>("marker");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<int>("rowsWhileAway");
        QTest::addColumn<QString>("deliveredBy");
        const QByteArray insert("insert into jl");
        const QByteArray committed("INSERT 0 1");
        QTest::newRow("server refused; the bar's retry")
            << Fault::None << QByteArray() << true << 0 << QStringLiteral("timer");
        QTest::newRow("cut before the insert; re-register")
            << Fault::CutBefore << insert << false << 0 << QStringLiteral("start-up");
        QTest::newRow("answer lost after the commit; next registration")
            << Fault::StallAfter << committed << false << 1 << QStringLiteral("submission");
    }
    void registrationWaitsForTheServer() {
        QFETCH(Fault, fault);
        QFETCH(QByteArray, marker);
        QFETCH(bool, refuse);
        QFETCH(int, rowsWhileAway);
        QFETCH(QString, deliveredBy);
        OfflineProgram p(viaProxy(), m_dir->path());
        QVERIFY(p.program->start());
        // The system answers the start-up's request with a round, which keeps the profile.
        QVERIFY(deliveryAsked());
        QVERIFY(deliverAsTheSystem(viaProxy()).profileKept);
        TForm1& f1 = p.form1();
        TForm2& f2 = p.form2();
        type(f1, {.name = QStringLiteral("张三")});
        m_proxy->setRefusing(refuse);
        m_proxy->arm(fault, marker);

        DialogLog log;
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        QTest::mouseClick(f1.SpeedButton2, Qt::LeftButton);
        QVERIFY(log.boxes.isEmpty());
        QVERIFY(f2.isVisible());
        QVERIFY(!f1.isVisible());
        QCOMPARE(f2.Label2->text(), QStringLiteral("张三"));
        QVERIFY(f2.isWaitingMarkShown());
        QCOMPARE(serverRows(m_db->connection()).size(), rowsWhileAway);
        const QList<DropRegistration> queued = handedOver();
        QCOMPARE(queued.size(), 1);
        const QDateTime clientTime = QDateTime::fromString(QString::fromStdString(queued[0].time),
                                                           QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QVERIFY(clientTime >= before && clientTime <= QDateTime::currentDateTime());
        QCOMPARE(QString::fromStdString(queued[0].name), QStringLiteral("张三"));
        QCOMPARE(QString::fromStdString(queued[0].zdy2), QStringLiteral("x2"));
        const QString id = QString::fromStdString(queued[0].id);
        // Three days back: far from the server's clock, yet within its bound on delivered times.
        const QString ownTime =
            QDate::currentDate().addDays(-3).toString(Qt::ISODate) + QStringLiteral(" 08:15:00");
        if (rowsWhileAway == 0) {
            // The delivery part picks it up while the server is still away ...
            m_proxy->setRefusing(true);
            const SystemRound away = deliverAsTheSystem(viaProxy());
            QCOMPARE(away.pickup.pickedUp, 1);
            QVERIFY(!away.serverReached);
            QCOMPARE(p.program->offlineDropBox()->waitingCount(), 1);
            m_proxy->setRefusing(refuse);
            // ... and a time of its own, far from the server's clock: the row must bring it.
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("q"));
            db.setDatabaseName(m_storePath);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("update queue set sj = '%1'").arg(ownTime)));
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("q"));
        }
        if (fault == Fault::None)
            QVERIFY(saveScreenshot(f2.grab().toImage(),
                                   QStringLiteral("offline-status-bar-waiting.png")));

        // The server is back.
        m_proxy->setRefusing(false);
        m_proxy->releaseStalls();
        m_proxy->arm(Fault::None, {});
        int expectedRows = 1;
        if (deliveredBy == QLatin1String("submission")) {
            // Registering anew while the server is still away; then it is back.
            m_proxy->setRefusing(true);
            f2.SpeedButton1Click();
            QVERIFY(f1.isServerAwayShown());
            QCOMPARE(p.program->offlineDropBox()->waitingCount(), 1);
            m_proxy->setRefusing(false);
            type(f1, {.name = QStringLiteral("李四")});
            QTest::mouseClick(f1.SpeedButton2, Qt::LeftButton);
            expectedRows = 2;
        } else if (deliveredBy == QLatin1String("timer")) {
            QVERIFY(p.program->queueRetryTimer()->retryNow());
        } else {
            QTest::mouseClick(f2.SpeedButton1, Qt::LeftButton);
            QVERIFY(f1.isVisible());
            QVERIFY(!f1.isServerAwayShown());
        }
        QVERIFY(log.boxes.isEmpty());
        // labcard asked; the system answers with a round.
        QVERIFY(deliveryAsked());
        const SystemRound back = deliverAsTheSystem(viaProxy());
        QVERIFY(back.serverReached);
        QCOMPARE(back.waiting, 0);
        QCOMPARE(OfflineStore(m_storePath).all().size(), 0);
        QVERIFY(handedOver().isEmpty());
        if (f2.isVisible()) {
            QVERIFY(!p.program->queueRetryTimer()->retryNow());
            QVERIFY(!f2.isWaitingMarkShown());
        }
        const QMultiHash<QString, QString> rows = serverRows(m_db->connection());
        QCOMPARE(rows.size(), expectedRows);
        QCOMPARE(rows.count(id), 1);
        if (rowsWhileAway == 0)
            QCOMPARE(rows.value(id), ownTime);
    }

    // A row the server refuses is not lost and not sent again and again: it stays aside with the
    // server's reason, for the administrator.
    void refusedRowIsKeptAside() {
        startOnce();
        m_proxy->setRefusing(true);
        OfflineProgram p(viaProxy(), m_dir->path());
        QVERIFY(p.program->start());
        // Too long for the server's ip column; the client does not check it.
        p.host->ip = QString(70, QLatin1Char('9'));
        type(p.form1(), {.name = QStringLiteral("张三")});
        DialogLog log;
        QTest::mouseClick(p.form1().SpeedButton2, Qt::LeftButton);
        QVERIFY(p.form2().isVisible());
        m_proxy->setRefusing(false);
        QVERIFY(p.program->queueRetryTimer()->retryNow());
        QVERIFY(deliveryAsked());
        const SystemRound round = deliverAsTheSystem(viaProxy());
        QCOMPARE(round.delivery.refused, 1);
        QVERIFY(log.boxes.isEmpty());
        QVERIFY(!p.program->queueRetryTimer()->retryNow());
        QVERIFY(!p.form2().isWaitingMarkShown());
        QCOMPARE(serverRows(m_db->connection()).size(), 0);
        const QList<QueuedRegistration> kept = OfflineStore(m_storePath).all();
        QCOMPARE(kept.size(), 1);
        QVERIFY(kept[0].refused);
        QVERIFY2(kept[0].lastReason.contains(QLatin1String("too long")),
                 qPrintable(kept[0].lastReason));
        // The next round leaves it alone.
        QCOMPARE(deliverAsTheSystem(viaProxy()).delivery.refused, 0);
        QCOMPARE(serverRows(m_db->connection()).size(), 0);
    }

    // A queue that cannot take the registration either (the user's share full, the helper
    // missing, no drop folder): nothing is lost in silence; the user is told as without the queue
    // and stays at the lock screen with everything typed.
    void queueThatCannotTakeTheRegistration_data() {
        QTest::addColumn<QString>("cause");
        QTest::newRow("the user's share is full") << QStringLiteral("share");
        QTest::newRow("no drop helper") << QStringLiteral("helper");
        QTest::newRow("no drop folder") << QStringLiteral("folder");
        QTest::newRow("the helper never answers") << QStringLiteral("hang");
    }
    void queueThatCannotTakeTheRegistration() {
        QFETCH(QString, cause);
        OfflineProgram p(viaProxy(), m_dir->path());
        QVERIFY(p.program->start());
        const QString drop = OfflineLayout::standard().dropFolder();
        if (cause == QLatin1String("share")) {
            for (int i = 0; i < 50; ++i)
                p.program->offlineDropBox()->hand(
                    QUuid::createUuid().toString(QUuid::WithoutBraces),
                    {1001, {}, {}, {}, {}, QStringLiteral("x"), {}, {}},
                    QDateTime::currentDateTime());
        } else if (cause == QLatin1String("helper")) {
            qputenv("LABCARD_DROP_HELPER", m_dir->filePath(QStringLiteral("none")).toLocal8Bit());
        } else if (cause == QLatin1String("hang")) {
            const QString stuck = m_dir->filePath(QStringLiteral("stuck"));
            QFile script(stuck);
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\nexec sleep 60\n");
            script.close();
            QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            qputenv("LABCARD_DROP_HELPER", stuck.toLocal8Bit());
        } else {
            QVERIFY(QDir(drop).removeRecursively());
        }
        OfflineProgram q(viaProxy(), m_dir->path());
        QVERIFY(q.program->start());
        type(q.form1(), {.name = QStringLiteral("张三")});
        m_proxy->setRefusing(true);
        DialogLog log;
        // Each step of the drop box has its bound: the press comes back, whatever the helper does.
        QTest::mouseClick(q.form1().SpeedButton2, Qt::LeftButton);
        QCOMPARE(log.count(DialogKind::ConnectionFailure), 1);
        QVERIFY(q.form1().isVisible());
        QVERIFY(!q.form2().isVisible());
        QCOMPARE(q.form1().Edit2->text(), QStringLiteral("张三"));
        for (const DropRegistration& handed : handedOver())
            QVERIFY(QString::fromStdString(handed.name) != QStringLiteral("张三"));
    }

    // Without the setting nothing of this exists: no file, no cache, the end at start as before.
    void settingOffChangesNothing() {
        {
            OfflineProgram p(viaProxy(), m_dir->path(), false);
            QVERIFY(p.program->start());
            QVERIFY(!p.program->offlineDropBox());
        }
        QVERIFY(!deliveryAsked());
        m_proxy->setRefusing(true);
        DialogLog log;
        OfflineProgram p(viaProxy(), m_dir->path(), false);
        QVERIFY(!p.program->start());
        QCOMPARE(log.count(DialogKind::ConnectionFailure), 1);
        QVERIFY(!QFile::exists(m_storePath));
        QVERIFY(QDir(OfflineLayout::standard().dropFolder()).isEmpty());
    }

    // The figure: with the server down, 20 registrations in four runs of the program (each a
    // process of its own); the server back, a run killed (kill -9) in the middle of delivering;
    // the next start delivers the rest. Exactly 20 rows, each with its client time, no double,
    // and the queue empty.
    void twentyRegistrationsAcrossRestartsAndAKill() {
        startOnce();
        m_proxy->setRefusing(true);
        auto child = [&](const QString& mode) {
            auto process = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(kChildMode), mode);
            env.insert(QString::fromLatin1(kChildOdbc), viaProxy().odbcConnectionString);
            process->setProcessEnvironment(env);
            process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            process->start(QCoreApplication::applicationFilePath(), {});
            return process;
        };
        for (int run = 0; run < 4; ++run) {
            auto process = child(QStringLiteral("register:%1:5").arg(run * 5));
            QVERIFY(process->waitForFinished(60000));
            QCOMPARE(process->exitStatus(), QProcess::NormalExit);
            QCOMPARE(process->exitCode(), 0);
        }
        QHash<QString, QString> queuedTimes;
        for (const DropRegistration& row : handedOver())
            queuedTimes.insert(QString::fromStdString(row.id), QString::fromStdString(row.time));
        QCOMPARE(queuedTimes.size(), 20);
        QCOMPARE(serverRows(m_db->connection()).size(), 0);

        // Later than every registration, so a row stamped by the server would show it.
        QTest::qWait(1100);
        m_proxy->setRefusing(false);
        m_proxy->setDelay(std::chrono::milliseconds(40));
        auto delivering = child(QStringLiteral("deliver"));
        QVERIFY(delivering->waitForStarted(10000));
        QElapsedTimer clock;
        clock.start();
        qsizetype delivered = 0;
        while (clock.elapsed() < 60000 && delivering->state() == QProcess::Running) {
            delivered = serverRows(m_db->connection()).size();
            if (delivered >= 6)
                break;
            QTest::qWait(20);
        }
        QVERIFY2(delivering->state() == QProcess::Running,
                 qPrintable(QStringLiteral("the delivery ended before the kill (exit %1, %2 rows)")
                                .arg(delivering->exitCode())
                                .arg(delivered)));
        delivering->kill(); // SIGKILL
        QVERIFY(delivering->waitForFinished(10000));
        const qsizetype atKill = serverRows(m_db->connection()).size();
        QVERIFY2(atKill >= 6 && atKill < 20, qPrintable(QString::number(atKill)));

        m_proxy->setDelay(std::chrono::milliseconds(0));
        {
            // The next labcard to start asks for a round, and the system runs one.
            DialogLog log;
            OfflineProgram p(viaProxy(), m_dir->path());
            QVERIFY(p.program->start());
            QVERIFY(log.boxes.isEmpty());
        }
        QVERIFY(deliveryAsked());
        QVERIFY(deliverAsTheSystem(viaProxy()).serverReached);
        const QMultiHash<QString, QString> rows = serverRows(m_db->connection());
        QCOMPARE(rows.size(), 20);
        QCOMPARE(QSet<QString>(rows.keyBegin(), rows.keyEnd()).size(), 20);
        for (auto it = queuedTimes.cbegin(); it != queuedTimes.cend(); ++it)
            QCOMPARE(rows.value(it.key()), it.value());
        QCOMPARE(OfflineStore(m_storePath).all().size(), 0);
        QVERIFY(handedOver().isEmpty());
        qInfo("killed with %lld of 20 delivered", static_cast<long long>(atKill));
    }
};

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kChildMode))
        return childMain();
    TestOffline test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_app_offline.moc"
