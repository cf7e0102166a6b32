#include "StoreFixture.h"
#include "services/Failure.h"
#include "services/machine/MachineStoreFile.h"

#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The store file as several processes and users meet it: rights like a registry key's, a writer
// killed half-way, two writers at once.
namespace {

constexpr uid_t kNobody = 65534;
// The store's group in the tests of the members' writes (nogroup), and a group nobody else is in.
constexpr gid_t kStoreGroup = 65534;
constexpr gid_t kOtherGroup = 23456;

// Runs body in a child process as the user nobody, with groups as its only groups (the first
// one its primary group), and returns the text it produced.
QString runAsNobody(const std::vector<gid_t>& groups, const std::function<QString()>& body) {
    int fds[2];
    if (::pipe(fds) != 0)
        return QStringLiteral("pipe failed");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        QString result;
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(groups.front()) != 0 ||
            ::setuid(kNobody) != 0) {
            result = QStringLiteral("setuid failed");
        } else {
            try {
                result = body();
            } catch (const Failure& f) {
                result = QStringLiteral("failure: ") + f.message();
            }
        }
        const QByteArray bytes = result.toUtf8();
        const bool ok = ::write(fds[1], bytes.constData(), size_t(bytes.size())) == bytes.size();
        ::_exit(ok ? 0 : 1);
    }
    ::close(fds[1]);
    QByteArray out;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, got);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        out += " (child ended abnormally)";
    return QString::fromUtf8(out);
}

// "owner:group mode" of a file, in numbers.
QString rightsOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("missing");
    return QStringLiteral("%1:%2 %3").arg(st.st_uid).arg(st.st_gid).arg(st.st_mode & 07777, 0, 8);
}

ino_t inodeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// What a user makes of the store: the computer number written, whether the store may be
// opened for writing, whether its rights may be changed.
QString tryToChange(const QString& path, const QString& number) {
    QStringList seen;
    try {
        MachineStoreFile store(path, SettingsAccess::Full);
        store.OpenKey(kMachineKeyPath, false);
        store.WriteString(kComputerNoValue, number);
        seen << QStringLiteral("written");
    } catch (const Failure& f) {
        seen << f.message();
    }
    const QByteArray file = QFile::encodeName(path);
    const int fd = ::open(file.constData(), O_WRONLY | O_CLOEXEC);
    seen << (fd >= 0 ? QStringLiteral("opened for writing") : QStringLiteral("not opened"));
    if (fd >= 0)
        ::close(fd);
    seen << (::chmod(file.constData(), 0666) == 0 ? QStringLiteral("chmod done")
                                                  : QStringLiteral("chmod refused"));
    return seen.join(QStringLiteral(", "));
}

// Runs body in a child process (as the user nobody when asNobody and this test runs as root)
// and returns the text it produced.
QString runInChild(bool asNobody, const std::function<QString()>& body) {
    int fds[2];
    if (::pipe(fds) != 0)
        return QStringLiteral("pipe failed");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        QString result;
        if (asNobody && ::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
            result = QStringLiteral("setuid failed");
        } else {
            try {
                result = body();
            } catch (const Failure& f) {
                result = QStringLiteral("failure: ") + f.message();
            }
        }
        const QByteArray bytes = result.toUtf8();
        const bool ok = ::write(fds[1], bytes.constData(), size_t(bytes.size())) == bytes.size();
        ::_exit(ok ? 0 : 1);
    }
    ::close(fds[1]);
    QByteArray out;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, got);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        out += " (child ended abnormally)";
    return QString::fromUtf8(out);
}

// What an accessor sees: whether it opens, the stored unit, and whether a write goes through.
QString probe(const QString& path, SettingsAccess access) {
    MachineStoreFile store(path, access);
    QStringList seen;
    const bool open = store.OpenKey(kMachineKeyPath, true);
    seen << (open ? QStringLiteral("open") : QStringLiteral("closed"));
    if (open && store.ValueExists(kUnitIdValue))
        seen << QString::number(store.ReadInteger(kUnitIdValue));
    try {
        store.WriteInteger(kUnitIdValue, 99);
        seen << QStringLiteral("written");
    } catch (const Failure& f) {
        seen << f.message();
    }
    return seen.join(QStringLiteral(", "));
}

} // namespace

class TestMachineStoreProcesses : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString makeFolder(const QString& name, mode_t mode) {
        const QString folder = m_dir.filePath(name);
        QDir().mkpath(folder);
        ::chmod(QFile::encodeName(folder).constData(), mode);
        return folder;
    }

    // A store laid out as the package lays it out, for the group kStoreGroup: the folder
    // root:group 2755 (members write into the files, never make their own), the store root:group
    // 0664 with unit 1001 and number A-12, written once by root (which makes the lock and the empty
    // copy file).
    QString groupStore(const QString& name) {
        const QString folder = makeFolder(name, 0755);
        const QByteArray folderPath = QFile::encodeName(folder);
        if (::chown(folderPath.constData(), 0, kStoreGroup) != 0 ||
            ::chmod(folderPath.constData(), 02755) != 0)
            return {};
        const QString path = folder + QStringLiteral("/machine.reg");
        writeFile(path, storeText({QStringLiteral("\"dwid\"=dword:000003e9")}));
        const QByteArray file = QFile::encodeName(path);
        if (::chown(file.constData(), 0, kStoreGroup) != 0 || ::chmod(file.constData(), 0664) != 0)
            return {};
        MachineStoreFile root(path, SettingsAccess::Full);
        if (!root.OpenKey(kMachineKeyPath, false))
            return {};
        root.WriteString(kComputerNoValue, QStringLiteral("A-12"));
        return path;
    }

    // The values as any reader sees them: "unit, number", or the failure.
    static QString readValues(const QString& path) {
        try {
            MachineStoreFile reader(path, SettingsAccess::Read);
            if (!reader.OpenKey(kMachineKeyPath, false))
                return QStringLiteral("not opened");
            return QStringLiteral("%1, %2")
                .arg(reader.ReadInteger(kUnitIdValue))
                .arg(reader.ReadString(kComputerNoValue));
        } catch (const Failure& f) {
            return f.message();
        }
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // The unprivileged child must be able to reach the test's folders.
        QCOMPARE(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
    }

    // A user who may read the store but not change it (an ordinary user on a lab computer):
    // the stored unit is read, writes fail with the store's failure text, and OpenKey with full
    // access is false as for a registry key the user may not write. A user without rights on
    // the folder cannot create the store.
    void rightsLikeARegistryKey_data() {
        QTest::addColumn<int>("access");
        QTest::addColumn<bool>("storeExists");
        QTest::addColumn<QString>("seen"); // %1: the store's folder
        const QString refused = QStringLiteral("Failed to set data for 'dwid'");
        // The write's failure names the system's reason for the refusal.
        QTest::newRow("read access, store readable")
            << int(SettingsAccess::Read) << true << QStringLiteral("open, 1001, ") + refused;
        QTest::newRow("full access, store readable")
            << int(SettingsAccess::Full) << true
            << QStringLiteral("closed, ") + refused +
                   QStringLiteral(": %1/machine.reg: Permission denied");
        QTest::newRow("read access, no store, folder not writable")
            << int(SettingsAccess::Read) << false
            << QStringLiteral("closed, ") + refused + QStringLiteral(": %1: Permission denied");
        QTest::newRow("full access, no store, folder not writable")
            << int(SettingsAccess::Full) << false
            << QStringLiteral("closed, ") + refused + QStringLiteral(": %1: Permission denied");
    }
    void rightsLikeARegistryKey() {
        QFETCH(int, access);
        QFETCH(bool, storeExists);
        QFETCH(QString, seen);
        const bool root = ::geteuid() == 0;
        // As root the child drops to nobody; otherwise the folder's rights shut this user out.
        const QString folder =
            makeFolder(QStringLiteral("locked-%1-%2").arg(access).arg(storeExists), 0755);
        const QString path = folder + QStringLiteral("/labcard/machine.reg");
        if (storeExists) {
            QDir().mkpath(QFileInfo(path).path());
            writeFile(path, storeText({QStringLiteral("\"dwid\"=dword:000003e9")}));
            ::chmod(QFile::encodeName(path).constData(), root ? 0644 : 0444);
            ::chmod(QFile::encodeName(QFileInfo(path).path()).constData(), root ? 0755 : 0555);
        } else if (!root) {
            ::chmod(QFile::encodeName(folder).constData(), 0555);
        }
        const QByteArray before = readFile(path);

        QCOMPARE(runInChild(true, [&] { return probe(path, SettingsAccess(access)); }),
                 seen.arg(QFileInfo(path).path()));
        QCOMPARE(readFile(path), before);
        QCOMPARE(QFile::exists(QFileInfo(path).path()), storeExists);

        // The owner of the folder (root, or this user once the rights are back) may create and
        // write it.
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        ::chmod(QFile::encodeName(QFileInfo(path).path()).constData(), 0755);
        ::chmod(QFile::encodeName(path).constData(), 0644);
        QCOMPARE(probe(path, SettingsAccess::Full), storeExists
                                                        ? QStringLiteral("open, 1001, written")
                                                        : QStringLiteral("open, written"));
    }

    // A writer that finds the lock taken waits for it, but not for ever: after
    // kLockWaitMilliseconds it gives up with a failure that says why, and the store stays as it
    // was. The holder may be another process stopped in the middle of its write, or another
    // descriptor of this very process (the lock belongs to the open file, not to the process).
    void lockedStoreGivesUpWithAReason_data() {
        QTest::addColumn<bool>("otherProcess");
        QTest::newRow("another process writing") << true;
        QTest::newRow("another descriptor of this process") << false;
    }
    void lockedStoreGivesUpWithAReason() {
        QFETCH(bool, otherProcess);
        const QString path = makeFolder(QStringLiteral("held-%1").arg(otherProcess), 0755) +
                             QStringLiteral("/machine.reg");
        {
            MachineStoreFile store(path, SettingsAccess::Full);
            QVERIFY(store.OpenKey(kMachineKeyPath, true));
            store.WriteString(kComputerNoValue, QStringLiteral("A-12"));
        }
        const QByteArray before = readFile(path);
        const QByteArray lockPath = QFile::encodeName(path + QStringLiteral(".lock"));

        pid_t holder = -1;
        int heldHere = -1;
        if (otherProcess) {
            int fds[2];
            QCOMPARE(::pipe(fds), 0);
            holder = ::fork();
            if (holder == 0) {
                ::close(fds[0]);
                MachineStoreFile::setWriteObserverForTesting([&](MachineStoreFile::WriteStage) {
                    if (::write(fds[1], "x", 1) != 1)
                        ::_exit(3);
                    for (;;)
                        ::pause();
                });
                MachineStoreFile store(path, SettingsAccess::Full);
                if (store.OpenKey(kMachineKeyPath, true))
                    store.WriteString(kComputerNoValue, QStringLiteral("B-99"));
                ::_exit(2);
            }
            ::close(fds[1]);
            char signal = 0;
            const bool holding = ::read(fds[0], &signal, 1) == 1;
            ::close(fds[0]);
            if (!holding)
                ::kill(holder, SIGKILL);
            QVERIFY2(holding, "the other writer did not take the lock");
        } else {
            heldHere = ::open(lockPath.constData(), O_RDWR | O_CLOEXEC);
            QVERIFY(heldHere >= 0);
            struct flock region {};
            region.l_type = F_WRLCK;
            region.l_whence = SEEK_SET;
            QCOMPARE(::fcntl(heldHere, F_OFD_SETLK, &region), 0);
        }

        QString failure;
        QElapsedTimer waited;
        waited.start();
        try {
            MachineStoreFile store(path, SettingsAccess::Full);
            QVERIFY(store.OpenKey(kMachineKeyPath, true));
            store.WriteString(kComputerNoValue, QStringLiteral("C-7"));
        } catch (const Failure& f) {
            failure = f.message();
        }
        const qint64 elapsed = waited.elapsed();
        if (otherProcess) {
            ::kill(holder, SIGKILL);
            ::waitpid(holder, nullptr, 0);
        } else {
            ::close(heldHere);
        }
        QCOMPARE(failure, QStringLiteral("Failed to set data for 'regjsjbh': %1: another writer "
                                         "has held the lock for more than 5 seconds")
                              .arg(QFile::decodeName(lockPath)));
        QVERIFY2(elapsed >= MachineStoreFile::kLockWaitMilliseconds - 100,
                 "gave up before the wait was over");
        QVERIFY(readFile(path) == before);

        // Once the holder is gone the lock is free again.
        MachineStoreFile store(path, SettingsAccess::Full);
        QVERIFY(store.OpenKey(kMachineKeyPath, true));
        store.WriteString(kComputerNoValue, QStringLiteral("D-8"));
        QCOMPARE(store.ReadString(kComputerNoValue), QStringLiteral("D-8"));
    }

    // A user who may only read the store (nobody, as ordinary users on a lab computer) cannot
    // hold the writers up, whatever lock it tries on the lock file or the store, even on a lock
    // file that an earlier labcard left readable for everyone. The writer runs in a process of
    // its own, so a test that finds it blocked ends instead of hanging.
    void readerCannotHoldWritersUp() {
        if (::geteuid() != 0)
            QSKIP("acting as another user needs root");
        const QString path =
            makeFolder(QStringLiteral("reader-holds"), 0755) + QStringLiteral("/machine.reg");
        const QByteArray store = QFile::encodeName(path);
        const QByteArray lockPath = store + ".lock";
        writeFile(path, storeText({QStringLiteral("\"dwid\"=dword:000003e9")}));
        QCOMPARE(::chmod(store.constData(), 0644), 0);
        writeFile(QFile::decodeName(lockPath), {});
        QCOMPARE(::chmod(lockPath.constData(), 0644), 0);
        {
            // The administrator's first write (root, as labcard-admin runs) sets the lock right.
            MachineStoreFile admin(path, SettingsAccess::Full);
            QVERIFY(admin.OpenKey(kMachineKeyPath, true));
            admin.WriteString(kComputerNoValue, QStringLiteral("A-12"));
        }

        int fds[2];
        QCOMPARE(::pipe(fds), 0);
        const pid_t reader = ::fork();
        if (reader == 0) {
            ::close(fds[0]);
            QStringList held;
            if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                ::_exit(3);
            for (const QByteArray& target : {lockPath, store}) {
                for (int flags : {O_RDONLY, O_RDWR, O_WRONLY}) {
                    const int fd = ::open(target.constData(), flags | O_CLOEXEC);
                    if (fd < 0)
                        continue;
                    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
                        held << QStringLiteral("flock");
                    for (short type : {F_RDLCK, F_WRLCK}) {
                        struct flock region {};
                        region.l_type = type;
                        region.l_whence = SEEK_SET;
                        if (::fcntl(fd, F_OFD_SETLK, &region) == 0 ||
                            ::fcntl(fd, F_SETLK, &region) == 0)
                            held << QStringLiteral("fcntl");
                    }
                    // The descriptor stays open, with whatever it holds.
                }
            }
            const QByteArray report = held.join(QLatin1Char(' ')).toUtf8() + '\n';
            if (::write(fds[1], report.constData(), size_t(report.size())) != report.size())
                ::_exit(4);
            for (;;)
                ::pause();
        }
        ::close(fds[1]);
        char buffer[256] = {};
        const bool ready = ::read(fds[0], buffer, sizeof buffer - 1) > 0;
        ::close(fds[0]);

        const pid_t writer = ::fork();
        if (writer == 0) {
            try {
                MachineStoreFile store(path, SettingsAccess::Full);
                if (!store.OpenKey(kMachineKeyPath, true))
                    ::_exit(2);
                store.WriteString(kComputerNoValue, QStringLiteral("B-99"));
                ::_exit(0);
            } catch (...) {
                ::_exit(1);
            }
        }
        // A writer held up by the reader would give up after its own wait and end with the lock
        // failure (or, before the lock was fixed, wait for ever): the watchdog allows for both.
        int status = -1;
        QDeadlineTimer deadline(3 * MachineStoreFile::kLockWaitMilliseconds);
        while (::waitpid(writer, &status, WNOHANG) == 0 && !deadline.hasExpired())
            QThread::msleep(20);
        const bool finished = status != -1;
        if (!finished) {
            ::kill(writer, SIGKILL);
            ::waitpid(writer, nullptr, 0);
        }
        ::kill(reader, SIGKILL);
        ::waitpid(reader, nullptr, 0);
        QVERIFY(ready);
        QVERIFY2(finished, "a reader held the writer up");
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        QCOMPARE(storedValue(path, kComputerNoValue)->data,
                 registryTextData(QStringLiteral("B-99")));
    }

    // A writer killed while writing (a crash, a power cut) leaves the store as it was; the next
    // writer gets the lock and replaces the leftover temporary file.
    void writerKilledMidWay_data() {
        QTest::addColumn<int>("stage");
        QTest::newRow("temporary file half written")
            << int(MachineStoreFile::WriteStage::TemporaryHalfWritten);
        QTest::newRow("temporary file written, not yet renamed")
            << int(MachineStoreFile::WriteStage::TemporaryWritten);
    }
    void writerKilledMidWay() {
        QFETCH(int, stage);
        const QString path = makeFolder(QStringLiteral("crash-%1").arg(stage), 0755) +
                             QStringLiteral("/machine.reg");
        {
            MachineStoreFile store(path, SettingsAccess::Full);
            QVERIFY(store.OpenKey(kMachineKeyPath, true));
            store.WriteInteger(kUnitIdValue, 1001);
            store.WriteString(kComputerNoValue, QStringLiteral("A-12"));
        }
        const QByteArray before = readFile(path);

        int fds[2];
        QCOMPARE(::pipe(fds), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            MachineStoreFile::setWriteObserverForTesting([&](MachineStoreFile::WriteStage at) {
                if (int(at) == stage) {
                    if (::write(fds[1], "x", 1) != 1)
                        ::_exit(3);
                    for (;;)
                        ::pause();
                }
            });
            try {
                MachineStoreFile store(path, SettingsAccess::Full);
                if (store.OpenKey(kMachineKeyPath, true))
                    store.WriteString(kComputerNoValue, QStringLiteral("B-99"));
            } catch (...) {
            }
            ::_exit(2); // the observer never returns
        }
        ::close(fds[1]);
        char signal = 0;
        const bool stopped = ::read(fds[0], &signal, 1) == 1;
        ::close(fds[0]);

        // The writer holds the lock now; readers still see the whole old file. (Looked at
        // before the kill, checked after it, so a failed check leaves no writer behind.)
        const bool temporaryExists = QFile::exists(path + QStringLiteral(".tmp"));
        QString seenByReader;
        try {
            MachineStoreFile reader(path, SettingsAccess::Read);
            if (reader.OpenKey(kMachineKeyPath, true))
                seenByReader = reader.ReadString(kComputerNoValue);
        } catch (const Failure& f) {
            seenByReader = f.message();
        }
        ::kill(pid, SIGKILL);
        int status = 0;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        QVERIFY2(stopped, "the writer did not reach the chosen point");
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(seenByReader, QStringLiteral("A-12"));
        QVERIFY(readFile(path) == before);
        QVERIFY2(temporaryExists, "the writer was not stopped mid-way");

        MachineStoreFile store(path, SettingsAccess::Full);
        QVERIFY(store.OpenKey(kMachineKeyPath, true));
        store.WriteString(kComputerNoValue, QStringLiteral("C-7"));
        QCOMPARE(store.ReadInteger(kUnitIdValue), 1001);
        QCOMPARE(store.ReadString(kComputerNoValue), QStringLiteral("C-7"));
        QVERIFY(!QFile::exists(path + QStringLiteral(".tmp")));
    }

    // A member of the store's group writes through the group's rights into root's file, which
    // stays root's: once the member has left the group (gpasswd -d), the store is out of reach.
    void memberWritesIntoRootsFile() {
        if (::geteuid() != 0)
            QSKIP("acting as another user needs root");
        const QString path = groupStore(QStringLiteral("member"));
        QVERIFY(!path.isEmpty());
        const QString copy = path + QStringLiteral(".new");
        const QString rootsRights = QStringLiteral("0:%1 664").arg(kStoreGroup);
        const ino_t inode = inodeOf(path);

        QCOMPARE(runAsNobody({kOtherGroup, kStoreGroup},
                             [&] { return probe(path, SettingsAccess::Full); }),
                 QStringLiteral("open, 1001, written"));
        QCOMPARE(runAsNobody({kOtherGroup, kStoreGroup},
                             [&] {
                                 MachineStoreFile store(path, SettingsAccess::Full);
                                 store.OpenKey(kMachineKeyPath, false);
                                 store.WriteString(kComputerNoValue, QStringLiteral("PC-7"));
                                 return QStringLiteral("written");
                             }),
                 QStringLiteral("written"));
        QCOMPARE(readValues(path), QStringLiteral("99, PC-7"));
        QCOMPARE(rightsOf(path), rootsRights);
        QCOMPARE(inodeOf(path), inode);
        QCOMPARE(rightsOf(copy), rootsRights);
        QCOMPARE(QFileInfo(copy).size(), 0);
        QVERIFY(!QFile::exists(path + QStringLiteral(".tmp")));

        // Out of the group: no write, no descriptor for writing, no new rights.
        const QByteArray before = readFile(path);
        QCOMPARE(runAsNobody({kOtherGroup}, [&] { return tryToChange(path, QStringLiteral("X")); }),
                 QStringLiteral("Failed to set data for 'regjsjbh': %1: Permission denied, not "
                                "opened, chmod refused")
                     .arg(path));
        QVERIFY(readFile(path) == before);
        QCOMPARE(rightsOf(path), rootsRights);
    }

    // Root's write takes the store back from a user who owns it (a member's write of an earlier
    // labcard, or a file a member put in place) and whatever rights that user gave it: root's,
    // the folder's group, 0664, in a new file that descriptors opened before do not reach; the
    // lock and the copy file follow. Root's own file keeps the rights an administrator chose.
    void rootTakesTheStoreBack_data() {
        QTest::addColumn<int>("owner");
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("after"); // %1: kStoreGroup
        QTest::newRow("a former member's file, chmod 666")
            << int(kNobody) << int(kStoreGroup) << 0666 << QStringLiteral("0:%1 664");
        QTest::newRow("a former member's file, given another group")
            << int(kNobody) << int(kOtherGroup) << 0664 << QStringLiteral("0:%1 664");
        QTest::newRow("a former member's file, group rights taken away")
            << int(kNobody) << int(kStoreGroup) << 0644 << QStringLiteral("0:%1 664");
        QTest::newRow("root's file for the group")
            << 0 << int(kStoreGroup) << 0664 << QStringLiteral("0:%1 664");
        QTest::newRow("root's file, the administrator's choice")
            << 0 << int(kOtherGroup) << 0640 << QStringLiteral("0:23456 640");
    }
    void rootTakesTheStoreBack() {
        if (::geteuid() != 0)
            QSKIP("acting as another user needs root");
        QFETCH(int, owner);
        QFETCH(int, group);
        QFETCH(int, mode);
        QFETCH(QString, after);
        const QString path =
            groupStore(QStringLiteral("taken-back-%1-%2-%3").arg(owner).arg(group).arg(mode, 0, 8));
        QVERIFY(!path.isEmpty());
        const QByteArray file = QFile::encodeName(path);
        const QString copy = path + QStringLiteral(".new");
        QCOMPARE(::chown(file.constData(), uid_t(owner), gid_t(group)), 0);
        QCOMPARE(::chmod(file.constData(), mode_t(mode)), 0);
        if (owner != 0) {
            // The former owner's own copy file, with another unit in it.
            QFile::remove(copy);
            writeFile(copy,
                      sealedStoreCopy(storeText({QStringLiteral("\"dwid\"=dword:00001a0a")})));
            QCOMPARE(::chown(QFile::encodeName(copy).constData(), uid_t(owner), gid_t(group)), 0);
        }
        const int stale = ::open(file.constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(stale >= 0);

        MachineStoreFile root(path, SettingsAccess::Full);
        QVERIFY(root.OpenKey(kMachineKeyPath, false));
        root.WriteString(kComputerNoValue, QStringLiteral("B-3"));

        const QString expected =
            QString(after).replace(QLatin1String("%1"), QString::number(kStoreGroup));
        QCOMPARE(rightsOf(path), expected);
        const bool forGroup = expected.endsWith(QLatin1String("664"));
        QCOMPARE(rightsOf(path + QStringLiteral(".lock")),
                 expected.left(expected.size() - 3) +
                     (forGroup ? QStringLiteral("660") : QStringLiteral("600")));
        QCOMPARE(rightsOf(copy), forGroup ? expected : QStringLiteral("missing"));
        const QByteArray written = readFile(path);
        const bool staleWrite = ::pwrite(stale, "X", 1, 0) == 1;
        ::close(stale);
        QVERIFY(staleWrite);
        QVERIFY2(readFile(path) == written, "a descriptor opened before reaches the new store");
        if (owner == 0)
            QCOMPARE(readValues(path), QStringLiteral("1001, B-3"));
        else // the copy of the former owner counted while the store was theirs too
            QCOMPARE(readValues(path), QStringLiteral("6666, B-3"));
    }

    // A copy file that is not the store owner's never stands in for the store, and a member's
    // write through it is refused with the reason.
    void anotherUsersCopyNeverCounts() {
        if (::geteuid() != 0)
            QSKIP("acting as another user needs root");
        const QString path = groupStore(QStringLiteral("planted-copy"));
        QVERIFY(!path.isEmpty());
        const QString copy = path + QStringLiteral(".new");
        QFile::remove(copy);
        writeFile(copy, sealedStoreCopy(storeText({QStringLiteral("\"dwid\"=dword:00001a0a")})));
        QCOMPARE(::chown(QFile::encodeName(copy).constData(), kNobody, kStoreGroup), 0);
        QCOMPARE(::chmod(QFile::encodeName(copy).constData(), 0664), 0);
        const QByteArray before = readFile(path);

        QCOMPARE(readValues(path), QStringLiteral("1001, A-12"));
        QCOMPARE(runAsNobody({kStoreGroup}, [&] { return readValues(path); }),
                 QStringLiteral("1001, A-12"));
        QCOMPARE(runAsNobody({kStoreGroup},
                             [&] {
                                 MachineStoreFile store(path, SettingsAccess::Full);
                                 store.OpenKey(kMachineKeyPath, false);
                                 store.WriteString(kComputerNoValue, QStringLiteral("PC-7"));
                                 return QStringLiteral("written");
                             }),
                 QStringLiteral("failure: Failed to set data for 'regjsjbh': %1: missing, or not "
                                "the file of the store's owner; a write by root (for example "
                                "labcard-admin machine set-computer-no) makes it afresh")
                     .arg(copy));
        QVERIFY(readFile(path) == before);
    }

    // A member's write stopped anywhere (kill -9, as a crash or power cut would) leaves every
    // reader a whole store, the old values or the new ones, never a store without its unit; the
    // next write finishes from there.
    void memberWriterKilledMidWay_data() {
        QTest::addColumn<int>("stage");
        QTest::addColumn<QString>("seen");
        QTest::newRow("copy half written")
            << int(MachineStoreFile::WriteStage::TemporaryHalfWritten)
            << QStringLiteral("1001, A-12");
        // Once the copy is whole and flushed, it is the store's text.
        QTest::newRow("copy written")
            << int(MachineStoreFile::WriteStage::TemporaryWritten) << QStringLiteral("1001, B-99");
        QTest::newRow("store half rewritten")
            << int(MachineStoreFile::WriteStage::StoreHalfRewritten)
            << QStringLiteral("1001, B-99");
        QTest::newRow("store rewritten, copy not yet emptied")
            << int(MachineStoreFile::WriteStage::StoreRewritten) << QStringLiteral("1001, B-99");
    }
    void memberWriterKilledMidWay() {
        if (::geteuid() != 0)
            QSKIP("acting as another user needs root");
        QFETCH(int, stage);
        QFETCH(QString, seen);
        const QString path = groupStore(QStringLiteral("member-crash-%1").arg(stage));
        QVERIFY(!path.isEmpty());
        // A longer number, so that half a rewrite is neither text.
        const QString number = QStringLiteral("B-99") + QString(200, QLatin1Char(' '));

        int fds[2];
        QCOMPARE(::pipe(fds), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            const gid_t groups[] = {kStoreGroup};
            if (::setgroups(1, groups) != 0 || ::setgid(kStoreGroup) != 0 || ::setuid(kNobody) != 0)
                ::_exit(4);
            MachineStoreFile::setWriteObserverForTesting([&](MachineStoreFile::WriteStage at) {
                if (int(at) == stage) {
                    if (::write(fds[1], "x", 1) != 1)
                        ::_exit(3);
                    for (;;)
                        ::pause();
                }
            });
            try {
                MachineStoreFile store(path, SettingsAccess::Full);
                if (store.OpenKey(kMachineKeyPath, false))
                    store.WriteString(kComputerNoValue, number);
            } catch (...) {
            }
            ::_exit(2); // the observer never returns
        }
        ::close(fds[1]);
        char signal = 0;
        const bool stopped = ::read(fds[0], &signal, 1) == 1;
        ::close(fds[0]);
        const QString seenDuring = readValues(path);
        ::kill(pid, SIGKILL);
        int status = 0;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        QVERIFY2(stopped, "the writer did not reach the chosen point");
        QCOMPARE(seenDuring.trimmed(), seen);
        QCOMPARE(readValues(path).trimmed(), seen);

        // The next member's write, and then root's, start from what the readers saw.
        QCOMPARE(runAsNobody({kStoreGroup},
                             [&] {
                                 MachineStoreFile store(path, SettingsAccess::Full);
                                 store.OpenKey(kMachineKeyPath, false);
                                 store.WriteInteger(kUnitIdValue, 1002);
                                 return QStringLiteral("written");
                             }),
                 QStringLiteral("written"));
        QCOMPARE(readValues(path).trimmed(), QStringLiteral("1002") + seen.mid(4));
        QCOMPARE(QFileInfo(path + QStringLiteral(".new")).size(), 0);
        QCOMPARE(rightsOf(path), QStringLiteral("0:%1 664").arg(kStoreGroup));
    }

    // Readers take no lock: while a member rewrites the store in place again and again, every
    // read still sees a whole store with its unit.
    void readersDuringMembersWrites() {
        if (::geteuid() != 0)
            QSKIP("acting as another user needs root");
        const QString path = groupStore(QStringLiteral("member-readers"));
        QVERIFY(!path.isEmpty());
        const pid_t writer = ::fork();
        if (writer == 0) {
            const gid_t groups[] = {kStoreGroup};
            if (::setgroups(1, groups) != 0 || ::setgid(kStoreGroup) != 0 || ::setuid(kNobody) != 0)
                ::_exit(4);
            try {
                for (int i = 0; i < 300; ++i) {
                    MachineStoreFile store(path, SettingsAccess::Full);
                    if (!store.OpenKey(kMachineKeyPath, false))
                        ::_exit(2);
                    // Numbers of very different lengths, so that a half-rewritten store shows.
                    store.WriteString(kComputerNoValue,
                                      QStringLiteral("PC-%1").arg(i) +
                                          QString(i % 2 ? 3000 : 0, QLatin1Char('x')));
                }
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        int reads = 0;
        QStringList wrong;
        int status = 0;
        while (::waitpid(writer, &status, WNOHANG) == 0) {
            const QString seen = readValues(path);
            ++reads;
            if (!seen.startsWith(QLatin1String("1001, PC-")) &&
                seen != QLatin1String("1001, A-12") && wrong.size() < 3)
                wrong << seen.left(200);
        }
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1String(" | "))));
        QVERIFY(reads > 0);
    }

    // Two processes writing different values at the same time: neither write is lost. Each
    // writer checks after every write that its own value is still the one it wrote last, which
    // an unlocked read-modify-write by the other process would undo.
    void twoWritersAtOnce() {
        const QString path =
            makeFolder(QStringLiteral("two-writers"), 0755) + QStringLiteral("/machine.reg");
        constexpr int kRounds = 150;
        int gate[2];
        QCOMPARE(::pipe(gate), 0);
        const auto writer = [&](bool unit) {
            return [&, unit] {
                char go;
                if (::read(gate[0], &go, 1) != 0)
                    return QStringLiteral("gate");
                int lost = 0;
                for (int i = 0; i < kRounds; ++i) {
                    MachineStoreFile store(path, SettingsAccess::Full);
                    if (!store.OpenKey(kMachineKeyPath, true))
                        return QStringLiteral("not opened");
                    if (unit) {
                        store.WriteInteger(kUnitIdValue, i);
                        lost += store.ReadInteger(kUnitIdValue) != i;
                    } else {
                        store.WriteString(kComputerNoValue, QStringLiteral("PC-%1").arg(i));
                        lost +=
                            store.ReadString(kComputerNoValue) != QStringLiteral("PC-%1").arg(i);
                    }
                }
                return QStringLiteral("lost %1").arg(lost);
            };
        };
        // Both children wait at the gate until the parent closes its end of the pipe.
        pid_t children[2];
        for (int k = 0; k < 2; ++k) {
            children[k] = ::fork();
            if (children[k] == 0) {
                ::close(gate[1]);
                try {
                    const QString result = writer(k == 0)();
                    ::_exit(result == QStringLiteral("lost 0") ? 0 : 1);
                } catch (...) {
                    ::_exit(3);
                }
            }
        }
        ::close(gate[1]);
        ::close(gate[0]);
        for (pid_t child : children) {
            int status = 0;
            QCOMPARE(::waitpid(child, &status, 0), child);
            QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0,
                     "a writer saw its own value undone, or failed");
        }

        MachineStoreFile store(path, SettingsAccess::Read);
        QVERIFY(store.OpenKey(kMachineKeyPath, false));
        QCOMPARE(store.ReadInteger(kUnitIdValue), kRounds - 1);
        QCOMPARE(store.ReadString(kComputerNoValue), QStringLiteral("PC-%1").arg(kRounds - 1));
    }
};

QTEST_GUILESS_MAIN(TestMachineStoreProcesses)
#include "tst_machinestore_processes.moc"
