/*
 * Tests the labcard-drop helper by running it as a child process with LABCARD_OFFLINE_DIR set to a
 * temporary folder, feeding a registration on stdin, and checking its exit code, its stdout and
 * stderr, and what stays in the drop folder. runProgram does each run; snapshot and statOf read
 * the folder afterwards, using lstat-style checks so that links show up as links. init empties the
 * temporary folder before every test and makes a fresh "drop" subfolder in it. The tests expect
 * these exit codes: 0 for success, 1 when the folder is wrong or a write fails, 2 for bad
 * arguments, 3 for bad input, 4 when the user's share is full and 5 when the folder is full. The
 * tests that act as other users need root and run a copy of the helper through setpriv.
 */
#include "DropText.h"
#include "TestFiles.h"

#include <QtTest>
#include <fcntl.h>
#include <functional>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One run's outcome; out and err stay empty when the process could not start or did not finish.
struct HelperRun {
    int exitCode = -1; // -1: the helper did not end normally (err says why)
    QByteArray out;
    QByteArray err;
};

// Runs `program args` (the helper, or setpriv starting it) with LABCARD_OFFLINE_DIR set, feeding
// it input; childSetup runs in the child before the program starts.
HelperRun runProgram(const QString& program, const QStringList& args, const QString& offlineDir,
                     const QByteArray& input, const std::function<void()>& childSetup = {}) {
    QProcess process;
    // The child gets the whole current environment, with only the offline folder added or
    // overridden.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LABCARD_OFFLINE_DIR"), offlineDir);
    process.setProcessEnvironment(environment);
    // The modifier runs in the child after fork and before exec, so limits and signal settings
    // changed there reach the helper only and leave the test process alone.
    if (childSetup)
        process.setChildProcessModifier(childSetup);
    process.start(program, args);
    HelperRun run;
    // If the program cannot start, err holds Qt's reason and exitCode keeps -1.
    if (!process.waitForStarted(60000)) {
        run.err = process.errorString().toUtf8();
        return run;
    }
    process.write(input);
    // Closing stdin gives the helper end of file; a helper that reads to the end would otherwise
    // wait until the 60 s timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        // A hung helper is killed and then reaped, so no process is left behind.
        process.kill();
        process.waitForFinished();
        run.err = "did not finish";
        return run;
    }
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    // A crash or a killing signal leaves exitCode at -1, so a test expecting 0 to 5 fails.
    if (process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    return run;
}

// A failure is told in one line on stderr.
bool isOneFailureLine(const QByteArray& err) {
    // For example, "labcard-drop: full\n" passes, but an empty err, a message with no newline, or
    // two lines all fail.
    return err.startsWith("labcard-drop: ") && err.endsWith('\n') && err.count('\n') == 1;
}

// n is padded to 12 decimal digits, so n = 7 ends the id in "-000000000007"; this gives each of
// the 50 or more puts in sharesArePerUser an id of its own, while every other field stays fixed.
QByteArray registrationText(int n = 0) {
    DropRegistration r;
    r.id =
        QStringLiteral("0b1f6f3e-2c4d-4e5f-8a9b-%1").arg(n, 12, 10, QLatin1Char('0')).toStdString();
    r.time = "2026-12-16 01:12:44";
    r.dwid = 1001;
    r.ip = "10.0.0.5";
    r.className = "计算机一班";
    r.name = "张三";
    return QByteArray::fromStdString(encodeDropText(r));
}

// Every entry of a folder: a file's bytes, a link's target, a folder's mark.
using Snapshot = QMap<QString, QByteArray>;

// The listing is not recursive. Hidden and System entries are included, so dotfiles and broken
// links are counted as well. Because the map is keyed by name, two snapshots compare equal however
// the folder lists them.
Snapshot snapshot(const QString& path) {
    Snapshot entries;
    const QDir dir(path);
    const auto names =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QFileInfo info(dir.filePath(name));
        // Links are checked first because isDir follows a link, so a link to a folder would
        // otherwise be recorded as "folder".
        if (info.isSymLink()) {
            entries[name] = "link to " + info.symLinkTarget().toUtf8();
        } else if (info.isDir()) {
            entries[name] = "folder";
        } else {
            QFile file(info.filePath());
            entries[name] = file.open(QIODevice::ReadOnly) ? file.readAll() : "unreadable";
        }
    }
    return entries;
}

struct stat statOf(const QString& path) {
    // lstat reports a link itself, not its target; on failure st_mode is 0, so S_ISREG and S_ISDIR
    // are both false.
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        status.st_mode = 0;
    return status;
}

} // namespace

// labcard-drop run as a user's labcard runs it, on a drop folder of the test's own.
class TestDropHelper : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir; // the offline folder; the drop folder is m_drop in it
    // Set anew in each init, so every test starts with an empty drop folder.
    QString m_drop;
    // The test's own uid as decimal text, which the helper's file names are expected to begin
    // with.
    QString m_uid = QString::number(::getuid());

    // Runs the built helper, at the path given by LABCARD_DROP_HELPER, with the test's temporary
    // folder as its offline folder.
    HelperRun helper(const QStringList& args, const QByteArray& input = {},
                     const std::function<void()>& childSetup = {}) {
        return runProgram(QStringLiteral(LABCARD_DROP_HELPER), args, m_dir.path(), input,
                          childSetup);
    }
    QString inDrop(const QString& name) const { return m_drop + QLatin1Char('/') + name; }

private slots:
    void init() {
        QVERIFY(m_dir.isValid());
        // This removes the temporary folder itself as well; the mkpath call below makes it again
        // together with "drop".
        QDir(m_dir.path()).removeRecursively();
        m_drop = m_dir.filePath(QStringLiteral("drop"));
        QVERIFY(QDir().mkpath(m_drop));
    }

    // One registration is one file of the user's, mode 0600, with the bytes given.
    void putWritesOneFile() {
        const QByteArray text = registrationText();
        const HelperRun run = helper({QStringLiteral("put")}, text);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.out, QByteArray());

        const Snapshot after = snapshot(m_drop);
        QCOMPARE(after.size(), 1);
        const QString name = after.firstKey();
        // For example, "1000-0123456789abcdef.reg" matches: the uid, then 16 lowercase hex digits.
        QVERIFY2(QRegularExpression(QStringLiteral("^%1-[0-9a-f]{16}\\.reg$").arg(m_uid))
                     .match(name)
                     .hasMatch(),
                 qPrintable(name));
        QCOMPARE(after.first(), text);
        const struct stat status = statOf(inDrop(name));
        QVERIFY(S_ISREG(status.st_mode));
        // The mask keeps the setuid, setgid and sticky bits, so any of them showing up would also
        // fail this check.
        QCOMPARE(status.st_mode & 07777, mode_t(0600));
        QCOMPARE(status.st_uid, ::getuid());

        // A second one takes a name of its own.
        QCOMPARE(helper({QStringLiteral("put")}, text).exitCode, 0);
        QCOMPARE(snapshot(m_drop).size(), 2);
    }

    // Nobody watching the folder sees a ".reg" name before its file is whole: the file is
    // written and closed as ".tmp", then renamed.
    void putRenamesAWholeFile() {
        // The watch is non-blocking, so the read loop below ends once the queued events are used
        // up and read returns -1.
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        const auto closeWatch = qScopeGuard([watch] { ::close(watch); });
        QVERIFY(::inotify_add_watch(watch, QFile::encodeName(m_drop).constData(),
                                    IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                                        IN_DELETE) >= 0);
        // The events pile up while the helper runs and are all read after it has exited.
        QCOMPARE(helper({QStringLiteral("put")}, registrationText()).exitCode, 0);

        QStringList events;
        // The alignment makes each inotify_event read through reinterpret_cast a properly aligned
        // object.
        alignas(inotify_event) char buffer[8192];
        ssize_t got = 0;
        while ((got = ::read(watch, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // len is 0 for events about the watched folder itself; those get an empty name.
                const QString name = QFile::decodeName(event->len ? event->name : "");
                // The first matching bit decides the label; any mask with none of the first four
                // bits is labelled "delete".
                const char* what = event->mask & IN_CREATE        ? "create"
                                   : event->mask & IN_CLOSE_WRITE ? "close"
                                   : event->mask & IN_MOVED_FROM  ? "move from"
                                   : event->mask & IN_MOVED_TO    ? "move to"
                                                                  : "delete";
                // The random part of the name is replaced, so "1000-0123456789abcdef.tmp" becomes
                // "1000-X.tmp" and the expected list can be fixed.
                events << QLatin1String(what) + QLatin1Char(' ') +
                              QString(name).replace(
                                  QRegularExpression(QStringLiteral("-[0-9a-f]{16}\\.")),
                                  QStringLiteral("-X."));
                // Events vary in length: a header followed by len bytes of name and padding.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        const QStringList expected{
            QStringLiteral("create %1-X.tmp").arg(m_uid),
            QStringLiteral("close %1-X.tmp").arg(m_uid),
            QStringLiteral("move from %1-X.tmp").arg(m_uid),
            QStringLiteral("move to %1-X.reg").arg(m_uid),
        };
        // Exactly four events in this order: the .reg name appears only after the .tmp file was
        // closed, and no delete and no second file are expected.
        QCOMPARE(events, expected);
    }

    // A write that fails halfway (here the file size limit) leaves nothing behind.
    void putFailureLeavesNothing() {
        // The 16-byte size limit is smaller than a registration, so the write runs past it. With
        // SIGXFSZ ignored, the write fails with an error instead of the signal killing the helper,
        // which would otherwise leave exitCode at -1.
        const HelperRun run = helper({QStringLiteral("put")}, registrationText(), [] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{16, 16};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(isOneFailureLine(run.err), run.err.constData());
        // An empty snapshot means the part-written .tmp file was removed too.
        QCOMPARE(snapshot(m_drop), Snapshot());
    }

    // Every row is expected to exit with code 3 and leave the folder empty.
    void putRefusesBadInput_data() {
        QTest::addColumn<QByteArray>("input");
        const QByteArray text = registrationText();
        QTest::newRow("nothing") << QByteArray();
        QTest::newRow("not a registration") << QByteArray("hello\n");
        // The same registration, with that one escape written in lowercase hex.
        QTest::newRow("lowercase escape") << QByteArray(text).replace("%E5", "%e5");
        QTest::newRow("cut short") << text.left(text.size() - 1);
        QTest::newRow("two registrations") << text + text;
        // One byte over kMaxDropTextBytes.
        QTest::newRow("over 16 KiB") << QByteArray(int(kMaxDropTextBytes) + 1, 'a');
        // A valid registration followed by newlines, so the total goes past the limit even though
        // the registration itself is fine.
        QTest::newRow("a registration, then 16 KiB more")
            << text + QByteArray(int(kMaxDropTextBytes), '\n');
        QTest::newRow("a megabyte") << QByteArray(1 << 20, 'x');
    }

    void putRefusesBadInput() {
        QFETCH(QByteArray, input);
        const HelperRun run = helper({QStringLiteral("put")}, input);
        QCOMPARE(run.exitCode, 3);
        QVERIFY2(isOneFailureLine(run.err), run.err.constData());
        QCOMPARE(snapshot(m_drop), Snapshot());
    }

    // The rows show that a user may have 50 files at most, counting .reg and .tmp together (30 +
    // 20 is also refused with 4), that other names do not count toward it, and that the whole
    // folder allows 1999 entries but refuses at 2000 with 5.
    void putShares_data() {
        QTest::addColumn<int>("regFiles"); // the user's
        QTest::addColumn<int>("tmpFiles"); // the user's
        QTest::addColumn<int>("otherEntries");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("49 waiting: one more fits") << 49 << 0 << 0 << 0;
        QTest::newRow("50 waiting") << 50 << 0 << 0 << 4;
        QTest::newRow("50 counting the half-written") << 30 << 20 << 0 << 4;
        QTest::newRow("other names do not count") << 49 << 0 << 100 << 0;
        QTest::newRow("1999 entries") << 0 << 0 << 1999 << 0;
        QTest::newRow("2000 entries") << 0 << 0 << 2000 << 5;
    }

    // The files already there stay as they are, whether or not the new one fits.
    void putShares() {
        QFETCH(int, regFiles);
        QFETCH(int, tmpFiles);
        QFETCH(int, otherEntries);
        QFETCH(int, exitCode);
        const auto plant = [&](int count, const QString& pattern) {
            for (int i = 0; i < count; ++i) {
                // %1 becomes the uid and %2 becomes i as 16 hex digits, so i = 10 gives
                // "<uid>-000000000000000a.reg".
                const QString name = pattern.arg(m_uid).arg(i, 16, 16, QLatin1Char('0'));
                writeFile(inDrop(name), "planted " + name.toUtf8());
            }
        };
        plant(regFiles, QStringLiteral("%1-%2.reg"));
        plant(tmpFiles, QStringLiteral("%1-%2.tmp"));
        // The user's own, but neither queued nor being written.
        plant(otherEntries, QStringLiteral("%1-%2.reg.old"));
        const Snapshot before = snapshot(m_drop);

        const HelperRun run = helper({QStringLiteral("put")}, registrationText());
        QCOMPARE(run.exitCode, exitCode);
        Snapshot after = snapshot(m_drop);
        if (exitCode == 0) {
            QVERIFY(run.err.isEmpty());
            QCOMPARE(after.size(), before.size() + 1);
        } else {
            QVERIFY2(isOneFailureLine(run.err), run.err.constData());
        }
        // Taking each planted entry shows it unchanged; at most one new entry may be left over.
        for (auto it = before.begin(); it != before.end(); ++it)
            QCOMPARE(after.take(it.key()), it.value());
        QVERIFY(after.size() <= 1);
    }

    // Every user's waiting files count; files on their way, kicks and others do not.
    void count() {
        HelperRun run = helper({QStringLiteral("count")});
        QCOMPARE(run.exitCode, 0);
        // An empty folder prints "0" with a newline.
        QCOMPARE(run.out, QByteArray("0\n"));

        writeFile(inDrop(QStringLiteral("1000-0000000000000001.reg")), "a");
        writeFile(inDrop(QStringLiteral("1000-0000000000000002.reg")), "b");
        writeFile(inDrop(QStringLiteral("1001-0000000000000003.reg")), "c");
        writeFile(inDrop(QStringLiteral("1000-0000000000000004.tmp")), "d");
        writeFile(inDrop(QStringLiteral("kick-1000")), {});
        writeFile(inDrop(QStringLiteral("notes.txt")), "e");
        QVERIFY(QDir().mkdir(inDrop(QStringLiteral("folder.reg"))));
        QVERIFY(
            QFile::link(inDrop(QStringLiteral("notes.txt")), inDrop(QStringLiteral("link.reg"))));
        if (::getuid() == 0) // someone else's file counts too
            QCOMPARE(::chown(QFile::encodeName(inDrop(QStringLiteral("1001-0000000000000003.reg")))
                                 .constData(),
                             1001, 1001),
                     0);
        // Counted are the two 1000 .reg files, the 1001 file and this put's file, which makes 4.
        // The .tmp file, the kick file, notes.txt, the folder named .reg and the link named .reg
        // are not counted.
        QCOMPARE(helper({QStringLiteral("put")}, registrationText()).exitCode, 0);

        run = helper({QStringLiteral("count")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QByteArray("4\n"));
        QVERIFY(run.err.isEmpty());
    }

    // The kick file is made once, empty and the user's; one already there is fine, and a link in
    // its place is not followed.
    void kick() {
        const QString kickFile = inDrop(QStringLiteral("kick-") + m_uid);
        // The second pass finds the kick file already there, and the helper must still exit 0 and
        // leave it empty and 0600.
        for (int i = 0; i < 2; ++i) {
            const HelperRun run = helper({QStringLiteral("kick")});
            QCOMPARE(run.exitCode, 0);
            QVERIFY(run.out.isEmpty() && run.err.isEmpty());
            const struct stat status = statOf(kickFile);
            QVERIFY(S_ISREG(status.st_mode));
            QCOMPARE(status.st_mode & 07777, mode_t(0600));
            QCOMPARE(status.st_size, off_t(0));
            QCOMPARE(status.st_uid, ::getuid());
        }

        QVERIFY(QFile::remove(kickFile));
        const QString target = m_dir.filePath(QStringLiteral("target"));
        // A dangling link takes the kick file's place; if the helper followed it, the helper would
        // create the target.
        QVERIFY(QFile::link(target, kickFile));
        QCOMPARE(helper({QStringLiteral("kick")}).exitCode, 0);
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(QFileInfo(kickFile).isSymLink());
    }

    // Nine rows: each of three commands against a link, a plain file or no entry at all at the
    // drop path.
    void refusesAnythingButTheFolder_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("inPlace"); // what stands at the drop folder's path
        for (const QString& command :
             {QStringLiteral("put"), QStringLiteral("count"), QStringLiteral("kick")}) {
            for (const QString& inPlace :
                 {QStringLiteral("link"), QStringLiteral("file"), QStringLiteral("nothing")})
                QTest::newRow(qPrintable(command + QStringLiteral(", ") + inPlace))
                    << command << inPlace;
        }
    }

    // A link planted at the drop folder's path is not followed: nothing is written or counted
    // where it points.
    void refusesAnythingButTheFolder() {
        QFETCH(QString, command);
        QFETCH(QString, inPlace);
        const QString elsewhere = m_dir.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkdir(elsewhere));
        writeFile(elsewhere + QStringLiteral("/1-0000000000000001.reg"), "a");
        const Snapshot before = snapshot(elsewhere);
        QVERIFY(QDir(m_drop).removeRecursively());
        if (inPlace == QLatin1String("link"))
            QVERIFY(QFile::link(elsewhere, m_drop));
        else if (inPlace == QLatin1String("file"))
            writeFile(m_drop, {});

        // Input is given to every command; count and kick can leave it unread.
        const HelperRun run = helper({command}, registrationText());
        // Every row is expected to exit with 1, leave nothing on stdout and not touch the folder
        // the link points to.
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(isOneFailureLine(run.err), run.err.constData());
        QVERIFY(run.out.isEmpty());
        QCOMPARE(snapshot(elsewhere), before);
    }

    void usage_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no command") << QStringList();
        QTest::newRow("unknown command") << QStringList{QStringLiteral("deliver")};
        QTest::newRow("put with a folder") << QStringList{QStringLiteral("put"), m_dir.path()};
        QTest::newRow("two commands")
            << QStringList{QStringLiteral("count"), QStringLiteral("kick")};
    }

    void usage() {
        QFETCH(QStringList, args);
        const HelperRun run = helper(args, registrationText());
        // Argument errors exit with 2 and write nothing.
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(isOneFailureLine(run.err), run.err.constData());
        QCOMPARE(snapshot(m_drop), Snapshot());
    }

    // Each user has a share of their own in a folder all may write to (as the helper's group
    // makes it): the files belong to who put them, and one user's full share stops no one else.
    // Needs root to act as two users.
    void sharesArePerUser() {
        if (::getuid() != 0)
            QSKIP("needs root to run the helper as two users");
        // Both users must reach the helper and the folder.
        QVERIFY(QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                        QFile::ExeOwner | QFile::ReadOther |
                                                        QFile::ExeOther | QFile::ReadGroup |
                                                        QFile::ExeGroup));
        // The drop folder becomes writable by everyone and sticky, so each user can remove only
        // their own entries.
        QCOMPARE(::chmod(QFile::encodeName(m_drop).constData(), 01777), 0);
        const QString helperCopy = m_dir.filePath(QStringLiteral("labcard-drop"));
        QVERIFY(QFile::copy(QStringLiteral(LABCARD_DROP_HELPER), helperCopy));
        QCOMPARE(::chmod(QFile::encodeName(helperCopy).constData(), 0755), 0);
        // setpriv sets both the real and the effective uid and gid and clears the supplementary
        // groups, so the helper runs with nothing of root.
        const auto asUser = [&](uid_t uid, const QString& command, const QByteArray& input) {
            const QString id = QString::number(uid);
            return runProgram(QStringLiteral("setpriv"),
                              {QStringLiteral("--reuid=") + id, QStringLiteral("--regid=") + id,
                               QStringLiteral("--clear-groups"), helperCopy, command},
                              m_dir.path(), input);
        };
        const uid_t first = 61001;
        const uid_t second = 61002;

        // 50 puts with distinct ids fill the first user's share exactly.
        for (int i = 0; i < 50; ++i) {
            const HelperRun run = asUser(first, QStringLiteral("put"), registrationText(i));
            QVERIFY2(run.exitCode == 0, run.err.constData());
        }
        const Snapshot full = snapshot(m_drop);
        QCOMPARE(full.size(), 50);
        // The 51st put is refused with 4 and leaves the folder exactly as it was.
        HelperRun run = asUser(first, QStringLiteral("put"), registrationText(50));
        QCOMPARE(run.exitCode, 4);
        QVERIFY2(isOneFailureLine(run.err), run.err.constData());
        QCOMPARE(snapshot(m_drop), full);

        run = asUser(second, QStringLiteral("put"), registrationText(51));
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QCOMPARE(asUser(second, QStringLiteral("kick"), {}).exitCode, 0);
        run = asUser(second, QStringLiteral("count"), {});
        // count sees every user's .reg files: 50 plus 1, with the kick file left out.
        QCOMPARE(run.out, QByteArray("51\n"));

        int firstsFiles = 0;
        int secondsFiles = 0;
        for (const QString& name : QDir(m_drop).entryList(QDir::Files)) {
            const struct stat status = statOf(inDrop(name));
            QCOMPARE(status.st_mode & 07777, mode_t(0600));
            // Each file's name must begin with its owner's uid, or be that owner's kick file.
            QVERIFY2(name.startsWith(QString::number(status.st_uid) + QLatin1Char('-')) ||
                         name == QStringLiteral("kick-%1").arg(status.st_uid),
                     qPrintable(name));
            if (status.st_uid == first)
                ++firstsFiles;
            else if (status.st_uid == second)
                ++secondsFiles;
        }
        QCOMPARE(firstsFiles, 50);
        QCOMPARE(secondsFiles, 2); // the registration and the kick
    }

    // Run set-group-id (as installed), the helper takes no folder from the environment: the
    // caller cannot point the group's privilege at a folder of their choosing.
    void privilegedRunIgnoresTheEnvironment() {
        if (::getuid() != 0)
            QSKIP("needs root to make a set-group-id copy of the helper");
        QVERIFY(QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                        QFile::ExeOwner | QFile::ReadOther |
                                                        QFile::ExeOther | QFile::ReadGroup |
                                                        QFile::ExeGroup));
        QCOMPARE(::chmod(QFile::encodeName(m_drop).constData(), 01777), 0);
        writeFile(inDrop(QStringLiteral("0-0000000000000001.reg")), "a");
        const QString helperCopy = m_dir.filePath(QStringLiteral("labcard-drop"));
        QVERIFY(QFile::copy(QStringLiteral(LABCARD_DROP_HELPER), helperCopy));
        const QByteArray helperPath = QFile::encodeName(helperCopy);
        // Group 61010 together with mode 02755 makes the copy set-group-id, so it runs with that
        // group's privilege.
        QCOMPARE(::chown(helperPath.constData(), 0, 61010), 0);
        QCOMPARE(::chmod(helperPath.constData(), 02755), 0);

        const HelperRun run =
            runProgram(QStringLiteral("setpriv"),
                       {QStringLiteral("--reuid=61001"), QStringLiteral("--regid=61001"),
                        QStringLiteral("--clear-groups"), helperCopy, QStringLiteral("count")},
                       m_dir.path(), {});
        // The environment's drop folder holds one planted .reg file, so "1" would show that the
        // helper counted it.
        QVERIFY2(run.out != "1\n", "counted the folder the environment named");
        QCOMPARE(run.exitCode, 1);
        // The failure line is expected to name /var/lib/labcard/offline/drop, not the folder that
        // the environment gave.
        QVERIFY2(run.err.contains("/var/lib/labcard/offline/drop"), run.err.constData());
    }
};

// Runs the tests with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestDropHelper)
#include "tst_drop_helper.moc"
