// The real labcard program on a real X server: it starts, puts its lock screen up and ends the
// way a user sees it.
#include "AppTestSupport.h"
#include "TestEnvironment.h"
#include "database/LinkProxy.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

// The ids of the visible X windows whose name matches, as xdotool reports them.
QStringList windowsNamed(const QString& pattern) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                   QStringLiteral("--name"), pattern});
    if (!xdotool.waitForFinished(10000))
        return {};
    return QString::fromUtf8(xdotool.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void pressEnterIn(const QString& window) {
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
}

} // namespace

class TestDesktop : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QProcess m_labcard;

    void writeConfig(const QStringList& lines) {
        QFile file(m_dir->filePath(QStringLiteral("labcard.conf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    }

    void startLabcard() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LABCARD_CONFIG"),
                   m_dir->filePath(QStringLiteral("labcard.conf")));
        env.insert(QStringLiteral("LABCARD_MACHINE_STORE"),
                   m_dir->filePath(QStringLiteral("machine.reg")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_labcard.setProcessEnvironment(env);
        m_labcard.setProcessChannelMode(QProcess::ForwardedChannels);
        m_labcard.start(qEnvironmentVariable("LABCARD_BINARY_DIR") + QStringLiteral("/labcard"),
                        {});
        QVERIFY(m_labcard.waitForStarted(10000));
    }

private slots:
    void initTestCase() {
        LABCARD_REQUIRE_SERVICE(!qEnvironmentVariableIsEmpty("DISPLAY"), "X server");
    }
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        useMachineStore(m_dir->filePath(QStringLiteral("machine.reg")));
    }
    void cleanup() {
        if (m_labcard.state() != QProcess::NotRunning) {
            m_labcard.kill();
            m_labcard.waitForFinished(10000);
        }
        m_dir.reset();
    }

    // A stored unit: the lock screen comes up on the X server.
    void lockScreenAppears() {
        TestDatabase db(TestDatabase::Sqlite, m_dir->path(), QString());
        db.addUnit({1001, QStringLiteral("第一中学"), QStringLiteral("一班"), QString()});
        storeInteger(kUnitIdValue, 1001);
        writeConfig({QStringLiteral("Database=sqlite"),
                     QStringLiteral("SqlitePath=") + db.connection().sqlitePath,
                     QStringLiteral("RegistrationPageUrl=http://platform.example/reg")});
        startLabcard();
        QTRY_VERIFY_WITH_TIMEOUT(!windowsNamed(QStringLiteral("^Form1")).isEmpty(), 30000);
        QCOMPARE(m_labcard.state(), QProcess::Running);
    }

    // No database at the first start: the connection message over the desktop, no lock screen,
    // and the program ends once the message is dismissed.
    void unreachableDatabaseEndsTheProgram() {
        writeConfig({QStringLiteral("Database=sqlite"),
                     QStringLiteral("SqlitePath=") +
                         m_dir->filePath(QStringLiteral("missing/folder/labcard.db")),
                     QStringLiteral("RegistrationPageUrl=http://platform.example/reg")});
        startLabcard();
        QStringList boxes;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(boxes = windowsNamed(QStringLiteral("上机记录平台提示"))).isEmpty(), 30000);
        QVERIFY(windowsNamed(QStringLiteral("^Form1")).isEmpty());
        pressEnterIn(boxes.first());
        QVERIFY(m_labcard.waitForFinished(30000));
        QCOMPARE(m_labcard.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_labcard.exitCode(), 0);
    }

    // Broken installation settings: the error box, and the program ends with a failure code.
    void brokenSettingsShowTheErrorBox() {
        writeConfig({QStringLiteral("Database=nonsense")});
        startLabcard();
        QStringList boxes;
        QTRY_VERIFY_WITH_TIMEOUT(!(boxes = windowsNamed(QStringLiteral("上机登记卡"))).isEmpty(),
                                 30000);
        pressEnterIn(boxes.first());
        QVERIFY(m_labcard.waitForFinished(30000));
        QCOMPARE(m_labcard.exitStatus(), QProcess::NormalExit);
        QVERIFY(m_labcard.exitCode() != 0);
    }

    // The server stops answering in the middle of the start-up lookup: the connection message
    // comes within the time-outs, and once it is dismissed the program ends, although the call it
    // gave up is still inside the driver on a thread of its own.
    void stalledServerStillLetsTheProgramEnd() {
        LABCARD_REQUIRE_SERVICE(TestDatabase::postgresAvailable() &&
                                    TestDatabase::postgresPort() != 0,
                                "PostgreSQL test server");
        TestDatabase db(TestDatabase::Postgres, m_dir->path(), QStringLiteral("desktop"));
        db.addUnit({1001, QStringLiteral("第一中学"), QStringLiteral("一班"), QString()});
        storeInteger(kUnitIdValue, 1001);
        LinkProxy proxy(TestDatabase::postgresPort());
        proxy.arm(LinkProxy::Fault::StallBefore, QByteArray("from dw"));
        QString connection = db.connection().odbcConnectionString;
        connection.replace(QRegularExpression(QStringLiteral("Port=\\d+")),
                           QStringLiteral("Port=%1").arg(proxy.port()));
        writeConfig({QStringLiteral("Database=odbc"),
                     QStringLiteral("ConnectionString=") + connection,
                     QStringLiteral("ConnectTimeout=2"), QStringLiteral("CommandTimeout=2"),
                     QStringLiteral("RegistrationPageUrl=http://platform.example/reg")});
        startLabcard();
        QStringList boxes;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(boxes = windowsNamed(QStringLiteral("上机记录平台提示"))).isEmpty(), 30000);
        QVERIFY(proxy.struck());
        pressEnterIn(boxes.first());
        // The stalled link stays silent until the relay goes at the end of this test.
        QVERIFY(m_labcard.waitForFinished(15000));
        QCOMPARE(m_labcard.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_labcard.exitCode(), 0);
    }
};

// The test itself only drives processes; without an X server it can still start and skip.
QTEST_GUILESS_MAIN(TestDesktop)
#include "tst_app_desktop.moc"
