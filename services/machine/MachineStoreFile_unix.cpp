#include "services/machine/MachineStoreFile.h"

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
#include <optional>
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

// The whole content of an open file, up to one byte past the size limit (enough to tell that a
// file is too large). False, with errno set, when reading fails.
bool readAll(int fd, QByteArray& bytes) {
    bytes.clear();
    char buffer[65536];
    while (bytes.size() <= kMaxStoreFileSize) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            break;
        bytes.append(buffer, got);
    }
    return true;
}

// Writes all of data at the file's start and cuts the file there.
bool writeWhole(int fd, const QByteArray& data) {
    return ::lseek(fd, 0, SEEK_SET) == 0 && writeAll(fd, data.constData(), data.size()) &&
           ::ftruncate(fd, off_t(data.size())) == 0;
}

// The sealed copy of a write in place counts only when the store's owner owns it: a file anyone
// else put there (a member may make files in the store's folder) is never read instead of the
// store.
bool isTrustedCopy(int copyFd, const struct stat& store) {
    struct stat copy {};
    return ::fstat(copyFd, &copy) == 0 && S_ISREG(copy.st_mode) && copy.st_uid == store.st_uid;
}

// The text of the sealed copy at path, when it is a whole one that counts for this store.
std::optional<QByteArray> trustedCopyText(const QByteArray& path, const struct stat& store) {
    FileDescriptor fd(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    QByteArray bytes;
    if (!fd.valid() || !isTrustedCopy(fd.get(), store) || !readAll(fd.get(), bytes))
        return std::nullopt;
    return unsealStoreCopy(bytes);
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
            // Root and the owner replace the file; anyone else writes in place through the copy.
            if (::geteuid() == 0 || ::geteuid() == st.st_uid) {
                if (!mayAccess(folder, W_OK | X_OK))
                    return refuse(folder, errno);
            } else if (!mayAccess(file + ".new", W_OK)) {
                return refuse(file + ".new", errno);
            }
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
    return textFromRegistryData(value->data);
}

void MachineStoreFile::WriteInteger(const QString& name, qint32 value) {
    QByteArray data(4, '\0');
    for (int i = 0; i < 4; ++i)
        data[i] = char((quint32(value) >> (8 * i)) & 0xff);
    if (!writeValue(name, RegistryType::Dword, data))
        throw Failure(refusedWrite(name));
}

void MachineStoreFile::WriteString(const QString& name, const QString& value) {
    if (!writeValue(name, RegistryType::String, registryTextData(value)))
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
    const QByteArray file = QFile::encodeName(m_filePath);
    const QByteArray copy = file + ".new";
    // A member's write rewrites the file in place: a read that met the rewrite sees the sealed
    // copy, which stays whole until the file is whole again; a read that ran across a whole
    // rewrite differs from a second one. A few tries are plenty, since one write takes the time
    // of a few small flushes.
    constexpr int kTries = 5;
    QByteArray first;
    for (int attempt = 1;; ++attempt) {
        FileDescriptor fd(::open(file.constData(), O_RDONLY | O_CLOEXEC));
        if (!fd.valid())
            return errno == ENOENT ? LoadResult::Missing : LoadResult::Unreadable;
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0 || !readAll(fd.get(), first))
            return LoadResult::Unreadable;
        if (const auto text = trustedCopyText(copy, st)) {
            document = parseStoreText(*text, m_filePath);
            return LoadResult::Loaded;
        }
        QByteArray second;
        if (::lseek(fd.get(), 0, SEEK_SET) != 0 || !readAll(fd.get(), second))
            return LoadResult::Unreadable;
        if (second == first || attempt == kTries) {
            document = parseStoreText(second, m_filePath);
            return LoadResult::Loaded;
        }
    }
}

bool MachineStoreFile::update(const std::function<void(StoreDocument&)>& change) {
    const QByteArray file = QFile::encodeName(m_filePath);
    const QByteArray lockPath = file + ".lock";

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
    const QByteArray text = formatStoreText(document);

    const bool existed = loaded == LoadResult::Loaded && ::stat(file.constData(), &current) == 0;
    if (!existed || ::geteuid() == 0 || ::geteuid() == current.st_uid)
        return replaceFile(text, existed, lock.get());
    return rewriteInPlace(text);
}

bool MachineStoreFile::replaceFile(const QByteArray& text, bool existed, int lockFd) {
    const QByteArray file = QFile::encodeName(m_filePath);
    const QByteArray temporaryPath = file + ".tmp";
    const QByteArray copyPath = file + ".new";
    const QByteArray folderPath = QFile::encodeName(QFileInfo(m_filePath).path());
    const auto refuse = [&](const QByteArray& path, int error) {
        m_refusal = systemReason(path, error);
        return false;
    };

    // The new file's owner, group and mode: a file of its own for a new store; otherwise the old
    // file's, except that root takes back a file another user owns, with the folder's group and
    // the rights the package gives.
    struct stat old {};
    existed = existed && ::stat(file.constData(), &old) == 0;
    mode_t mode = existed ? (old.st_mode & 07777) : 0644;
    std::optional<gid_t> group;
    if (existed && ::geteuid() == 0) {
        group = old.st_gid;
        struct stat folder {};
        if (old.st_uid != 0 && ::stat(folderPath.constData(), &folder) == 0) {
            group = folder.st_gid;
            mode = 0664;
        }
    }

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
    if (group)
        step(::fchown(out.get(), 0, *group) == 0);
    step(::fchmod(out.get(), mode) == 0);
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
    // Make the rename itself durable.
    FileDescriptor folder(::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid())
        ::fsync(folder.get());
    struct stat made {};
    if (::stat(file.constData(), &made) == 0) {
        // The lock follows the store, a lock made before the store existed included.
        alignLockRights(lockFd, made);
        // A new, empty copy file for the members' writes in place, made only now that the new
        // file is whole on disk (until then a sealed copy in the old one may be the only whole
        // text). A new file, not the old one emptied: a descriptor a former member opened on the
        // old one would outlive new rights. Where it cannot be made, the members' writes are
        // refused and name it; this write itself is done.
        ::unlink(copyPath.constData());
        if (made.st_mode & (S_IWGRP | S_IWOTH)) {
            FileDescriptor copy(::open(copyPath.constData(),
                                       O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
            if (copy.valid() && (::fchown(copy.get(), ::geteuid() == 0 ? made.st_uid : uid_t(-1),
                                          made.st_gid) != 0 ||
                                 ::fchmod(copy.get(), made.st_mode & 0666) != 0))
                ::unlink(copyPath.constData());
        }
        if (folder.valid())
            ::fsync(folder.get());
    }
    return true;
}

bool MachineStoreFile::rewriteInPlace(const QByteArray& text) {
    const QByteArray file = QFile::encodeName(m_filePath);
    const QByteArray copyPath = file + ".new";
    const auto refuse = [&](const QByteArray& path, int error) {
        m_refusal = systemReason(path, error);
        return false;
    };

    FileDescriptor store(::open(file.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    struct stat st {};
    if (!store.valid() || ::fstat(store.get(), &st) != 0)
        return refuse(file, errno);
    FileDescriptor copy(::open(copyPath.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    if (!copy.valid() && errno != ENOENT)
        return refuse(copyPath, errno);
    if (!copy.valid() || !isTrustedCopy(copy.get(), st)) {
        m_refusal = QCoreApplication::translate(
                        "MachineStoreFile",
                        "%1: missing, or not the file of the store's owner; a write by root (for "
                        "example labcard-admin machine set-computer-no) makes it afresh")
                        .arg(QFile::decodeName(copyPath));
        return false;
    }

    // The first error's reason is kept; the steps after it are skipped.
    int error = 0;
    QByteArray failedPath;
    const auto step = [&](bool done, const QByteArray& path) {
        if (!done && error == 0) {
            error = errno != 0 ? errno : EIO;
            failedPath = path;
        }
        return error == 0;
    };
    // An earlier write stopped half-way leaves a whole sealed copy (load() read the store's text
    // from it): the file is made whole from it before the copy may change.
    QByteArray previous;
    if (step(::lseek(copy.get(), 0, SEEK_SET) == 0 && readAll(copy.get(), previous), copyPath)) {
        if (const auto whole = unsealStoreCopy(previous)) {
            step(writeWhole(store.get(), *whole) && ::fsync(store.get()) == 0, file);
            if (error == 0)
                step(::ftruncate(copy.get(), 0) == 0 && ::fsync(copy.get()) == 0, copyPath);
        }
    }

    const QByteArray sealed = sealedStoreCopy(text);
    const qsizetype half = sealed.size() / 2;
    if (error == 0)
        step(::ftruncate(copy.get(), 0) == 0 && ::lseek(copy.get(), 0, SEEK_SET) == 0 &&
                 writeAll(copy.get(), sealed.constData(), half),
             copyPath);
    notify(WriteStage::TemporaryHalfWritten);
    if (error == 0)
        step(writeAll(copy.get(), sealed.constData() + half, sealed.size() - half) &&
                 ::fsync(copy.get()) == 0,
             copyPath);
    notify(WriteStage::TemporaryWritten);

    // From here on readers take the copy, until the file is whole and flushed again.
    if (error == 0)
        step(::lseek(store.get(), 0, SEEK_SET) == 0 &&
                 writeAll(store.get(), text.constData(), text.size() / 2),
             file);
    notify(WriteStage::StoreHalfRewritten);
    if (error == 0)
        step(writeWhole(store.get(), text) && ::fsync(store.get()) == 0, file);
    notify(WriteStage::StoreRewritten);
    if (error == 0)
        step(::ftruncate(copy.get(), 0) == 0 && ::fsync(copy.get()) == 0, copyPath);
    if (error != 0)
        return refuse(failedPath, error);
    return true;
}
