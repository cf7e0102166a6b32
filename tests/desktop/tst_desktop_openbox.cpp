// labcard on a lab computer's desktop: its own X server with the openbox window manager and a
// panel that reserves a strip at the bottom, labcard run as an ordinary user (the test, when run
// as root, drops to LABCARD_TEST_DESKTOP_USER, by default "nobody"), typed at with xdotool as a
// student would. The lock screen must cover the work area and leave the panel's strip, stay above
// other windows (also one gone full screen), keep off the task bar with its boxes, and have the
// keyboard at once. The programs come from the build tree, or from LABCARD_TEST_PREFIX (e.g. /usr
// for the installed package: $prefix/bin/labcard and $prefix/bin/labcard-admin). With
// LABCARD_SCREENSHOT_DIR set, screenshots of the desktop are written there.

#include "LabUser.h"
#include "OpenboxDesktop.h"
#include "Screenshot.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace {

// Where the panels lie on a 1920 x 1080 display (centred by the full display).
constexpr QPoint kPanel1(708, 420);
constexpr QPoint kPanel2(760, 450);
const QColor kPanelRing(0xFC, 0xFE, 0xFD);
const QColor kPanelStrip(0x2E, 0x34, 0x40);
constexpr QRect kStatusBar(1330, 0, 584, 41);

struct Programs {
    QString labcard;
    QString admin;
};

Programs programs() {
    const QString prefix = qEnvironmentVariable("LABCARD_TEST_PREFIX");
    if (!prefix.isEmpty())
        return {prefix + QStringLiteral("/bin/labcard"),
                prefix + QStringLiteral("/bin/labcard-admin")};
    return {qEnvironmentVariable("LABCARD_BINARY_DIR") + QStringLiteral("/labcard"),
            qEnvironmentVariable("LABCARD_ADMIN")};
}

// Polls closely, for a state that may last only a moment (until labcard answers it).
template <typename Condition> bool waitBriefly(Condition condition) {
    QDeadlineTimer deadline(5000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(2);
    }
    return true;
}

int darkPixels(const QImage& image) {
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 100;
    return dark;
}

int pixelsOf(const QImage& image, QRgb colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == colour;
    return count;
}

} // namespace

class TestDesktopOpenbox : public QObject {
    Q_OBJECT

private:
    OpenboxDesktop m_desktop;
    User m_user;
    Programs m_programs;
    std::unique_ptr<QTemporaryDir> m_dir;
    QProcess m_labcard;
    QString m_labcardPath;
    std::vector<xcb_window_t> m_otherWindows;
    QProcessEnvironment m_environmentOverride;

    QString work(const QString& name) const { return m_dir->filePath(name); }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_desktop.display());
        env.insert(QStringLiteral("HOME"), m_dir->path());
        env.insert(QStringLiteral("LABCARD_CONFIG"), work(QStringLiteral("labcard.conf")));
        env.insert(QStringLiteral("LABCARD_MACHINE_STORE"), work(QStringLiteral("machine.reg")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.remove(QStringLiteral("XAUTHORITY"));
        for (const QString& name : m_environmentOverride.keys())
            env.insert(name, m_environmentOverride.value(name));
        return env;
    }

    // Runs a program as root (the administrator, or the system's delivery part) and waits.
    bool runAsRoot(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(program, arguments);
        return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

    // Runs a program as the lab user and waits for it.
    bool runAsUser(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        QStringList words = m_user.asUser + QStringList{program} + arguments;
        process.start(words.takeFirst(), words);
        return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

    void xdotool(const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_desktop.display());
        process.setProcessEnvironment(env);
        process.start(QStringLiteral("xdotool"), arguments);
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
    }
    void type(const QString& text) {
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
    }
    void key(const QString& name) { xdotool({QStringLiteral("key"), name}); }
    void click(const QPoint& point) {
        xdotool({QStringLiteral("mousemove"), QString::number(point.x()),
                 QString::number(point.y()), QStringLiteral("click"), QStringLiteral("1")});
    }

    // A unit with two classes in the SQLite database beside the settings file; with `enrolled`
    // the computer knows it already. `more` are further lines of the settings.
    void setUpInstallation(bool enrolled, const QByteArray& more = {}) {
        QFile conf(work(QStringLiteral("labcard.conf")));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("Database=sqlite\n"
                   "SqlitePath=labcard.db\n"
                   "RegistrationPageUrl=http://platform.example/reg\n"
                   "BrowserCommand=true %u\n" +
                   more);
        conf.close();
        QCOMPARE(chown(QFile::encodeName(conf.fileName()).constData(), m_user.uid, m_user.gid), 0);
        QVERIFY(runAsUser(m_programs.admin, {QStringLiteral("init")}));
        QVERIFY(runAsUser(
            m_programs.admin,
            {QStringLiteral("unit"), QStringLiteral("add"), QStringLiteral("1001"),
             QStringLiteral("--name"), QStringLiteral("示范学校"), QStringLiteral("--classes"),
             QStringLiteral("一班,二班"), QStringLiteral("--link-caption"),
             QStringLiteral("资源平台"), QStringLiteral("--link-url"),
             QStringLiteral("http://platform.example/res"), QStringLiteral("--start-page"),
             QStringLiteral("http://platform.example/start")}));
        if (enrolled)
            QVERIFY(
                runAsUser(m_programs.admin, {QStringLiteral("machine"), QStringLiteral("set-unit"),
                                             QStringLiteral("1001")}));
    }

    // Starts labcard and waits until its lock screen is managed; returns its window.
    xcb_window_t startLabcard() {
        m_labcard.setProcessEnvironment(environment());
        m_labcard.setProcessChannelMode(QProcess::ForwardedChannels);
        QStringList words = m_user.asUser + QStringList{m_labcardPath};
        m_labcard.start(words.takeFirst(), words);
        if (!m_labcard.waitForStarted(10000))
            return 0;
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && m_labcard.state() != QProcess::NotRunning) {
            if (const xcb_window_t form1 = m_desktop.findClient(QStringLiteral("Form1")))
                return form1;
            QTest::qWait(50);
        }
        return 0;
    }

    // The window in `above` is stacked higher than the one in `below`.
    bool stackedAbove(xcb_window_t above, xcb_window_t below) {
        const auto order = m_desktop.stacking();
        const auto a = std::find(order.begin(), order.end(), above);
        const auto b = std::find(order.begin(), order.end(), below);
        return a != order.end() && b != order.end() && a > b;
    }

    // The lock screen is what the student sees: its panel over the work area, and the panel's
    // strip below it.
    bool lockScreenOnTop(xcb_window_t form1, xcb_window_t other) {
        return stackedAbove(form1, other) && m_desktop.pixel(kPanel1) == kPanelRing &&
               m_desktop.pixel(QPoint(960, 1079)) == kPanelStrip;
    }

    QList<QStringList> registrations(const QString& database = QString()) {
        QList<QStringList> rows;
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            db.setDatabaseName(database.isEmpty() ? work(QStringLiteral("labcard.db")) : database);
            if (db.open()) {
                QSqlQuery query(QStringLiteral("select class, jsjbh, name from jl order by id"),
                                db);
                while (query.next())
                    rows.append({query.value(0).toString(), query.value(1).toString(),
                                 query.value(2).toString()});
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        return rows;
    }

    // At the registration panel, the class field having the keyboard: the class, Tab, the
    // computer number, Tab, the name, and the submit area.
    void typeRegistration(const QString& klass, const QString& computer, const QString& name) {
        type(klass);
        key(QStringLiteral("Tab"));
        type(computer);
        key(QStringLiteral("Tab"));
        type(name);
        click(kPanel1 + QPoint(421 + 35, 224 + 14));
    }

    // From the status bar: its button, then at the lock screen only the (emptied) name, the
    // class and computer number being kept, and the submit area.
    void registerAnewAs(xcb_window_t form1, const QString& name) {
        click(kStatusBar.topLeft() + QPoint(544 + 16, 4 + 16));
        QTRY_VERIFY(m_desktop.pixel(kPanel1) == kPanelRing);
        QTRY_COMPARE(m_desktop.activeWindow(), form1);
        key(QStringLiteral("Tab")); // from the class to the computer number, kept
        key(QStringLiteral("Tab")); // to the emptied name
        type(name);
        click(kPanel1 + QPoint(421 + 35, 224 + 14));
    }

    // The rows of `query` in the lab's SQLite database, their columns joined by a blank.
    QStringList rowsOf(const QString& query) {
        QStringList rows;
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            db.setDatabaseName(work(QStringLiteral("labcard.db")));
            if (db.open()) {
                QSqlQuery result(query, db);
                while (result.next()) {
                    QStringList columns;
                    for (int i = 0; i < result.record().count(); ++i)
                        columns << result.value(i).toString();
                    rows << columns.join(QLatin1Char(' '));
                }
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        return rows;
    }

    // labcard's managed windows: everything on this desktop but the panel and the test's own.
    std::vector<xcb_window_t> labcardWindows(const std::vector<xcb_window_t>& ours) {
        std::vector<xcb_window_t> found;
        for (xcb_window_t window : m_desktop.clientList()) {
            if (std::find(ours.begin(), ours.end(), window) == ours.end())
                found.push_back(window);
        }
        return found;
    }

    void verifyOffTaskBar(const std::vector<xcb_window_t>& ours) {
        for (xcb_window_t window : labcardWindows(ours)) {
            const QStringList states = m_desktop.states(window);
            QVERIFY2(states.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")),
                     qPrintable(QStringLiteral("'%1' is on the task bar: %2")
                                    .arg(m_desktop.name(window), states.join(QLatin1Char(' ')))));
        }
    }

private slots:
    void initTestCase() {
        const bool tools = !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() &&
                           !QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty() &&
                           !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
        LABCARD_REQUIRE_SERVICE(tools, "Xvfb, openbox and xdotool");
        const std::optional<User> user = labUser();
        QVERIFY2(user, "no ordinary user to run labcard as (LABCARD_TEST_DESKTOP_USER)");
        m_user = *user;
        m_programs = programs();
        QVERIFY2(QFileInfo(m_programs.labcard).isExecutable(), qPrintable(m_programs.labcard));
        QVERIFY2(QFileInfo(m_programs.admin).isExecutable(), qPrintable(m_programs.admin));
        const QString failure = m_desktop.start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // The lab user's own folder, which no one else may write.
        QCOMPARE(chown(QFile::encodeName(m_dir->path()).constData(), m_user.uid, m_user.gid), 0);
        m_labcardPath = m_programs.labcard;
    }

    void cleanup() {
        if (m_labcard.state() != QProcess::NotRunning) {
            m_labcard.kill();
            m_labcard.waitForFinished(10000);
        }
        for (xcb_window_t window : m_otherWindows)
            m_desktop.destroyWindow(window);
        m_otherWindows.clear();
        m_environmentOverride.clear();
        m_dir.reset();
    }

    // The lock screen over the work area with the keyboard: a student types at once, registers,
    // gets the status bar, registers anew from it and types at once again.
    void registersWithTheKeyboardAtOnce() {
        setUpInstallation(true);
        const xcb_window_t form1 = startLabcard();
        QVERIFY(form1);
        QTRY_COMPARE(m_desktop.geometry(form1), OpenboxDesktop::kWorkArea);
        QTRY_VERIFY(m_desktop.pixel(kPanel1) == kPanelRing);
        QCOMPARE(m_desktop.pixel(QPoint(960, 1079)), kPanelStrip);
        verifyOffTaskBar({m_desktop.panel()});
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE(m_desktop.activeWindow(), form1);
        QVERIFY(saveScreenshot(
            m_desktop.grab(OpenboxDesktop::kScreen).scaledToWidth(960, Qt::SmoothTransformation),
            QStringLiteral("openbox-lock-screen.png")));

        // The class field has the keyboard; Tab goes on to the computer number and the name.
        typeRegistration(QStringLiteral("Class7"), QStringLiteral("PC-07"),
                         QStringLiteral("Student Li"));
        QTRY_COMPARE(registrations(),
                     (QList<QStringList>{{QStringLiteral("Class7"), QStringLiteral("PC-07"),
                                          QStringLiteral("Student Li")}}));

        // The status bar at the top right, off the task bar like the lock screen.
        xcb_window_t bar = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (xcb_window_t window : labcardWindows({m_desktop.panel()})) {
                    if (m_desktop.geometry(window) == kStatusBar)
                        bar = window;
                }
                return bar != 0;
            }(),
            10000);
        QTRY_VERIFY(m_desktop.pixel(kStatusBar.topLeft() + QPoint(2, 2)) ==
                    QColor(0x7B, 0x7B, 0x7B));
        verifyOffTaskBar({m_desktop.panel()});
        if (QTest::currentTestFailed())
            return;
        QVERIFY(saveScreenshot(m_desktop.grab(QRect(1920 - 720, 0, 720, 120)),
                               QStringLiteral("openbox-status-bar.png")));

        // Registering anew from the bar: the lock screen has the keyboard again.
        registerAnewAs(form1, QStringLiteral("Student Wang"));
        QTRY_COMPARE(registrations().size(), 2);
        QCOMPARE(registrations().at(1),
                 (QStringList{QStringLiteral("Class7"), QStringLiteral("PC-07"),
                              QStringLiteral("Student Wang")}));
    }

    // SessionEnd=on, the whole program as the desktop runs it: registering anew ends the first
    // session, and the signal that ends labcard (at logout, or by hand) the second, each under
    // its registration's id; labcard then ends normally.
    void sessionEndsWithLabcard_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("how");
        QTest::newRow("ended (SIGTERM)") << SIGTERM << QStringLiteral("closed");
        QTest::newRow("session gone (SIGHUP)") << SIGHUP << QStringLiteral("logoff");
    }
    void sessionEndsWithLabcard() {
        QFETCH(int, signal);
        QFETCH(QString, how);
        setUpInstallation(true, "SessionEnd=on\n");
        const xcb_window_t form1 = startLabcard();
        QVERIFY(form1);
        QTRY_VERIFY(m_desktop.pixel(kPanel1) == kPanelRing);
        QTRY_COMPARE(m_desktop.activeWindow(), form1);
        typeRegistration(QStringLiteral("Class7"), QStringLiteral("PC-07"),
                         QStringLiteral("Student Li"));
        QTRY_COMPARE(rowsOf(QStringLiteral("select name from jl")).size(), 1);
        QTRY_VERIFY(m_desktop.pixel(kStatusBar.topLeft() + QPoint(2, 2)) ==
                    QColor(0x7B, 0x7B, 0x7B));

        registerAnewAs(form1, QStringLiteral("Student Wang"));
        QTRY_COMPARE(rowsOf(QStringLiteral("select name from jl")).size(), 2);
        QTRY_VERIFY(m_desktop.pixel(kStatusBar.topLeft() + QPoint(2, 2)) ==
                    QColor(0x7B, 0x7B, 0x7B));

        QCOMPARE(::kill(static_cast<pid_t>(m_labcard.processId()), signal), 0);
        QVERIFY(m_labcard.waitForFinished(15000));
        QCOMPARE(m_labcard.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_labcard.exitCode(), 0);
        const QStringList ids = rowsOf(QStringLiteral("select djid from jl order by id"));
        QCOMPARE(ids.size(), 2);
        QCOMPARE(
            rowsOf(QStringLiteral("select djid, how from jlend order by id")),
            (QStringList{ids[0] + QStringLiteral(" reregister"), ids[1] + QLatin1Char(' ') + how}));
    }

    // Registering anew from the bar, round after round (with an idle and with a busy window
    // manager): the lock screen's backdrop shows the desktop where the bar was, never the bar
    // itself. The desktop there is one plain colour that
    // the bar's grey is far from, and the smoothing keeps a plain colour as it is, so every pixel
    // of the bar's place on the backdrop must be the desktop's colour.
    void reregistrationBackdropWithoutTheBar() {
        const QRgb barGrey = qRgb(0x7B, 0x7B, 0x7B);
        const int barArea = kStatusBar.width() * kStatusBar.height();
        setUpInstallation(true);
        const xcb_window_t form1 = startLabcard();
        QVERIFY(form1);
        QTRY_VERIFY(m_desktop.pixel(kPanel1) == kPanelRing);
        QTRY_COMPARE(m_desktop.activeWindow(), form1);
        type(QStringLiteral("Class7"));
        key(QStringLiteral("Tab"));
        type(QStringLiteral("PC-07"));
        for (int round = 1; round <= 5; ++round) {
            // To the name: from the computer number in the first round, and from the class field,
            // which has the keyboard on the lock screen shown again, in the later ones.
            key(QStringLiteral("Tab"));
            if (round > 1)
                key(QStringLiteral("Tab"));
            type(QStringLiteral("Student %1").arg(round));
            click(kPanel1 + QPoint(421 + 35, 224 + 14)); // the submit area
            QTRY_COMPARE(registrations().size(), round);

            // The bar as it looks on the screen: mostly its grey.
            QTRY_VERIFY(m_desktop.pixel(kPanel1) != kPanelRing);
            QTRY_VERIFY(pixelsOf(m_desktop.grab(kStatusBar), barGrey) > barArea / 2);

            // In every other round the window manager is busy for a moment as the button is
            // released: it lets the bar go, and takes its frame off the screen, only afterwards.
            // (It is held once it has passed the press on, since it holds presses on the
            // windows it frames until it has seen them.)
            const QPoint button = kStatusBar.topLeft() + QPoint(544 + 16, 4 + 16);
            auto resume = qScopeGuard([&] { m_desktop.holdWindowManager(false); });
            if (round % 2 == 0) {
                xdotool({QStringLiteral("mousemove"), QString::number(button.x()),
                         QString::number(button.y()), QStringLiteral("mousedown"),
                         QStringLiteral("1")});
                QTest::qWait(200);
                m_desktop.holdWindowManager(true);
                xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
                QTest::qWait(300);
                m_desktop.holdWindowManager(false);
            } else {
                click(button); // register anew
            }
            QTRY_VERIFY(m_desktop.pixel(kPanel1) == kPanelRing);
            QTRY_COMPARE(m_desktop.activeWindow(), form1);
            const QImage backdrop = m_desktop.grab(kStatusBar);
            const int desktop = pixelsOf(backdrop, OpenboxDesktop::kDesktopColour);
            if (desktop != barArea)
                saveScreenshot(m_desktop.grab(QRect(1920 - 720, 0, 720, 120)),
                               QStringLiteral("openbox-backdrop-with-bar-%1.png").arg(round));
            QVERIFY2(desktop == barArea,
                     qPrintable(QStringLiteral("round %1: %2 of the bar's %3 pixels on the new "
                                               "backdrop are not the desktop, %4 in the bar's grey")
                                    .arg(round)
                                    .arg(barArea - desktop)
                                    .arg(barArea)
                                    .arg(pixelsOf(backdrop, barGrey))));
        }
    }

    // Another program asks for the screen: the lock screen stays above it and keeps the panel's
    // strip free.
    void staysAboveOtherWindows_data() {
        QTest::addColumn<bool>("fullScreen");
        QTest::newRow("window raised from the task bar") << false;
        QTest::newRow("window gone full screen") << true;
    }
    void staysAboveOtherWindows() {
        QFETCH(bool, fullScreen);
        setUpInstallation(true);
        const xcb_window_t form1 = startLabcard();
        QVERIFY(form1);
        QTRY_VERIFY(m_desktop.pixel(kPanel1) == kPanelRing);

        const xcb_window_t other =
            m_desktop.createWindow(QStringLiteral("Other"), QRect(200, 150, 1400, 800), 0x40A040);
        m_otherWindows.push_back(other);
        m_desktop.activate(other);
        m_desktop.raise(other);
        QTRY_COMPARE(m_desktop.activeWindow(), other);
        if (fullScreen) {
            m_desktop.setFullScreen(other);
            QTRY_VERIFY(
                m_desktop.states(other).contains(QStringLiteral("_NET_WM_STATE_FULLSCREEN")));
            QTRY_COMPARE(m_desktop.geometry(other), OpenboxDesktop::kScreen);
        }
        QTRY_VERIFY_WITH_TIMEOUT(lockScreenOnTop(form1, other), 5000);
        // And it stays so.
        QTest::qWait(500);
        QVERIFY(lockScreenOnTop(form1, other));

        // The student clicks the other program's task bar button once more.
        m_desktop.activate(other);
        QVERIFY(waitBriefly([&] { return m_desktop.activeWindow() == other; }));
        QTRY_VERIFY_WITH_TIMEOUT(lockScreenOnTop(form1, other), 5000);
        QTest::qWait(500);
        QVERIFY(lockScreenOnTop(form1, other));
    }

    // A box of the program: above the lock screen, off the task bar, with the keyboard, and the
    // keyboard back on the lock screen when it closes.
    void messageBoxOffTheTaskBar() {
        setUpInstallation(true);
        const xcb_window_t form1 = startLabcard();
        QVERIFY(form1);
        QTRY_VERIFY(m_desktop.pixel(kPanel1) == kPanelRing);
        click(kPanel1 + QPoint(421 + 35, 224 + 14)); // submit without a name: a notice
        xcb_window_t box = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (xcb_window_t window : labcardWindows({m_desktop.panel(), form1}))
                    box = window;
                return box != 0;
            }(),
            10000);
        QCOMPARE(m_desktop.name(box), QStringLiteral("上机登记卡"));
        verifyOffTaskBar({m_desktop.panel()});
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(stackedAbove(box, form1));
        QTRY_COMPARE(m_desktop.activeWindow(), box);
        key(QStringLiteral("Return"));
        QTRY_VERIFY(labcardWindows({m_desktop.panel(), form1}).empty());
        QTRY_COMPARE(m_desktop.activeWindow(), form1);
    }

    // A box of the program put out of the way as a student or another program would try, then
    // another window activated from the task bar: the box is not minimised beside the lock
    // screen (or comes back at once), no other window comes to lie above the lock screen, and
    // the box keeps the keyboard: Enter answers it and the lock screen has the keyboard again.
    void boxCannotBeMinimisedAway_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("title bar's minimise button") << QStringLiteral("button");
        QTest::newRow("iconify request (xdotool windowminimize)") << QStringLiteral("iconify");
        QTest::newRow("_NET_WM_STATE_HIDDEN") << QStringLiteral("hidden");
        QTest::newRow("left alone") << QStringLiteral("none");
    }
    void boxCannotBeMinimisedAway() {
        QFETCH(QString, how);
        setUpInstallation(true);
        const xcb_window_t form1 = startLabcard();
        QVERIFY(form1);
        QTRY_VERIFY(m_desktop.pixel(kPanel1) == kPanelRing);
        const xcb_window_t other =
            m_desktop.createWindow(QStringLiteral("Other"), QRect(200, 150, 1400, 800), 0x40A040);
        m_otherWindows.push_back(other);
        QTRY_VERIFY_WITH_TIMEOUT(lockScreenOnTop(form1, other), 5000);
        m_desktop.activate(form1);
        QTRY_COMPARE(m_desktop.activeWindow(), form1);

        click(kPanel1 + QPoint(421 + 35, 224 + 14)); // submit without a name: a notice
        xcb_window_t box = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (xcb_window_t window : labcardWindows({m_desktop.panel(), form1, other}))
                    box = window;
                return box != 0;
            }(),
            10000);
        QTRY_COMPARE(m_desktop.activeWindow(), box);
        const xcb_window_t owner = m_desktop.transientFor(box);

        const QString hidden = QStringLiteral("_NET_WM_STATE_HIDDEN");
        if (how == QLatin1String("button")) {
            // openbox offers the button whatever the box asks for. Debian's openbox settings put
            // it third from the right (title layout NLIMC), in a 20-pixel title bar of 16-pixel
            // steps.
            const QRect frame = m_desktop.frameGeometry(box);
            QVERIFY(frame.isValid());
            click(QPoint(frame.right() - 41, frame.top() + 10));
        } else if (how == QLatin1String("iconify"))
            xdotool({QStringLiteral("windowminimize"), QString::number(box)});
        else if (how == QLatin1String("hidden"))
            m_desktop.hide(box);
        if (how != QLatin1String("none")) {
            // Gone for a moment at most.
            QTRY_VERIFY_WITH_TIMEOUT(!m_desktop.states(box).contains(hidden) &&
                                         !m_desktop.states(form1).contains(hidden),
                                     5000);
        }

        // The student clicks the other program's task bar button. The lock screen may take the
        // keyboard back before the test sees it change hands, so only the outcome is checked.
        m_desktop.activate(other);
        m_desktop.raise(other);
        waitBriefly([&] { return m_desktop.activeWindow() == other; });
        const auto lockedWithBox = [&] {
            return lockScreenOnTop(form1, other) && stackedAbove(box, form1) &&
                   m_desktop.activeWindow() == box && !m_desktop.states(box).contains(hidden) &&
                   !m_desktop.states(form1).contains(hidden);
        };
        QTRY_VERIFY_WITH_TIMEOUT(lockedWithBox(), 5000);
        // And it stays so.
        QTest::qWait(500);
        QVERIFY(lockedWithBox());

        key(QStringLiteral("Return"));
        QTRY_VERIFY(labcardWindows({m_desktop.panel(), form1, other}).empty());
        QTRY_COMPARE(m_desktop.activeWindow(), form1);
        QVERIFY(lockScreenOnTop(form1, other));
        // The box belonged to the lock screen.
        QCOMPARE(owner, form1);
    }

    // The lock screen itself asked away by another program's iconify request: it is back at
    // once with the keyboard, and above the window activated after it.
    void lockScreenCannotBeMinimisedAway() {
        setUpInstallation(true);
        const xcb_window_t form1 = startLabcard();
        QVERIFY(form1);
        QTRY_VERIFY(m_desktop.pixel(kPanel1) == kPanelRing);
        const xcb_window_t other =
            m_desktop.createWindow(QStringLiteral("Other"), QRect(200, 150, 1400, 800), 0x40A040);
        m_otherWindows.push_back(other);
        QTRY_VERIFY_WITH_TIMEOUT(lockScreenOnTop(form1, other), 5000);

        xdotool({QStringLiteral("windowminimize"), QString::number(form1)});
        const QString hidden = QStringLiteral("_NET_WM_STATE_HIDDEN");
        QTRY_VERIFY_WITH_TIMEOUT(!m_desktop.states(form1).contains(hidden), 5000);
        QTRY_COMPARE(m_desktop.activeWindow(), form1);
        m_desktop.activate(other);
        m_desktop.raise(other);
        QTRY_VERIFY_WITH_TIMEOUT(
            lockScreenOnTop(form1, other) && !m_desktop.states(form1).contains(hidden), 5000);
        QTest::qWait(500);
        QVERIFY(lockScreenOnTop(form1, other) && !m_desktop.states(form1).contains(hidden));
    }

    // A computer without its unit: the enrolment panel's code field is filled from id.txt
    // beside the program as soon as the lock screen is up, without a click into it.
    void enrolmentCodePrefilledAtOnce() {
        setUpInstallation(false);
        // The program with an id.txt beside it: a copy in the lab user's folder.
        QDir(m_dir->path()).mkdir(QStringLiteral("bin"));
        m_labcardPath = work(QStringLiteral("bin/labcard"));
        QVERIFY(QFile::copy(m_programs.labcard, m_labcardPath));
        QFile id(work(QStringLiteral("bin/id.txt")));
        QVERIFY(id.open(QIODevice::WriteOnly));
        id.write("1001");
        id.close();
        for (const QString& name :
             {QStringLiteral("bin"), QStringLiteral("bin/labcard"), QStringLiteral("bin/id.txt")})
            QCOMPARE(chown(QFile::encodeName(work(name)).constData(), m_user.uid, m_user.gid), 0);

        const xcb_window_t form1 = startLabcard();
        QVERIFY(form1);
        const QRect codeField(kPanel2 + QPoint(64 + 2, 72 + 2), QSize(281 - 4, 22 - 4));
        QTRY_VERIFY(m_desktop.pixel(kPanel2 + QPoint(20, 60)) == QColor(0xD6, 0xD3, 0xCC));
        QTRY_VERIFY2(darkPixels(m_desktop.grab(codeField)) > 20, "the code field shows no text");
        QTRY_COMPARE(m_desktop.activeWindow(), form1);
        // The code is the one from id.txt: confirming it enrols the computer.
        click(kPanel2 + QPoint(64 + 140, 112 + 16));
        QProcess show;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                show.setProcessEnvironment(environment());
                show.start(m_programs.admin, {QStringLiteral("machine"), QStringLiteral("show")});
                show.waitForFinished(30000);
                return QString::fromUtf8(show.readAllStandardOutput())
                    .contains(QStringLiteral("dwid: 1001"));
            }(),
            10000);
    }

    // The package's default: the embedded database belongs to root, and a student in no group of
    // labcard's may neither write nor read it. The registration goes through the drop helper to
    // root's delivery part, which makes it a row; the student cannot change the computer's unit.
    // With the installed package, its set-group-id helper and offline folder are the real ones.
    void studentRegistersOnTheSystemsDatabase() {
        if (getuid() != 0)
            QSKIP("only root can give the database to the system");
        QTemporaryDir systemDir;
        QVERIFY(systemDir.isValid());
        const QString system = systemDir.path();
        QVERIFY(QFile::setPermissions(system, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                  QFileDevice::ExeOther));
        const QString database = system + QStringLiteral("/labcard.db");
        m_environmentOverride.insert(QStringLiteral("LABCARD_CONFIG"),
                                     system + QStringLiteral("/labcard.conf"));
        m_environmentOverride.insert(QStringLiteral("LABCARD_MACHINE_STORE"),
                                     system + QStringLiteral("/machine.reg"));
        if (qEnvironmentVariableIsEmpty("LABCARD_TEST_PREFIX")) {
            // The build's helper has no group of its own: a folder where anyone may add files
            // (and nobody remove another's) stands in for the package's drop folder.
            const QString offline = system + QStringLiteral("/offline");
            QVERIFY(QDir().mkpath(offline + QStringLiteral("/drop")));
            QCOMPARE(
                ::chmod(QFile::encodeName(offline + QStringLiteral("/drop")).constData(), 01777),
                0);
            m_environmentOverride.insert(QStringLiteral("LABCARD_OFFLINE_DIR"), offline);
            m_environmentOverride.insert(QStringLiteral("LABCARD_DROP_HELPER"),
                                         qEnvironmentVariable("LABCARD_BINARY_DIR") +
                                             QStringLiteral("/labcard-drop"));
        }
        QFile conf(system + QStringLiteral("/labcard.conf"));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("Database=sqlite\nSqlitePath=" + QFile::encodeName(database) +
                   "\nRegistrationPageUrl=http://platform.example/reg\n"
                   "BrowserCommand=true %u\n");
        conf.close();
        const QString& admin = m_programs.admin;
        QVERIFY(runAsRoot(admin, {QStringLiteral("init")}));
        QVERIFY(runAsRoot(admin, {QStringLiteral("unit"), QStringLiteral("add"),
                                  QStringLiteral("1001"), QStringLiteral("--name"),
                                  QStringLiteral("示范学校"), QStringLiteral("--classes"),
                                  QStringLiteral("一班,二班"), QStringLiteral("--link-caption"),
                                  QStringLiteral("资源平台"), QStringLiteral("--link-url"),
                                  QStringLiteral("http://platform.example/res"),
                                  QStringLiteral("--start-page"),
                                  QStringLiteral("http://platform.example/start")}));
        QVERIFY(runAsRoot(admin, {QStringLiteral("machine"), QStringLiteral("set-unit"),
                                  QStringLiteral("1001")}));
        QVERIFY(runAsRoot(admin, {QStringLiteral("machine"), QStringLiteral("set-computer-no"),
                                  QStringLiteral("PC-07")}));
        // The system's round keeps the unit's profile for the users' start-ups.
        QVERIFY(runAsRoot(admin, {QStringLiteral("queue"), QStringLiteral("deliver")}));
        // The registrations are nobody's to read but root's (and the administrators' group).
        QVERIFY(!runAsUser(QStringLiteral("cat"), {database}));

        const xcb_window_t form1 = startLabcard();
        QVERIFY(form1);
        QTRY_VERIFY(m_desktop.pixel(kPanel1) == kPanelRing);
        QTRY_COMPARE(m_desktop.activeWindow(), form1);
        type(QStringLiteral("Class7"));
        key(QStringLiteral("Tab")); // the computer's number, as the administrator set it
        key(QStringLiteral("Tab"));
        type(QStringLiteral("Student Li"));
        click(kPanel1 + QPoint(421 + 35, 224 + 14));
        // The status bar follows at once; the row comes with the delivery part's round.
        QTRY_VERIFY_WITH_TIMEOUT(m_desktop.pixel(kStatusBar.topLeft() + QPoint(2, 2)) ==
                                     QColor(0x7B, 0x7B, 0x7B),
                                 10000);
        QVERIFY(runAsRoot(admin, {QStringLiteral("queue"), QStringLiteral("deliver")}));
        QCOMPARE(registrations(database),
                 (QList<QStringList>{{QStringLiteral("Class7"), QStringLiteral("PC-07"),
                                      QStringLiteral("Student Li")}}));

        // Registering needed no right over the computer's settings, and gave none.
        QVERIFY(!runAsUser(admin, {QStringLiteral("machine"), QStringLiteral("set-unit"),
                                   QStringLiteral("1002")}));
        QVERIFY(!runAsUser(QStringLiteral("sh"),
                           {QStringLiteral("-c"), QStringLiteral("echo x >>") + database}));
        QProcess show;
        show.setProcessEnvironment(environment());
        show.start(admin, {QStringLiteral("machine"), QStringLiteral("show")});
        QVERIFY(show.waitForFinished(30000));
        QVERIFY(
            QString::fromUtf8(show.readAllStandardOutput()).contains(QStringLiteral("dwid: 1001")));
    }
};

QTEST_GUILESS_MAIN(TestDesktopOpenbox)
#include "tst_desktop_openbox.moc"
