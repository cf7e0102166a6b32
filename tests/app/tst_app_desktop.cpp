// The real labcard program on a real X server: it starts, puts its lock screen up and ends the
// way a user sees it.
#include "AppTestSupport.h"
#include "LinkProxy.h"
#include "TestEnvironment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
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

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Where a window is on the screen, as the X server has it.
QRect windowGeometry(const QString& window) {
    QRect geometry;
    const QString shell = run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"),
                                                          QStringLiteral("--shell"), window});
    for (const QString& line : shell.split(QLatin1Char('\n'))) {
        const int value = line.section(QLatin1Char('='), 1).toInt();
        if (line.startsWith(QLatin1String("X=")))
            geometry.moveLeft(value);
        else if (line.startsWith(QLatin1String("Y=")))
            geometry.moveTop(value);
        else if (line.startsWith(QLatin1String("WIDTH=")))
            geometry.setWidth(value);
        else if (line.startsWith(QLatin1String("HEIGHT=")))
            geometry.setHeight(value);
    }
    return geometry;
}

QSize displaySize() {
    const QStringList size = run(QStringLiteral("xdotool"), {QStringLiteral("getdisplaygeometry")})
                                 .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return size.size() == 2 ? QSize(size[0].toInt(), size[1].trimmed().toInt()) : QSize();
}

// What the screen shows, as a screenshot tool sees it.
QImage screenPixels() {
    QProcess import;
    import.start(QStringLiteral("import"),
                 {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")});
    if (!import.waitForFinished(30000))
        return {};
    return QImage::fromData(import.readAllStandardOutput(), "PNG");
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
        writeFile(m_dir->filePath(QStringLiteral("labcard.conf")),
                  lines.join(QLatin1Char('\n')).toUtf8() + '\n');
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
        QStringList windows;
        QTRY_VERIFY_WITH_TIMEOUT(!(windows = windowsNamed(QStringLiteral("^Form1"))).isEmpty(),
                                 30000);
        // It covers the display (no task bar here, so the work area is all of it) and shows the
        // registration panel, not the enrolment panel, where the layout puts it: its near-white
        // ring at two opposite corners. (Each look takes a screenshot, so the wait is by the
        // clock, not by a count of tries.)
        const QSize display = displaySize();
        QVERIFY(display.isValid());
        const QPoint panel(display.width() / 2 - 252, display.height() / 2 - 120);
        const QColor ring(0xFC, 0xFE, 0xFD);
        QRect geometry;
        QImage screen;
        const QDeadlineTimer deadline(30000);
        do {
            QTest::qWait(100);
            geometry = windowGeometry(windows.first());
            screen = screenPixels();
        } while ((geometry.topLeft() != QPoint(0, 0) || geometry.size() != display ||
                  screen.pixelColor(panel) != ring) &&
                 !deadline.hasExpired());
        QCOMPARE(geometry, QRect(QPoint(0, 0), display));
        QCOMPARE(screen.pixelColor(panel), ring);
        QCOMPARE(screen.pixelColor(panel + QPoint(503, 263)), ring);
        QCOMPARE(m_labcard.state(), QProcess::Running);
    }

    // No database at the first start: the connection message over the desktop, no lock screen,
    // and the program ends once the message is dismissed. The message comes in the language of
    // the installation settings.
    void unreachableDatabaseEndsTheProgram_data() {
        QTest::addColumn<QString>("languageLine");
        QTest::addColumn<QString>("caption");
        QTest::newRow("default") << QString() << QStringLiteral("上机记录平台提示");
        QTest::newRow("Language=en")
            << QStringLiteral("Language=en") << QStringLiteral("Computer Use Platform");
    }
    void unreachableDatabaseEndsTheProgram() {
        QFETCH(QString, languageLine);
        QFETCH(QString, caption);
        writeConfig({QStringLiteral("Database=sqlite"),
                     QStringLiteral("SqlitePath=") +
                         m_dir->filePath(QStringLiteral("missing/folder/labcard.db")),
                     QStringLiteral("RegistrationPageUrl=http://platform.example/reg"),
                     languageLine});
        startLabcard();
        QStringList boxes;
        QTRY_VERIFY_WITH_TIMEOUT(!(boxes = windowsNamed(QLatin1Char('^') + caption)).isEmpty(),
                                 30000);
        // The lock screen covered the desktop while the database was tried, and is under the box.
        QVERIFY(!windowsNamed(QStringLiteral("^Form1")).isEmpty());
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
                     // Gives up once the stalled lookup has timed out, instead of waiting for
                     // the server to come.
                     QStringLiteral("StartUpWait=1"),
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
