// labcard on a Wayland session: weston's headless compositor of the test's own, with and without
// its Xwayland, labcard started there as on a lab computer (as an ordinary user when the test
// runs as root, the compositor too). labcard must not pretend to lock such a session: it ends
// with its own exit status, having written why to the standard error stream (and the system
// log), in the language of its settings, and where an X server can show it (Xwayland), in the
// error box, which the test finds on that server and closes; no lock screen appears there. Beside
// a real X server (Xvfb with openbox, as the openbox desktop test has) a stray compositor socket
// does not stop it.
// Skipped where weston is not installed.

#include "LabUser.h"
#include "OpenboxDesktop.h"
#include "TestEnvironment.h"
#include "app/WaylandSession.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <pwd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

QString labcardPath() {
    const QString prefix = qEnvironmentVariable("LABCARD_TEST_PREFIX");
    if (!prefix.isEmpty())
        return prefix + QStringLiteral("/bin/labcard");
    return qEnvironmentVariable("LABCARD_BINARY_DIR") + QStringLiteral("/labcard");
}

template <typename Condition> bool waitFor(Condition condition, int milliseconds = 20000) {
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(50);
    }
    return true;
}

void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// A client of an X server that looks for top-level windows by name and closes them as a window
// manager's close button does.
class XClient {
public:
    explicit XClient(const QString& display)
        : m_connection(xcb_connect(display.toLatin1().constData(), nullptr)) {}
    ~XClient() { xcb_disconnect(m_connection); }
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool connected() const { return xcb_connection_has_error(m_connection) == 0; }

    // A mapped window with this name anywhere in the tree (a window manager's frame holds the
    // client window one level down), or 0.
    xcb_window_t findViewable(const QString& windowName) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        return search(root, windowName.toUtf8());
    }

    void close(xcb_window_t window) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(m_connection);
    }

private:
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection,
            xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    }

    QByteArray name(xcb_window_t window) {
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(m_connection,
                                   xcb_get_property(m_connection, 0, window, atom("_NET_WM_NAME"),
                                                    atom("UTF8_STRING"), 0, 1024),
                                   nullptr);
        QByteArray result;
        if (reply && xcb_get_property_value_length(reply) > 0)
            result = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                                xcb_get_property_value_length(reply));
        std::free(reply);
        return result;
    }

    bool viewable(xcb_window_t window) {
        xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
        const bool result = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return result;
    }

    xcb_window_t search(xcb_window_t parent, const QByteArray& wanted) {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, parent), nullptr);
        if (!tree)
            return 0;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        const int count = xcb_query_tree_children_length(tree);
        xcb_window_t found = 0;
        for (int i = 0; i < count && !found; ++i) {
            if (name(children[i]) == wanted && viewable(children[i]))
                found = children[i];
            else
                found = search(children[i], wanted);
        }
        std::free(tree);
        return found;
    }

    xcb_connection_t* m_connection;
};

struct Run {
    int exitCode = -1;
    QString errorText;
};

} // namespace

class TestDesktopWayland : public QObject {
    Q_OBJECT

private:
    User m_user;
    std::unique_ptr<QTemporaryDir> m_dir;
    QProcess m_weston;
    QString m_xwaylandDisplay;

    QString work(const QString& name) const { return m_dir->filePath(name); }
    QString socketName() const { return QStringLiteral("labcard-test-wayland"); }

    // weston's headless compositor with the session's runtime folder; with `xwayland` the X server
    // it runs for X11 programs, whose display it names in its log.
    void startWeston(bool xwayland) {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(QFile::setPermissions(m_dir->path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QCOMPARE(chown(QFile::encodeName(m_dir->path()).constData(), m_user.uid, m_user.gid), 0);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir->path());
        env.insert(QStringLiteral("HOME"), m_dir->path());
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        m_weston.setProcessEnvironment(env);
        m_weston.setProcessChannelMode(QProcess::MergedChannels);
        QStringList words = m_user.asUser + QStringList{
                                                QStringLiteral("weston"),
                                                QStringLiteral("--backend=headless-backend.so"),
                                                QStringLiteral("--socket=") + socketName(),
                                                QStringLiteral("--idle-time=0"),
                                            };
        if (xwayland)
            words.append(QStringLiteral("--xwayland"));
        m_weston.start(words.takeFirst(), words);
        QVERIFY(m_weston.waitForStarted(10000));
        QByteArray log;
        const QRegularExpression listening(QStringLiteral("xserver listening on display (:\\d+)"));
        const bool ready = waitFor([&] {
            log += m_weston.readAll();
            if (xwayland) {
                const QRegularExpressionMatch match = listening.match(QString::fromUtf8(log));
                if (match.hasMatch())
                    m_xwaylandDisplay = match.captured(1);
            }
            return m_weston.state() == QProcess::NotRunning ||
                   (QFile::exists(work(socketName())) &&
                    (!xwayland || !m_xwaylandDisplay.isEmpty()));
        });
        QVERIFY2(ready && m_weston.state() == QProcess::Running, log.constData());
        if (xwayland && m_user.uid != getuid()) {
            // Xwayland lets in its own user only: the test looks at it as itself.
            QProcess xhost;
            env.insert(QStringLiteral("DISPLAY"), m_xwaylandDisplay);
            xhost.setProcessEnvironment(env);
            QStringList grant =
                m_user.asUser + QStringList{
                                    QStringLiteral("xhost"),
                                    QStringLiteral("+si:localuser:") +
                                        QString::fromLocal8Bit(getpwuid(getuid())->pw_name),
                                };
            xhost.start(grant.takeFirst(), grant);
            QVERIFY(xhost.waitForFinished(30000));
            QCOMPARE(xhost.exitCode(), 0);
        }
    }

    void writeSettings(const QString& language) {
        QFile conf(work(QStringLiteral("labcard.conf")));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("Database=sqlite\n"
                   "SqlitePath=labcard.db\n"
                   "RegistrationPageUrl=http://platform.example/reg\n"
                   "BrowserCommand=true %u\n"
                   "Language=" +
                   language.toUtf8() + "\n");
        conf.close();
        QCOMPARE(chown(QFile::encodeName(conf.fileName()).constData(), m_user.uid, m_user.gid), 0);
    }

    // labcard's environment: the session's variables as given, nothing of the test's own.
    QProcessEnvironment labcardEnvironment(const QMap<QString, QString>& session) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name :
             {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "QT_QPA_PLATFORM", "XAUTHORITY",
              "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("HOME"), m_dir->path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir->path());
        env.insert(QStringLiteral("LABCARD_CONFIG"), work(QStringLiteral("labcard.conf")));
        env.insert(QStringLiteral("LABCARD_MACHINE_STORE"), work(QStringLiteral("machine.reg")));
        for (auto it = session.begin(); it != session.end(); ++it)
            env.insert(it.key(), it.value());
        return env;
    }

    // Runs labcard to its end. Where `boxDisplay` is given, its box named `caption` must come up
    // there, with no lock screen beside it, and is closed.
    Run runLabcard(const QProcessEnvironment& env, const QString& boxDisplay,
                   const QString& caption) {
        Run run;
        QProcess labcard;
        labcard.setProcessEnvironment(env);
        QStringList words = m_user.asUser + QStringList{labcardPath()};
        labcard.start(words.takeFirst(), words);
        [&] {
            QVERIFY(labcard.waitForStarted(10000));
            if (boxDisplay.isEmpty())
                return;
            XClient x(boxDisplay);
            QVERIFY(x.connected());
            xcb_window_t box = 0;
            QVERIFY2(waitFor([&] {
                         box = x.findViewable(caption);
                         return box != 0 || labcard.state() == QProcess::NotRunning;
                     }) &&
                         box != 0,
                     "no box on the X server");
            QCOMPARE(x.findViewable(QStringLiteral("Form1")), xcb_window_t(0));
            // A close that comes while the compositor is still taking the window in may be lost:
            // closed again, as a user would, until the program ends.
            QVERIFY2(waitFor([&] {
                         x.close(box);
                         labcard.waitForFinished(500);
                         return labcard.state() == QProcess::NotRunning;
                     }),
                     "the box did not close");
        }();
        if (labcard.state() != QProcess::NotRunning && !labcard.waitForFinished(30000)) {
            stop(labcard);
            QTest::qFail("labcard did not end", __FILE__, __LINE__);
        }
        run.errorText = QString::fromUtf8(labcard.readAllStandardError());
        if (labcard.exitStatus() == QProcess::NormalExit)
            run.exitCode = labcard.exitCode();
        return run;
    }

    static QString expectedLine(const QString& language) {
        return language == QLatin1String("en")
                   ? QStringLiteral("labcard ends: it needs an X11 session")
                   : QStringLiteral("labcard 退出：本程序需要 X11 会话");
    }
    static QString caption(const QString& language) {
        return language == QLatin1String("en") ? QStringLiteral("Computer Use Card")
                                               : QStringLiteral("上机登记卡");
    }

private slots:
    void initTestCase() {
        LABCARD_REQUIRE_SERVICE(!QStandardPaths::findExecutable(QStringLiteral("weston")).isEmpty(),
                                "weston (the Wayland compositor)");
        const auto user = labUser();
        QVERIFY2(user, "no ordinary user to run the session as");
        m_user = *user;
    }

    void cleanup() {
        stop(m_weston);
        m_xwaylandDisplay.clear();
        m_dir.reset();
    }

    // Which environments count as a Wayland session before Qt is asked for a platform.
    void sessionFromEnvironment_data() {
        QTest::addColumn<QByteArray>("sessionType");
        QTest::addColumn<QByteArray>("waylandDisplay");
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QByteArray>("platform");
        QTest::addColumn<bool>("wayland");
        QTest::newRow("X11 login")
            << QByteArray("x11") << QByteArray() << QByteArray(":0") << QByteArray() << false;
        QTest::newRow("Wayland login") << QByteArray("wayland") << QByteArray("wayland-0")
                                       << QByteArray(":0") << QByteArray() << true;
        QTest::newRow("Wayland login, forced onto xcb")
            << QByteArray("wayland") << QByteArray("wayland-0") << QByteArray(":0")
            << QByteArray("xcb") << true;
        QTest::newRow("Qt told to try Wayland first")
            << QByteArray("x11") << QByteArray() << QByteArray(":0") << QByteArray("wayland;xcb")
            << true;
        QTest::newRow("compositor without an X server")
            << QByteArray() << QByteArray("wayland-0") << QByteArray() << QByteArray() << true;
        QTest::newRow("test's Xvfb beside a stray compositor socket")
            << QByteArray() << QByteArray("wayland-0") << QByteArray(":55") << QByteArray("xcb")
            << false;
        QTest::newRow("X server started from a console")
            << QByteArray("tty") << QByteArray() << QByteArray(":1") << QByteArray() << false;
    }
    void sessionFromEnvironment() {
        QFETCH(QByteArray, sessionType);
        QFETCH(QByteArray, waylandDisplay);
        QFETCH(QByteArray, display);
        QFETCH(QByteArray, platform);
        QFETCH(bool, wayland);
        QCOMPARE(isWaylandSession({sessionType, waylandDisplay, display, platform}), wayland);
    }

    // labcard on weston, with and without Xwayland, under the environments a session gives it.
    void endsOnWeston_data() {
        // The X server in DISPLAY: none, weston's Xwayland, or one named that does not answer.
        QTest::addColumn<QString>("xServer");
        QTest::addColumn<QString>("sessionType");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("language");
        const QString none, xwayland = QStringLiteral("Xwayland"), gone = QStringLiteral(":999");
        const QString wayland = QStringLiteral("wayland"), zh = QStringLiteral("zh"),
                      en = QStringLiteral("en");
        // Without Xwayland: nothing can show a box; without the check Qt aborts.
        QTest::newRow("compositor only") << none << QString() << QString() << zh;
        QTest::newRow("compositor only, Wayland login") << none << wayland << QString() << en;
        // Qt's X11 platform gives up on the X server named: without another platform to fall back
        // to, Qt aborts.
        QTest::newRow("compositor only, Wayland login, X server gone")
            << gone << wayland << QString() << zh;
        // With Xwayland: without the check the lock screen comes up there, and is no lock.
        QTest::newRow("Xwayland, no session type") << xwayland << QString() << QString() << en;
        QTest::newRow("Xwayland, Wayland login") << xwayland << wayland << QString() << zh;
        QTest::newRow("Xwayland, Wayland login, forced onto xcb")
            << xwayland << wayland << QStringLiteral("xcb") << en;
    }
    void endsOnWeston() {
        QFETCH(QString, xServer);
        QFETCH(QString, sessionType);
        QFETCH(QString, platform);
        QFETCH(QString, language);
        const bool xwayland = xServer == QLatin1String("Xwayland");
        startWeston(xwayland);
        if (QTest::currentTestFailed())
            return;
        writeSettings(language);
        QMap<QString, QString> session{{QStringLiteral("WAYLAND_DISPLAY"), socketName()}};
        if (!xServer.isEmpty())
            session.insert(QStringLiteral("DISPLAY"), xwayland ? m_xwaylandDisplay : xServer);
        if (!sessionType.isEmpty())
            session.insert(QStringLiteral("XDG_SESSION_TYPE"), sessionType);
        if (!platform.isEmpty())
            session.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);

        const Run run =
            runLabcard(labcardEnvironment(session), m_xwaylandDisplay, caption(language));
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(run.errorText.contains(expectedLine(language)), qPrintable(run.errorText));
        QCOMPARE(run.exitCode, kExitWaylandSession);
    }

    // A compositor's socket left in the environment beside a real X server: labcard goes on there
    // (to its settings, missing here, whose error box ends it as everywhere).
    void goesOnBesideStrayCompositorSocket() {
        OpenboxDesktop desktop;
        const QString failure = desktop.start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QString display = desktop.display();
        startWeston(false);
        if (QTest::currentTestFailed())
            return;
        const Run run = runLabcard(
            labcardEnvironment({{QStringLiteral("DISPLAY"), display},
                                {QStringLiteral("WAYLAND_DISPLAY"), socketName()},
                                // no settings file: the box in the system's language
                                {QStringLiteral("LC_ALL"), QString()},
                                {QStringLiteral("LC_MESSAGES"), QString()},
                                {QStringLiteral("LANG"), QStringLiteral("zh_CN.UTF-8")}}),
            display, caption(QStringLiteral("zh")));
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(!run.errorText.contains(expectedLine(QStringLiteral("zh"))),
                 qPrintable(run.errorText));
        QCOMPARE(run.exitCode, 1);
    }
};

QTEST_GUILESS_MAIN(TestDesktopWayland)
#include "tst_desktop_wayland.moc"
