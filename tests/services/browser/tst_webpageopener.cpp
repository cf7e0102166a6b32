/*
 * Tests the web page opener made by createWebPageOpener, with the browser replaced by /bin/sh
 * scripts written into a fresh temporary folder for each test. writeProgram writes such a script,
 * recordingBody makes it append its arguments to the record file, and runs() reads that file back
 * as one argument list per start. The tests cover how a command line with %u is split and filled
 * in, which addresses are rejected with a Failure, and starting the desktop's default browser
 * through xdg-open in XDG folders redirected by EnvironmentOverride. They also cover
 * desktopExecArguments, failures to start, and a slow browser that is not waited for and is reaped
 * by a later call. Browsers start asynchronously, so results are awaited with the QTRY_ macros.
 */
#include "services/Failure.h"
#include "services/browser/DesktopBrowser.h"
#include "services/browser/WebPageOpener.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Sets environment variables for one test and puts the old values back after it.
class EnvironmentOverride {
public:
    // For each remembered name, a saved value is put back and a variable that was unset before is
    // unset again.
    ~EnvironmentOverride() {
        for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
            if (it.value())
                qputenv(it.key().constData(), *it.value());
            else
                qunsetenv(it.key().constData());
        }
    }
    void set(const char* name, const QString& value) {
        // Remembered before the change, so the value from before the test is the one restored.
        remember(name);
        qputenv(name, value.toLocal8Bit());
    }
    void unset(const char* name) {
        remember(name);
        qunsetenv(name);
    }

private:
    void remember(const char* name) {
        // Only the first call for a name records it, so setting the same name twice still restores
        // the original value. The optional separates "unset" from "set to an empty value".
        if (!m_saved.contains(name))
            m_saved.insert(name, qEnvironmentVariableIsSet(name)
                                     ? std::optional<QByteArray>(qgetenv(name))
                                     : std::nullopt);
    }
    QHash<QByteArray, std::optional<QByteArray>> m_saved;
};

} // namespace

// The browser is replaced by small programs that record how they were started: each run appends
// the word RUN and then its arguments, each ended by a zero byte, to a record file.
class TestWebPageOpener : public QObject {
    Q_OBJECT
private slots:
    void init() {
        // Resetting deletes the previous test's folder and everything in it, including its record
        // file and scripts.
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        // The record file does not exist until a program runs. runs() returns an empty list for a
        // missing file.
        m_record = m_dir->filePath(u"record"_s);
    }

    void addressArrivesAsOneArgument_data() {
        QTest::addColumn<QString>("command"); // %1 stands for the recording program
        QTest::addColumn<QString>("url");
        QTest::addColumn<QStringList>("arguments");

        const QString plain = u"http://example.org/page?a=1&b=2"_s;
        // Blanks, quotes, command substitution, backticks, a pipe and a redirection. If a shell
        // interpreted any of them, a file named pwned would appear, and the test checks that none
        // does.
        const QString hostile = u"http://x/a b \"q\" 'p'; $(touch pwned) `touch pwned` | > pwned"_s;
        QTest::newRow("plain") << u"%1 %u"_s << plain << QStringList{plain};
        QTest::newRow("blanks, quotes, ; and $(...)")
            << u"%1 %u"_s << hostile << QStringList{hostile};
        QTest::newRow("Chinese and a line break")
            << u"%1 %u"_s << u"http://x/?q=学号\nx"_s << QStringList{u"http://x/?q=学号\nx"_s};
        // Options before and after %u keep their places, and the address takes the place of %u.
        QTest::newRow("options around %u") << u"%1 --new-window %u --private"_s << plain
                                           << QStringList{u"--new-window"_s, plain, u"--private"_s};
        // %u inside a word is replaced in place, and the result stays one argument.
        QTest::newRow("%u inside a word")
            << u"%1 --url=%u"_s << hostile << QStringList{u"--url="_s + hostile};
        // Without %u the address is added as the last argument.
        QTest::newRow("no %u: address appended")
            << u"%1 -n"_s << plain << QStringList{u"-n"_s, plain};
        QTest::newRow("quoted word in the command")
            << u"%1 \"two words\" %u"_s << plain << QStringList{u"two words"_s, plain};
        // The address comes from the database: it is never an option, nor anything but a web page.
        QTest::newRow("address like an option")
            << u"%1 %u"_s << u"--remote-debugging-port=9222"_s
            << QStringList{u"http://--remote-debugging-port=9222"_s};
        QTest::newRow("no scheme: http")
            << u"%1 %u"_s << u"www.example.org/a"_s << QStringList{u"http://www.example.org/a"_s};
        QTest::newRow("host and port, no scheme")
            << u"%1 %u"_s << u"localhost:8080/x"_s << QStringList{u"http://localhost:8080/x"_s};
        QTest::newRow("dotted host and port, no scheme")
            << u"%1 %u"_s << u"example.org:8080"_s << QStringList{u"http://example.org:8080"_s};
        QTest::newRow("blank before the scheme")
            << u"%1 %u"_s << u" http://x/"_s << QStringList{u" http://x/"_s};
        QTest::newRow("blanks before an address without scheme")
            << u"%1 %u"_s << u" \t www.example.org/a"_s
            << QStringList{u"http://www.example.org/a"_s};
        // An address of blanks only behaves like an empty one: %u produces no argument at all.
        QTest::newRow("only blanks: as an empty address") << u"%1 %u"_s << u"  "_s << QStringList{};
        QTest::newRow("upper-case https")
            << u"%1 %u"_s << u"HTTPS://x/"_s << QStringList{u"HTTPS://x/"_s};
        // An empty address starts the browser on its own start page.
        QTest::newRow("empty address") << u"%1 %u"_s << QString() << QStringList{};
        QTest::newRow("empty address, no %u") << u"%1 -n"_s << QString() << QStringList{u"-n"_s};
    }
    void addressArrivesAsOneArgument() {
        QFETCH(QString, command);
        QFETCH(QString, url);
        QFETCH(QStringList, arguments);
        // A program path with a blank in it, quoted in the command line.
        const QString program = writeProgram(u"my browser"_s, recordingBody());
        // The program's path is put in quotes in place of %1, so "%1 %u" becomes "\"<dir>/my
        // browser\" %u".
        const auto opener = createWebPageOpener(command.arg(u"\"%1\""_s.arg(program)));
        opener->OpenUrlInBrowser(url);
        // QTRY waits for the record, because the browser starts asynchronously.
        QTRY_COMPARE(runs().size(), 1);
        QCOMPARE(runs().first(), arguments);
        // Checks the temporary folder and the current folder, the two places a stray command would
        // most likely create the file.
        QVERIFY(!QFile::exists(m_dir->filePath(u"pwned"_s)));
        QVERIFY(!QFile::exists(QDir::current().filePath(u"pwned"_s)));
    }

    void addressThatIsNoWebPage_data() {
        QTest::addColumn<QString>("url");
        QTest::newRow("file") << u"file:///etc/passwd"_s;
        QTest::newRow("upper-case file") << u"FILE:///bin/sh"_s;
        QTest::newRow("smb") << u"smb://server/share/x.exe"_s;
        QTest::newRow("ftp") << u"ftp://example.org/"_s;
        QTest::newRow("blank before file") << u" file:///etc/passwd"_s;
        // A scheme without "//" is still a scheme.
        QTest::newRow("mailto") << u"mailto:a@b"_s;
        QTest::newRow("tel") << u"tel:123"_s;
        QTest::newRow("file with one slash") << u"file:/x"_s;
        QTest::newRow("javascript") << u"javascript:alert(1)"_s;
    }
    void addressThatIsNoWebPage() {
        QFETCH(QString, url);
        const QString program = writeProgram(u"browser"_s, recordingBody());
        const auto opener = createWebPageOpener(program + u" %u"_s);
        try {
            opener->OpenUrlInBrowser(url);
            QFAIL("the address was handed to the browser");
        } catch (const Failure& failure) {
            // The failure's text names the rejected address.
            QVERIFY2(failure.message().contains(url), qPrintable(failure.message()));
        }
        // Nothing was started, so the record file was never written.
        QVERIFY(runs().isEmpty());
    }

    // xdg-open cannot start a browser without an address: an empty or blank one starts the
    // desktop's default browser as its desktop entry says, on the browser's start page. The
    // default browser here is a recording program registered in XDG folders of the test's own.
    void emptyAddressStartsTheDesktopBrowser_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QStringList>("arguments");
        // The test desktop entry's Exec is "--new-window %u". With no address, %u gives nothing
        // and only --new-window remains.
        const QStringList noPage{u"--new-window"_s};
        QTest::newRow("default command, empty address") << QString() << QString() << noPage;
        QTest::newRow("default command, blanks only") << QString() << u" \t "_s << noPage;
        // Naming xdg-open explicitly in the settings takes the same desktop path as the default
        // command.
        QTest::newRow("xdg-open named in the settings")
            << u"/usr/bin/xdg-open %u"_s << QString() << noPage;
        // The same desktop, reached through xdg-open itself when there is an address.
        QTest::newRow("default command, an address")
            << QString() << u"http://a/"_s << QStringList{u"--new-window"_s, u"http://a/"_s};
    }
    void emptyAddressStartsTheDesktopBrowser() {
        QFETCH(QString, command);
        QFETCH(QString, url);
        QFETCH(QStringList, arguments);
        EnvironmentOverride environment;
        // The default browser is set up before the opener is created, and the environment is
        // restored when the test ends.
        registerDesktopBrowser(environment, u"labcard-test-browser.desktop"_s);
        const auto opener = createWebPageOpener(command);
        try {
            opener->OpenUrlInBrowser(url);
        } catch (const Failure& failure) {
            QFAIL(qPrintable(failure.message()));
        }
        QTRY_COMPARE(runs().size(), 1);
        QCOMPARE(runs().first(), arguments);
    }

    void noDesktopBrowserIsAFailure() {
        EnvironmentOverride environment;
        // An empty id sets up the XDG folders but writes no desktop entry and no mimeapps.list, so
        // no default browser exists.
        registerDesktopBrowser(environment, QString());
        const auto opener = createWebPageOpener(QString());
        try {
            opener->OpenUrlInBrowser(QString());
            QFAIL("the call reported success");
        } catch (const Failure& failure) {
            QVERIFY2(failure.message().contains(u"No default web browser"_s),
                     qPrintable(failure.message()));
        }
        QVERIFY(runs().isEmpty());
    }

    void desktopExecArguments_data() {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QStringList>("arguments");
        // Field codes for URLs and files are dropped. %c becomes the name, %i becomes --icon
        // followed by the icon, %k becomes the entry's path and %% becomes %.
        QTest::newRow("URL field codes dropped")
            << u"firefox-esr %u"_s << QStringList{u"firefox-esr"_s};
        QTest::newRow("file lists dropped, options kept")
            << u"chromium --incognito %U %F"_s << QStringList{u"chromium"_s, u"--incognito"_s};
        QTest::newRow("quoted program with a blank")
            << u"\"/opt/my browser/run\" --new %u"_s
            << QStringList{u"/opt/my browser/run"_s, u"--new"_s};
        QTest::newRow("escapes inside quotes")
            << u"b \"a \\\"q\\\" \\\\ \\$x\""_s << QStringList{u"b"_s, u"a \"q\" \\ $x"_s};
        QTest::newRow("name, icon, entry and percent sign")
            << u"b --class=%c %i --from %k 100%%"_s
            << QStringList{u"b"_s,      u"--class=Web"_s, u"--icon"_s, u"web-icon"_s,
                           u"--from"_s, u"/e.desktop"_s,  u"100%"_s};
        QTest::newRow("blank value") << u"  "_s << QStringList{};
    }
    void desktopExecArguments() {
        QFETCH(QString, exec);
        QFETCH(QStringList, arguments);
        // The global-scope qualifier calls the free function rather than this test slot of the
        // same name.
        QCOMPARE(::desktopExecArguments(exec, u"Web"_s, u"web-icon"_s, u"/e.desktop"_s), arguments);
    }

    // Two calls with the same address start two browsers; repeated calls are not merged.
    void eachCallStartsOneMoreBrowser() {
        const QString program = writeProgram(u"browser"_s, recordingBody());
        const auto opener = createWebPageOpener(program + u" %u"_s);
        opener->OpenUrlInBrowser(u"http://a/"_s);
        opener->OpenUrlInBrowser(u"http://a/"_s);
        QTRY_COMPARE(runs().size(), 2);
        QCOMPARE(runs(), (QList<QStringList>{{u"http://a/"_s}, {u"http://a/"_s}}));
    }

    void browserThatCannotStart_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("named"); // what the failure's text must name
        QTest::newRow("missing program")
            << u"/nonexistent/browser %u"_s << u"/nonexistent/browser"_s;
        QTest::newRow("missing program on PATH")
            << u"labcard-no-such-browser --new %u"_s << u"labcard-no-such-browser"_s;
        // The script exits with code 3 at once, and this also counts as a browser that cannot
        // start. Its path contains "failing".
        QTest::newRow("exits with an error at once") << u"@failing %u"_s << u"failing"_s;
        QTest::newRow("not executable") << u"@plain %u"_s << u"plain"_s;
        // An empty quoted program name. The failure then names the whole command line.
        QTest::newRow("no program in the command line") << u"\"\" %u"_s << u"\"\" %u"_s;
    }
    void browserThatCannotStart() {
        QFETCH(QString, command);
        QFETCH(QString, named);
        const QString failing = writeProgram(u"failing"_s, u"exit 3\n"_s);
        const QString plain = writeProgram(u"plain"_s, recordingBody());
        // Leaves only read and write for the owner, so the script can no longer be executed.
        QVERIFY(QFile::setPermissions(plain, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        // The @ placeholders become the real script paths, which lie in this test's temporary
        // folder.
        command.replace(u"@failing"_s, failing).replace(u"@plain"_s, plain);

        const auto opener = createWebPageOpener(command);
        try {
            opener->OpenUrlInBrowser(u"http://a/"_s);
            QFAIL("the call reported success");
        } catch (const Failure& failure) {
            QVERIFY2(failure.message().contains(named), qPrintable(failure.message()));
        }
        // The failing script records nothing and the plain script never runs, so the record stays
        // empty.
        QVERIFY(runs().isEmpty());
    }

    // The call returns while the browser is still busy, and the browser lives on; once it has
    // ended, a later call reaps it so that no zombie stays behind.
    void slowBrowserIsNotWaitedFor() {
        const QString browser = writeProgram(
            u"browser"_s, u"case \"$1\" in *slow*) sleep 5 ;; esac\n"_s + recordingBody());
        const auto opener = createWebPageOpener(browser + u" %u"_s);
        opener->OpenUrlInBrowser(u"http://slow/"_s);
        // The record is still missing right after the call, so the call returned before the
        // 5-second sleep ended.
        QVERIFY(!QFile::exists(m_record));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_record), 30000);
        QCOMPARE(runs(), QList<QStringList>{{u"http://slow/"_s}});

        // Waits until the finished child is a zombie, or until no child is left at all.
        QTRY_VERIFY_WITH_TIMEOUT(!zombieChildren().isEmpty() || !hasChildren(), 30000);
        // This call has to reap the earlier, finished child.
        opener->OpenUrlInBrowser(u"http://fast/"_s);
        QCOMPARE(zombieChildren(), QList<int>{});
        QCOMPARE(runs().size(), 2);
    }

private:
    // XDG folders of the test's own with `desktopId` as the default web browser (none when
    // empty): its desktop entry starts the recording program with --new-window.
    void registerDesktopBrowser(EnvironmentOverride& environment, const QString& desktopId) {
        // Both folders lie in this test's temporary folder, so nothing outside it is read or
        // changed.
        const QString data = m_dir->filePath(u"data"_s);
        const QString config = m_dir->filePath(u"config"_s);
        QVERIFY(QDir().mkpath(data + u"/applications"_s));
        QVERIFY(QDir().mkpath(config));
        environment.set("XDG_DATA_HOME", data);
        environment.set("XDG_CONFIG_HOME", config);
        // Points the system-wide data and config folders at a path that is never created, so
        // installed desktop entries and defaults are not found.
        environment.set("XDG_DATA_DIRS", m_dir->filePath(u"none"_s));
        environment.set("XDG_CONFIG_DIRS", m_dir->filePath(u"none"_s));
        // The generic desktop of xdg-utils, which needs no session; xdg-open only looks at
        // whether a display is named.
        for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                 "GNOME_DESKTOP_SESSION_ID", "BROWSER", "DBUS_SESSION_BUS_ADDRESS"})
            environment.unset(name);
        // A display name is set only when none is present, and that name need not refer to a real
        // display.
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            environment.set("DISPLAY", u":labcard-none"_s);
        if (desktopId.isEmpty())
            return;
        const QString program = writeProgram(u"browser"_s, recordingBody());
        QFile entry(data + u"/applications/"_s + desktopId);
        QVERIFY(entry.open(QIODevice::WriteOnly));
        // The Exec line starts the recording script with --new-window before the address code.
        entry.write((u"[Desktop Entry]\nType=Application\nName=Test browser\nExec="_s + program +
                     u" --new-window %u\n"_s)
                        .toUtf8());
        entry.close();
        QFile mimeApps(config + u"/mimeapps.list"_s);
        QVERIFY(mimeApps.open(QIODevice::WriteOnly));
        // Registers the entry as the handler for both the http and https schemes.
        mimeApps.write((u"[Default Applications]\nx-scheme-handler/http="_s + desktopId +
                        u"\nx-scheme-handler/https="_s + desktopId + u"\n"_s)
                           .toUtf8());
    }

    // printf writes RUN and then each argument, each followed by a zero byte, and appends them to
    // the record path quoted in single quotes. QString::arg fills only %1 and leaves printf's %s
    // alone.
    QString recordingBody() const { return u"printf '%s\\0' RUN \"$@\" >> '%1'\n"_s.arg(m_record); }

    // Returns an empty path when the file cannot be opened. The script is executable by its owner
    // only.
    QString writeProgram(const QString& name, const QString& body) {
        const QString path = m_dir->filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write((u"#!/bin/sh\n"_s + body).toUtf8());
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ExeOwner);
        return path;
    }

    QList<QStringList> runs() const {
        QFile file(m_record);
        QList<QStringList> result;
        if (!file.open(QIODevice::ReadOnly))
            return result;
        // Splitting on zero bytes leaves one empty piece after the final terminator, and the next
        // line removes it.
        QList<QByteArray> fields = file.readAll().split('\0');
        fields.removeLast(); // every field ends in a zero byte
        for (const QByteArray& field : fields) {
            // Each RUN starts a new list, and fields before the first RUN are ignored. For
            // example, "RUN\0a\0RUN\0" gives the lists [a] and [].
            if (field == "RUN")
                result.append(QStringList());
            else if (!result.isEmpty())
                result.last().append(QString::fromUtf8(field));
        }
        return result;
    }

    // This process's children, read from /proc: pid and state.
    static QList<QPair<int, char>> children() {
        QList<QPair<int, char>> out;
        const QStringList entries = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& entry : entries) {
            bool numeric = false;
            const int pid = entry.toInt(&numeric);
            if (!numeric)
                continue;
            QFile stat(u"/proc/%1/stat"_s.arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray line = stat.readAll();
            // The command name in parentheses may itself contain blanks or ')', so the last ')' is
            // used. After ") " come the state field and then the parent's pid.
            const qsizetype close = line.lastIndexOf(')');
            if (close < 0)
                continue;
            const QList<QByteArray> rest = line.mid(close + 2).split(' ');
            // Only processes whose parent pid is this process are kept, and '?' stands for an
            // empty state field.
            if (rest.size() >= 2 && rest.at(1).toInt() == getpid())
                out.append({pid, rest.at(0).isEmpty() ? '?' : rest.at(0).at(0)});
        }
        return out;
    }
    static QList<int> zombieChildren() {
        QList<int> zombies;
        for (const auto& [pid, state] : children()) {
            if (state == 'Z')
                zombies.append(pid);
        }
        return zombies;
    }
    // True while any child, running or zombie, is left.
    static bool hasChildren() { return !children().isEmpty(); }

    // Replaced in init for each test; the folder is deleted with its contents when replaced.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The path of the record file that every recording script appends to.
    QString m_record;
};

QTEST_GUILESS_MAIN(TestWebPageOpener)
#include "tst_webpageopener.moc"
