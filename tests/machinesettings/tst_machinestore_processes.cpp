#include "StoreFixture.h"
#include "services/Failure.h"
#include "services/MachineStoreFile.h"

#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The store file as several processes and users meet it: rights like a registry key's, a writer
// killed half-way, two writers at once.
namespace {

constexpr uid_t kNobody = 65534;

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
                 RegistryTextData(QStringLiteral("B-99")));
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
