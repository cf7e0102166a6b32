/*
 * Drives the web page opener against fake browsers: shell scripts written into a fresh temporary
 * directory, which record their arguments so each test can compare exactly what the browser
 * received. The cases cover how the command line is split and where the address goes, which
 * addresses are refused, and failures to start. They also check that a slow browser is neither
 * waited for nor left behind as a zombie. Browsers run as child processes, so tests that expect a
 * run poll the record with QTRY instead of reading it once.
 */
#include "services/Failure.h"
#include "services/WebPageOpener.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

// The browser is replaced by small programs that record how they were started: each run appends
// the word RUN and then its arguments, each ended by a zero byte, to a record file.
class TestWebPageOpener : public QObject {
    Q_OBJECT
private slots:
    // A new QTemporaryDir before each test function and data row keeps one row's record and
    // programs out of the next; resetting the pointer removes the previous directory.
    void init() {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        m_record = m_dir->filePath(u"record"_s);
    }

    void addressArrivesAsOneArgument_data() {
        QTest::addColumn<QString>("command"); // %1 stands for the recording program
        QTest::addColumn<QString>("url");
        QTest::addColumn<QStringList>("arguments");

        const QString plain = u"http://example.org/page?a=1&b=2"_s;
        // Each shell-special character here would run `touch pwned` if a shell interpreted the
        // address; the test checks that no such file appears.
        const QString hostile = u"http://x/a b \"q\" 'p'; $(touch pwned) `touch pwned` | > pwned"_s;
        QTest::newRow("plain") << u"%1 %u"_s << plain << QStringList{plain};
        QTest::newRow("blanks, quotes, ; and $(...)")
            << u"%1 %u"_s << hostile << QStringList{hostile};
        QTest::newRow("Chinese and a line break")
            << u"%1 %u"_s << u"http://x/?q=学号\nx"_s << QStringList{u"http://x/?q=学号\nx"_s};
        QTest::newRow("options around %u") << u"%1 --new-window %u --private"_s << plain
                                           << QStringList{u"--new-window"_s, plain, u"--private"_s};
        QTest::newRow("%u inside a word")
            << u"%1 --url=%u"_s << hostile << QStringList{u"--url="_s + hostile};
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
        // The program path contains a blank and is put in quotes, e.g. "%1 %u" becomes "<dir>/my
        // browser" %u, so the opener must honour the quotes to find the program.
        const auto opener = createWebPageOpener(command.arg(u"\"%1\""_s.arg(program)));
        opener->OpenUrlInBrowser(url);
        // QTRY_COMPARE polls because the browser runs on its own; only once exactly one run is
        // recorded are its arguments compared.
        QTRY_COMPARE(runs().size(), 1);
        QCOMPARE(runs().first(), arguments);
        QVERIFY(!QFile::exists(m_dir->filePath(u"pwned"_s)));
        // The file is looked for both in the temporary directory and in the working directory,
        // where a shell started by the opener could also have run.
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
            QVERIFY2(failure.message().contains(url), qPrintable(failure.message()));
        }
        // Checked at once: a refused address must start no program at all.
        QVERIFY(runs().isEmpty());
    }

    // Two calls with the same address must give two runs: nothing is merged.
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
        // @failing and @plain are placeholders, replaced below by the paths of the programs the
        // test writes.
        QTest::newRow("exits with an error at once") << u"@failing %u"_s << u"failing"_s;
        QTest::newRow("not executable") << u"@plain %u"_s << u"plain"_s;
        // For a command whose program is empty, the failure must quote the whole command line.
        QTest::newRow("no program in the command line") << u"\"\" %u"_s << u"\"\" %u"_s;
    }
    void browserThatCannotStart() {
        QFETCH(QString, command);
        QFETCH(QString, named);
        const QString failing = writeProgram(u"failing"_s, u"exit 3\n"_s);
        const QString plain = writeProgram(u"plain"_s, recordingBody());
        // Dropping the execute bit makes plain a file that exists but cannot be started.
        QVERIFY(QFile::setPermissions(plain, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        command.replace(u"@failing"_s, failing).replace(u"@plain"_s, plain);

        const auto opener = createWebPageOpener(command);
        try {
            opener->OpenUrlInBrowser(u"http://a/"_s);
            QFAIL("the call reported success");
        } catch (const Failure& failure) {
            QVERIFY2(failure.message().contains(named), qPrintable(failure.message()));
        }
        // Neither program may record a run: failing's body is only `exit 3`, and plain never runs.
        QVERIFY(runs().isEmpty());
    }

    // The call returns while the browser is still busy, and the browser lives on; once it has
    // ended, a later call reaps it so that no zombie stays behind.
    void slowBrowserIsNotWaitedFor() {
        const QString browser = writeProgram(
            u"browser"_s, u"case \"$1\" in *slow*) sleep 5 ;; esac\n"_s + recordingBody());
        const auto opener = createWebPageOpener(browser + u" %u"_s);
        opener->OpenUrlInBrowser(u"http://slow/"_s);
        // The record must still be missing right after the call, which shows the call returned
        // within the browser's five-second sleep.
        QVERIFY(!QFile::exists(m_record));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_record), 30000);
        QCOMPARE(runs(), QList<QStringList>{{u"http://slow/"_s}});

        // Waits until the slow browser has ended: either it is a zombie awaiting reaping or it is
        // no longer a child at all. The next call must then leave no zombie.
        QTRY_VERIFY_WITH_TIMEOUT(!zombieChildren().isEmpty() || !hasChildren(), 30000);
        opener->OpenUrlInBrowser(u"http://fast/"_s);
        QCOMPARE(zombieChildren(), QList<int>{});
        QCOMPARE(runs().size(), 2);
    }

private:
    // printf repeats its format for each argument, so RUN and every argument each end in a zero
    // byte. QString::arg fills only %1, the record path, and leaves %s for printf.
    QString recordingBody() const { return u"printf '%s\\0' RUN \"$@\" >> '%1'\n"_s.arg(m_record); }

    // An empty path means the script could not be written; the #!/bin/sh line lets the system
    // start it through the shell.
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
        // Example: the bytes RUN\0a\0RUN\0 split into RUN, a, RUN and an empty field after the
        // last zero. That field is dropped, giving the runs [a] and [].
        QList<QByteArray> fields = file.readAll().split('\0');
        fields.removeLast(); // every field ends in a zero byte
        for (const QByteArray& field : fields) {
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
            // The command name in parentheses may itself contain blanks or ')', so the fields
            // after it are found from the last ')'.
            const qsizetype close = line.lastIndexOf(')');
            if (close < 0)
                continue;
            // Skipping ") " leaves the state letter, then the parent pid. For "812 (sh) Z 700 ..."
            // the state is Z and the parent is 700, which is compared with this process's pid.
            const QList<QByteArray> rest = line.mid(close + 2).split(' ');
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
    static bool hasChildren() { return !children().isEmpty(); }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_record;
};

QTEST_GUILESS_MAIN(TestWebPageOpener)
#include "tst_webpageopener.moc"
