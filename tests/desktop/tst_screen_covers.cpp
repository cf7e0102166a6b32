// labcard with CoverAllScreens on a desktop of two monitors: an X server of the test's own with
// openbox and a bottom panel (OpenboxDesktop), its 1920 x 1080 screen split into two RandR
// monitors of 960 x 1080 ("left", the primary one, and "right"), which Qt takes for two screens.
// The program runs in this process against an SQLite database made by labcard-admin. While the
// lock screen is up, the right monitor must be covered by a window that shows exactly that
// monitor's smoothed desktop, stays above the windows there, keeps off the task bar and never
// takes the keyboard from the lock screen; the cover goes with the lock screen and follows
// monitors that come and go. With LABCARD_SCREENSHOT_DIR set, the whole two-monitor screen is
// written there (two-monitors.png, and two-monitors-detail.png: a window's corner on the right
// monitor, enlarged, as the desktop and as the cover shows it).

#include "FakeParts.h"
#include "OpenboxDesktop.h"
#include "Screenshot.h"
#include "TestEnvironment.h"

#include "app/Program.h"
#include "screens/Dialogs.h"
#include "screens/ScreenCovers.h"
#include "screens/TForm1.h"
#include "screens/TForm2.h"
#include "screens/backdrop/Backdrop.h"
#include "services/browser/WebPageOpener.h"
#include "services/host/HostIdentity.h"
#include "services/settings/InstallationSettings.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

constexpr QRect kLeft(0, 0, 960, 1080);
constexpr QRect kRight(960, 0, 960, 1080);

bool desktopToolsPresent() {
    for (const char* tool : {"Xvfb", "openbox", "xdotool", "xrandr"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return false;
    }
    return true;
}

// The desktop is started before the application, which connects to it.
OpenboxDesktop* g_desktop = nullptr;
QString g_desktopFailure;

} // namespace

class TestScreenCovers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        LABCARD_REQUIRE_SERVICE(desktopToolsPresent(), "Xvfb, openbox, xdotool and xrandr");
        QVERIFY2(g_desktopFailure.isEmpty(), qPrintable(g_desktopFailure));
        QCOMPARE(QGuiApplication::screens().size(), 2);
        QCOMPARE(QGuiApplication::primaryScreen()->geometry(), kLeft);
        QVERIFY(m_dir.isValid());
        Dialogs::setObserver([this](const DialogRecord& box) { m_boxes.append(box.text); });
        qputenv("LABCARD_MACHINE_STORE", m_dir.filePath(QStringLiteral("machine.reg")).toUtf8());
        qputenv("LABCARD_CONFIG", m_dir.filePath(QStringLiteral("labcard.conf")).toUtf8());
        writeSettings(QByteArray());
        QVERIFY(admin({QStringLiteral("init")}));
        QVERIFY(
            admin({QStringLiteral("unit"), QStringLiteral("add"), QStringLiteral("1001"),
                   QStringLiteral("--name"), QStringLiteral("示范学校"),
                   QStringLiteral("--classes"), QStringLiteral("一班,二班"),
                   QStringLiteral("--start-page"), QStringLiteral("http://platform.example/")}));
        QVERIFY(
            admin({QStringLiteral("machine"), QStringLiteral("set-unit"), QStringLiteral("1001")}));

        // Sharp edges on the right monitor, for the smoothing to show; one window on the left.
        g_desktop->createWindow(QStringLiteral("yellow"), QRect(1100, 200, 300, 200), 0xFFD800);
        g_desktop->createWindow(QStringLiteral("red"), QRect(1500, 500, 200, 300), 0xC81E1E);
        g_desktop->createWindow(QStringLiteral("white"), QRect(1250, 700, 101, 99), 0xFFFFFF);
        g_desktop->createWindow(QStringLiteral("green"), QRect(150, 150, 500, 300), 0x2E8B57);
    }

    void init() {
        m_boxes.clear();
        QTRY_COMPARE(QGuiApplication::screens().size(), 2);
    }

    void cleanup() {
        m_program.reset();
        QVERIFY(m_boxes.isEmpty());
        // Back to two monitors for the next test.
        if (!rightScreen() || rightScreen()->geometry() != kRight)
            setRightMonitor(QStringLiteral("960/254x1080/286+960+0"));
        QTRY_VERIFY(QGuiApplication::screens().size() == 2 && rightScreen() &&
                    rightScreen()->geometry() == kRight);
    }

    // The setting left out (or off): the program makes no window beyond its own two, and the
    // right monitor shows its desktop as it is.
    void offByDefault_data() {
        QTest::addColumn<QByteArray>("setting");
        QTest::newRow("not given") << QByteArray();
        QTest::newRow("off") << QByteArray("CoverAllScreens=off\n");
    }

    void offByDefault() {
        QFETCH(QByteArray, setting);
        const QImage desktop = settledGrab(kRight);
        startProgram(setting);
        QVERIFY(!m_program->screenCovers());
        QTRY_VERIFY(g_desktop->findClient(QStringLiteral("Form1")) != 0);
        QTest::qWait(300);
        for (QWidget* window : QApplication::topLevelWidgets())
            QVERIFY2(window == &m_program->form1() || window == &m_program->form2(),
                     qPrintable(window->objectName()));
        QCOMPARE(g_desktop->findClient(QStringLiteral("ScreenCover")), xcb_window_t(0));
        QCOMPARE(g_desktop->grab(kRight), desktop);
    }

    // With the setting on, the right monitor is covered by its own smoothed desktop, above its
    // windows and off the task bar, and the keys stay with the lock screen, also after a click on
    // the cover.
    void coversTheOtherMonitor() {
        const QImage desktop = settledGrab(kRight);
        QImage smoothed = desktop;
        SmoothBitmap(smoothed);
        smoothed.convertTo(desktop.format());
        QVERIFY(smoothed != desktop); // the desktop has edges to soften

        startProgram("CoverAllScreens=on\n");
        QVERIFY(m_program->screenCovers());
        QCOMPARE(m_program->screenCovers()->covers().size(), 1);
        const xcb_window_t form1 = waitForClient(QStringLiteral("Form1"));
        const xcb_window_t cover = waitForClient(QStringLiteral("ScreenCover"));
        QVERIFY(form1 && cover);
        QTRY_COMPARE(g_desktop->geometry(cover), kRight);
        QTRY_COMPARE(g_desktop->geometry(form1),
                     QGuiApplication::primaryScreen()->availableGeometry());
        const QStringList states = g_desktop->states(cover);
        for (const char* state :
             {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
            QVERIFY2(states.contains(QLatin1String(state)), state);
        QVERIFY(stackedAbove(cover, g_desktop->findClient(QStringLiteral("yellow"))));
        QVERIFY(stackedAbove(cover, g_desktop->findClient(QStringLiteral("red"))));
        QTRY_COMPARE(g_desktop->grab(kRight), smoothed);
        QTRY_COMPARE(g_desktop->activeWindow(), form1);
        QVERIFY(saveScreenshot(g_desktop->grab(OpenboxDesktop::kScreen),
                               QStringLiteral("two-monitors.png")));
        QVERIFY(saveScreenshot(
            sideBySide(desktop, g_desktop->grab(kRight),
                       g_desktop->geometry(g_desktop->findClient(QStringLiteral("yellow")))),
            QStringLiteral("two-monitors-detail.png")));

        // A click on the cover: the lock screen keeps the keyboard and the cover its place.
        QTRY_VERIFY(m_program->form1().Edit6->hasFocus());
        xdotool({QStringLiteral("mousemove"), QStringLiteral("1400"), QStringLiteral("600"),
                 QStringLiteral("click"), QStringLiteral("1")});
        QTest::qWait(300);
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                 QStringLiteral("C7")});
        QTRY_COMPARE(m_program->form1().Edit6->text(), QStringLiteral("C7"));
        QCOMPARE(g_desktop->activeWindow(), form1);
        QVERIFY(m_program->form1().isActiveWindow());
        QCOMPARE(g_desktop->grab(kRight), smoothed);
    }

    // A registration hides the lock screen and takes the cover with it; registering anew from
    // the status bar brings a cover back with a new picture of the monitor.
    void goesAndComesWithTheLockScreen() {
        startProgram("CoverAllScreens=on\n");
        QVERIFY(waitForClient(QStringLiteral("ScreenCover")));
        TForm1& form1 = m_program->form1();
        form1.Edit1->setText(QStringLiteral("PC-07"));
        form1.Edit2->setText(QStringLiteral("Li"));
        form1.Edit6->setText(QStringLiteral("一班"));
        form1.SpeedButton2Click();
        QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join(QLatin1Char('\n'))));
        QVERIFY(form1.isHidden());
        QVERIFY(m_program->form2().isVisible());
        QVERIFY(m_program->screenCovers()->covers().isEmpty());
        QTRY_COMPARE(g_desktop->findClient(QStringLiteral("ScreenCover")), xcb_window_t(0));
        QTRY_VERIFY(g_desktop->pixel(QPoint(1250, 300)) == QColor(0xFF, 0xD8, 0x00));
        const QImage desktop = settledGrab(kRight);

        // Something new on the right monitor before registering anew: the new cover shows it.
        const xcb_window_t blue =
            g_desktop->createWindow(QStringLiteral("blue"), QRect(1000, 900, 200, 100), 0x1E50C8);
        QImage smoothed = settledGrab(kRight);
        SmoothBitmap(smoothed);
        smoothed.convertTo(desktop.format());
        m_program->form2().SpeedButton1Click();
        QVERIFY(form1.isVisible());
        QCOMPARE(m_program->screenCovers()->covers().size(), 1);
        const xcb_window_t cover = waitForClient(QStringLiteral("ScreenCover"));
        QVERIFY(cover);
        QTRY_VERIFY(stackedAbove(cover, blue));
        QTRY_COMPARE(g_desktop->grab(kRight), smoothed);
        g_desktop->destroyWindow(blue);
    }

    // Monitors switched off and plugged in (again, at another size) while the lock screen is up.
    void followsMonitors() {
        startProgram("CoverAllScreens=on\n");
        QVERIFY(waitForClient(QStringLiteral("ScreenCover")));
        ScreenCovers& covers = *m_program->screenCovers();

        xrandr({QStringLiteral("--delmonitor"), QStringLiteral("right")});
        QTRY_COMPARE(QGuiApplication::screens().size(), 1);
        QVERIFY(covers.covers().isEmpty());
        QTRY_COMPARE(g_desktop->findClient(QStringLiteral("ScreenCover")), xcb_window_t(0));

        setRightMonitor(QStringLiteral("960/254x1080/286+960+0"));
        QTRY_COMPARE(covers.covers().size(), 1);
        const xcb_window_t cover = waitForClient(QStringLiteral("ScreenCover"));
        QVERIFY(cover);
        QTRY_COMPARE(g_desktop->geometry(cover), kRight);
        QVERIFY(g_desktop->states(cover).contains(QLatin1String("_NET_WM_STATE_ABOVE")));

        // Plugged in again at another size: the new cover has the new size.
        const QRect narrower(960, 0, 640, 1080);
        xrandr({QStringLiteral("--delmonitor"), QStringLiteral("right")});
        QTRY_COMPARE(QGuiApplication::screens().size(), 1);
        xrandr({QStringLiteral("--setmonitor"), QStringLiteral("right"),
                QStringLiteral("640/169x1080/286+960+0"), QStringLiteral("none")});
        QTRY_VERIFY(rightScreen() && rightScreen()->geometry() == narrower);
        QTRY_COMPARE(covers.covers().size(), 1);
        QTRY_COMPARE(g_desktop->geometry(waitForClient(QStringLiteral("ScreenCover"))), narrower);
        QTRY_COMPARE(g_desktop->activeWindow(), g_desktop->findClient(QStringLiteral("Form1")));
    }

private:
    QTemporaryDir m_dir;
    QStringList m_boxes;
    std::unique_ptr<Program> m_program;

    void writeSettings(const QByteArray& extra) {
        QFile conf(m_dir.filePath(QStringLiteral("labcard.conf")));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("Database=sqlite\nSqlitePath=labcard.db\n" + extra);
    }

    void startProgram(const QByteArray& setting) {
        writeSettings(setting);
        ProgramParts parts;
        parts.browser = std::make_unique<RecordingBrowser>();
        parts.host = std::make_unique<FixedHost>();
        parts.idFileFolder = m_dir.path();
        m_program = std::make_unique<Program>(
            InstallationSettings::load(m_dir.filePath(QStringLiteral("labcard.conf"))),
            std::move(parts));
        QVERIFY(m_program->start());
        QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join(QLatin1Char('\n'))));
    }

    // The lower right corner of a window on the right monitor, 8 times enlarged: on the left as
    // the desktop shows it, on the right as its cover does.
    static QImage sideBySide(const QImage& desktop, const QImage& covered, const QRect& window) {
        const QRect corner(window.bottomRight() - kRight.topLeft() - QPoint(19, 14), QSize(40, 30));
        QImage both(2 * 320 + 8, 240, QImage::Format_RGB32);
        both.fill(Qt::white);
        QPainter painter(&both);
        painter.drawImage(0, 0, desktop.copy(corner).scaled(320, 240));
        painter.drawImage(328, 0, covered.copy(corner).scaled(320, 240));
        return both;
    }

    // What the screen shows once the window manager has finished drawing (a new window's frame
    // comes a moment after the window is managed).
    static QImage settledGrab(const QRect& area) {
        QImage before = g_desktop->grab(area);
        for (int i = 0; i < 50; ++i) {
            QTest::qWait(100);
            QImage now = g_desktop->grab(area);
            if (now == before)
                return now;
            before = now;
        }
        return before;
    }

    static QScreen* rightScreen() {
        for (QScreen* screen : QGuiApplication::screens()) {
            if (screen != QGuiApplication::primaryScreen())
                return screen;
        }
        return nullptr;
    }

    static xcb_window_t waitForClient(const QString& name) {
        xcb_window_t window = 0;
        (void)QTest::qWaitFor([&] { return (window = g_desktop->findClient(name)) != 0; }, 10000);
        return window;
    }

    static bool stackedAbove(xcb_window_t above, xcb_window_t below) {
        const auto order = g_desktop->stacking();
        const auto a = std::find(order.begin(), order.end(), above);
        const auto b = std::find(order.begin(), order.end(), below);
        return a != order.end() && b != order.end() && a > b;
    }

    static bool run(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(program, arguments);
        return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }
    static bool admin(const QStringList& arguments) {
        return run(qEnvironmentVariable("LABCARD_ADMIN"), arguments);
    }
    static void xrandr(const QStringList& arguments) {
        QVERIFY(run(QStringLiteral("xrandr"), arguments));
    }
    // The server refuses to replace a monitor in place: the old one goes first.
    static void setRightMonitor(const QString& geometry) {
        if (QGuiApplication::screens().size() > 1) {
            xrandr({QStringLiteral("--delmonitor"), QStringLiteral("right")});
            QTRY_COMPARE(QGuiApplication::screens().size(), 1);
        }
        xrandr({QStringLiteral("--setmonitor"), QStringLiteral("right"), geometry,
                QStringLiteral("none")});
    }
    static void xdotool(const QStringList& arguments) {
        QVERIFY(run(QStringLiteral("xdotool"), arguments));
    }
};

int main(int argc, char** argv) {
    OpenboxDesktop desktop;
    g_desktop = &desktop;
    if (desktopToolsPresent()) {
        g_desktopFailure = desktop.start();
        if (g_desktopFailure.isEmpty()) {
            qputenv("DISPLAY", desktop.display().toLatin1());
            // Two monitors side by side on the one X screen, the left one primary.
            QProcess xrandr;
            for (const QStringList& monitor :
                 {QStringList{QStringLiteral("*left"), QStringLiteral("960/254x1080/286+0+0"),
                              QStringLiteral("screen")},
                  QStringList{QStringLiteral("right"), QStringLiteral("960/254x1080/286+960+0"),
                              QStringLiteral("none")}}) {
                xrandr.start(QStringLiteral("xrandr"),
                             QStringList{QStringLiteral("--setmonitor")} + monitor);
                if (!xrandr.waitForFinished(30000) || xrandr.exitCode() != 0)
                    g_desktopFailure = QStringLiteral("xrandr could not make two monitors");
            }
        }
    }
    qputenv("QT_QPA_PLATFORM",
            g_desktopFailure.isEmpty() && desktopToolsPresent() ? "xcb" : "offscreen");
    QApplication app(argc, argv);
    TestScreenCovers test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screen_covers.moc"
