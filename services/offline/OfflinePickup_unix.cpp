/*
 * On Linux, reads one drop-folder file through a single file descriptor. The checks run with fstat
 * on the opened descriptor, so they judge the very file being read. The owner is taken from the
 * same stat data.
 */
#include "services/offline/OfflinePickup.h"

#include "drop/DropText.h"
#include "services/Failure.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

HandedFile readHandedFile(const QString& path) {
    // No link is followed and nothing but a plain file is read (a FIFO would stall the round).
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // A symbolic link makes O_NOFOLLOW fail, and the system's error text becomes the reason.
    if (fd < 0)
        throw Failure(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat info {};
    HandedFile handed;
    try {
        if (::fstat(fd, &info) != 0)
            throw Failure(QString::fromLocal8Bit(std::strerror(errno)));
        if (!S_ISREG(info.st_mode))
            throw Failure(QCoreApplication::translate("OfflinePickup", "not a plain file"));
        // Oversized files are refused before any memory is reserved for them.
        if (info.st_size > static_cast<off_t>(kMaxDropTextBytes))
            throw Failure(QCoreApplication::translate("OfflinePickup", "too large"));
        handed.bytes.resize(static_cast<qsizetype>(info.st_size));
        qsizetype done = 0;
        while (done < handed.bytes.size()) {
            const ssize_t n = ::read(fd, handed.bytes.data() + done,
                                     static_cast<size_t>(handed.bytes.size() - done));
            // An interrupted read is simply retried.
            if (n < 0 && errno == EINTR)
                continue;
            // A zero-byte read means the file shrank after fstat. For example, if fstat gave 200
            // bytes and the file was cut to 100, the second read returns 0 and the file counts as
            // unreadable.
            if (n <= 0)
                throw Failure(QCoreApplication::translate("OfflinePickup", "cannot be read"));
            done += n;
        }
        // The owner is the numeric user id as decimal text, for example "1000". It is the key for
        // the per-user share.
        handed.owner = QString::number(info.st_uid);
    } catch (...) {
        ::close(fd);
        // Every failure path closes the descriptor exactly once before passing the Failure on.
        throw;
    }
    ::close(fd);
    return handed;
}
