#include "services/MachineStoreFile.h"

#include "services/Failure.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString getFailed(const QString& name) {
    return QCoreApplication::translate("MachineStoreFile", "Failed to get data for '%1'").arg(name);
}
QString invalidType(const QString& name) {
    return QCoreApplication::translate("MachineStoreFile", "Invalid data type for '%1'").arg(name);
}
QString setFailed(const QString& name) {
    return QCoreApplication::translate("MachineStoreFile", "Failed to set data for '%1'").arg(name);
}

// The system's reason for a refusal, with the file it concerns.
QString systemReason(const QByteArray& path, int error) {
    return QStringLiteral("%1: %2").arg(QFile::decodeName(path),
                                        QString::fromLocal8Bit(std::strerror(error)));
}

bool isTextType(quint32 type) {
    return type == RegistryType::String || type == RegistryType::ExpandString ||
           type == RegistryType::MultiString;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closes now and tells whether the close succeeded (it reports late write errors).
    bool close() {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// Rights are checked against the effective user, as the registry checks the caller's token.
bool mayAccess(const QByteArray& path, int mode) {
    return ::faccessat(AT_FDCWD, path.constData(), mode, AT_EACCESS) == 0;
}

bool makeFolders(const QString& folder) {
    const QStringList parts = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path;
    for (const QString& part : parts) {
        path += QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(path);
        if (::mkdir(native.constData(), 0755) == 0) {
            // The umask must not hide the store from other users: every one of them reads it.
            if (::chmod(native.constData(), 0755) != 0)
                return false;
        } else if (errno != EEXIST) {
            return false;
        }
    }
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

bool writeAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// The lock file may be opened only by those who may write the store: whoever may write the store
// gets read and write rights on the lock, nobody else any. A reader who could open the lock could
// hold a lock on it (even a read lock) and stop every writer.
mode_t lockModeFor(mode_t storeMode) {
    mode_t mode = 0;
    if (storeMode & S_IWUSR)
        mode |= S_IRUSR | S_IWUSR;
    if (storeMode & S_IWGRP)
        mode |= S_IRGRP | S_IWGRP;
    if (storeMode & S_IWOTH)
        mode |= S_IROTH | S_IWOTH;
    return mode;
}

// Gives the lock the store's owner and group and the rights above, as far as this user may
// change them: the lock follows the store.
void alignLockRights(int lockFd, const struct stat& store) {
    struct stat lock {};
    if (::fstat(lockFd, &lock) != 0)
        return;
    if (::geteuid() == 0 && (lock.st_uid != store.st_uid || lock.st_gid != store.st_gid)) {
        if (::fchown(lockFd, store.st_uid, store.st_gid) != 0)
            return;
        lock.st_uid = store.st_uid;
    }
    const mode_t wanted = lockModeFor(store.st_mode);
    if ((lock.st_mode & 07777) != wanted && (::geteuid() == 0 || lock.st_uid == ::geteuid()))
        ::fchmod(lockFd, wanted);
}

std::function<void(MachineStoreFile::WriteStage)>& writeObserver() {
    static std::function<void(MachineStoreFile::WriteStage)> observer;
    return observer;
}

void notify(MachineStoreFile::WriteStage stage) {
    if (writeObserver())
        writeObserver()(stage);
}

} // namespace

MachineStoreFile::MachineStoreFile(const QString& filePath, SettingsAccess access)
    : m_filePath(QDir::cleanPath(QFileInfo(filePath).absoluteFilePath())), m_access(access) {}

MachineStoreFile::~MachineStoreFile() {
    CloseKey();
}

void MachineStoreFile::setWriteObserverForTesting(std::function<void(WriteStage)> observer) {
    writeObserver() = std::move(observer);
}

bool MachineStoreFile::OpenKey(const QString& path, bool createIfMissing) {
    QString keyPath = path;
    while (keyPath.startsWith(QLatin1Char('\\')))
        keyPath.remove(0, 1);
    while (keyPath.endsWith(QLatin1Char('\\')))
        keyPath.chop(1);
    const QString keyName = keyPath.isEmpty() ? QStringLiteral("HKEY_LOCAL_MACHINE")
                                              : QStringLiteral("HKEY_LOCAL_MACHINE\\") + keyPath;

    const QByteArray file = QFile::encodeName(m_filePath);
    const QString folderPath = QFileInfo(m_filePath).path();
    const QByteArray folder = QFile::encodeName(folderPath);
    m_refusal.clear();
    const auto refuse = [&](const QByteArray& path, int error) {
        m_refusal = systemReason(path, error);
        return false;
    };
    struct stat st {};
    if (::stat(file.constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            m_refusal = QCoreApplication::translate("MachineStoreFile", "%1: not a regular file")
                            .arg(m_filePath);
            return false;
        }
        if (!mayAccess(file, R_OK))
            return refuse(file, errno);
        if (m_access == SettingsAccess::Full) {
            if (!mayAccess(file, W_OK))
                return refuse(file, errno);
            if (!mayAccess(folder, W_OK | X_OK))
                return refuse(folder, errno);
        }
    } else {
        if (!createIfMissing || errno != ENOENT)
            return refuse(file, errno);
        if (!makeFolders(folderPath) || !mayAccess(folder, W_OK | X_OK))
            return refuse(folder, errno);
    }

    bool found = false;
    try {
        StoreDocument document;
        if (load(document) == LoadResult::Unreadable)
            return refuse(file, errno);
        found = document.findKey(keyName) != nullptr;
    } catch (const Failure&) {
        // A damaged file: the key counts as open, and the first use of its content reports
        // where the file is broken instead of the program quietly starting afresh.
        found = true;
    }
    if (!found) {
        if (!createIfMissing)
            return false;
        try {
            if (!update([&](StoreDocument& document) { document.ensureKey(keyName); }))
                return false;
        } catch (const Failure&) {
            // Damaged by someone else in the meantime; reported as above.
        }
    }
    m_keyName = keyName;
    return true;
}

bool MachineStoreFile::ValueExists(const QString& name) {
    StoreDocument document;
    return m_keyName && load(document) == LoadResult::Loaded && findValue(document, name);
}

qint32 MachineStoreFile::ReadInteger(const QString& name) {
    StoreDocument document;
    if (!m_keyName || load(document) != LoadResult::Loaded)
        throw Failure(getFailed(name));
    const StoreValue* value = findValue(document, name);
    if (!value)
        throw Failure(getFailed(name));
    // Text is the wrong type whatever its length; anything else must fit in four bytes.
    if (isTextType(value->type))
        throw Failure(invalidType(name));
    if (value->data.size() > 4)
        throw Failure(getFailed(name));
    if (value->type != RegistryType::Dword)
        throw Failure(invalidType(name));
    quint32 number = 0;
    for (qsizetype i = 0; i < value->data.size(); ++i)
        number |= quint32(quint8(value->data.at(i))) << (8 * i);
    return qint32(number);
}

QString MachineStoreFile::ReadString(const QString& name) {
    StoreDocument document;
    if (!m_keyName || load(document) != LoadResult::Loaded)
        return {};
    const StoreValue* value = findValue(document, name);
    if (!value || value->data.isEmpty())
        return {};
    if (value->type != RegistryType::String && value->type != RegistryType::ExpandString)
        throw Failure(invalidType(name));
    return TextFromRegistryData(value->data);
}

void MachineStoreFile::WriteInteger(const QString& name, qint32 value) {
    QByteArray data(4, '\0');
    for (int i = 0; i < 4; ++i)
        data[i] = char((quint32(value) >> (8 * i)) & 0xff);
    if (!writeValue(name, RegistryType::Dword, data))
        throw Failure(refusedWrite(name));
}

void MachineStoreFile::WriteString(const QString& name, const QString& value) {
    if (!writeValue(name, RegistryType::String, RegistryTextData(value)))
        throw Failure(refusedWrite(name));
}

void MachineStoreFile::CloseKey() {
    m_keyName.reset();
}

QString MachineStoreFile::refusedWrite(const QString& name) const {
    return m_refusal.isEmpty() ? setFailed(name)
                               : setFailed(name) + QStringLiteral(": ") + m_refusal;
}

bool MachineStoreFile::writeValue(const QString& name, quint32 type, const QByteArray& data) {
    if (!m_keyName || m_access != SettingsAccess::Full)
        return false; // m_refusal still says why OpenKey was false, if it was
    const QString keyName = *m_keyName;
    return update(
        [&](StoreDocument& document) { document.ensureKey(keyName).setValue(name, type, data); });
}

const StoreValue* MachineStoreFile::findValue(StoreDocument& document, const QString& name) const {
    const StoreKey* key = document.findKey(*m_keyName);
    return key ? key->findValue(name) : nullptr;
}

MachineStoreFile::LoadResult MachineStoreFile::load(StoreDocument& document) const {
    FileDescriptor fd(::open(QFile::encodeName(m_filePath).constData(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        return errno == ENOENT ? LoadResult::Missing : LoadResult::Unreadable;
    // One byte past the limit is enough to tell that the file is too large.
    QByteArray bytes;
    char buffer[65536];
    while (bytes.size() <= kMaxStoreFileSize) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return LoadResult::Unreadable;
        }
        if (got == 0)
            break;
        bytes.append(buffer, got);
    }
    document = ParseStoreText(bytes, m_filePath);
    return LoadResult::Loaded;
}

bool MachineStoreFile::update(const std::function<void(StoreDocument&)>& change) {
    const QByteArray file = QFile::encodeName(m_filePath);
    const QByteArray lockPath = file + ".lock";
    const QByteArray temporaryPath = file + ".tmp";

    m_refusal.clear();
    const auto refuse = [&](const QByteArray& path, int error) {
        m_refusal = systemReason(path, error);
        return false;
    };

    // Opened for writing: only a user who may write may take the lock, and only a write lock
    // keeps the other writers out.
    FileDescriptor lock(
        ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock.valid())
        return refuse(lockPath, errno);
    struct stat current {};
    if (::stat(file.constData(), &current) == 0)
        alignLockRights(lock.get(), current);
    // A lock of the open file description: it is this accessor's alone (not shared with other
    // threads of the process) and goes with the descriptor when the process ends.
    struct flock region {};
    region.l_type = F_WRLCK;
    region.l_whence = SEEK_SET;
    const QDeadlineTimer deadline(kLockWaitMilliseconds);
    while (::fcntl(lock.get(), F_OFD_SETLK, &region) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EACCES)
            return refuse(lockPath, errno);
        if (deadline.hasExpired()) {
            m_refusal =
                QCoreApplication::translate("MachineStoreFile",
                                            "%1: another writer has held the lock for more than %2 "
                                            "seconds")
                    .arg(QFile::decodeName(lockPath))
                    .arg(kLockWaitMilliseconds / 1000);
            return false;
        }
        QThread::msleep(20);
    }

    StoreDocument document;
    const LoadResult loaded = load(document); // raises for a damaged file, which stays as it is
    if (loaded == LoadResult::Unreadable)
        return refuse(file, errno);
    change(document);
    const QByteArray text = FormatStoreText(document);

    struct stat old {};
    const bool keepOld = loaded == LoadResult::Loaded && ::stat(file.constData(), &old) == 0;

    // Only the lock holder uses the temporary name; a leftover from a crash is simply replaced.
    ::unlink(temporaryPath.constData());
    FileDescriptor out(::open(temporaryPath.constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!out.valid())
        return refuse(temporaryPath, errno);
    // The first error's reason is kept; the steps after it are skipped.
    int error = 0;
    const auto step = [&](bool done) {
        if (!done && error == 0)
            error = errno != 0 ? errno : EIO;
        return error == 0;
    };
    step(::fchmod(out.get(), keepOld ? (old.st_mode & 07777) : 0644) == 0);
    if (keepOld && ::geteuid() == 0)
        step(::fchown(out.get(), old.st_uid, old.st_gid) == 0);
    const qsizetype half = text.size() / 2;
    if (error == 0)
        step(writeAll(out.get(), text.constData(), half));
    notify(WriteStage::TemporaryHalfWritten);
    if (error == 0)
        step(writeAll(out.get(), text.constData() + half, text.size() - half));
    if (error == 0)
        step(::fsync(out.get()) == 0);
    step(out.close());
    notify(WriteStage::TemporaryWritten);
    if (error != 0) {
        ::unlink(temporaryPath.constData());
        return refuse(temporaryPath, error);
    }
    if (::rename(temporaryPath.constData(), file.constData()) != 0) {
        const int renameError = errno;
        ::unlink(temporaryPath.constData());
        return refuse(file, renameError);
    }
    // A lock made before the store existed takes the new store's rights.
    struct stat made {};
    if (!keepOld && ::stat(file.constData(), &made) == 0)
        alignLockRights(lock.get(), made);
    // Make the rename itself durable.
    FileDescriptor folder(::open(QFile::encodeName(QFileInfo(m_filePath).path()).constData(),
                                 O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid())
        ::fsync(folder.get());
    return true;
}
