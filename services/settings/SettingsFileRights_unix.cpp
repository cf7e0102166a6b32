/*
 * Walks the settings file's absolute path one entry at a time from the root, following symbolic
 * links by hand, and throws SettingsError at the first entry that anyone but root or the running
 * user could change. run() keeps the folder reached so far and a queue of names still to visit; a
 * link's target names go onto the front of that queue. Each folder on the way and the final file
 * go through checkEntry, and each link goes through checkOwner.
 */
#include "services/settings/SettingsFileRights.h"

#include "services/Failure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Symbolic links followed at most, as the kernel does.
constexpr int kMaxLinks = 40;

// Looks the uid up in the password database to show its name, as in "root (uid 0)"; a uid with no
// entry gives just "uid 1234".
QString userName(uid_t uid) {
    if (const passwd* entry = ::getpwuid(uid))
        return QStringLiteral("%1 (uid %2)").arg(QString::fromLocal8Bit(entry->pw_name)).arg(uid);
    return QStringLiteral("uid %1").arg(uid);
}

// Keeps the permission, set-id and sticky bits and prints them as four octal digits: 041777 gives
// "1777" and 0100664 gives "0664".
QString octal(mode_t mode) {
    return QStringLiteral("%1").arg(uint(mode & 07777), 4, 8, QLatin1Char('0'));
}

class RightsCheck {
public:
    explicit RightsCheck(const QString& path) : m_path(path) {}

    // Example: /etc/labcard/labcard.conf checks / and then /etc and /etc/labcard as folders, and
    // labcard.conf as the file. If /etc/labcard were a link to ../opt/lc, the link's owner is
    // checked and the queue becomes .., opt, lc, labcard.conf. current stays /etc, so the walk
    // goes on through / and /opt.
    void run() {
        const QString absolute = QFileInfo(m_path).absoluteFilePath();
        QStringList pending = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        QString current = QStringLiteral("/");
        checkEntry(current, false);
        int links = 0;
        while (!pending.isEmpty()) {
            const QString name = pending.takeFirst();
            if (name == QLatin1String("."))
                continue;
            if (name == QLatin1String("..")) {
                current = QFileInfo(current).path(); // already checked on the way down
                continue;
            }
            const QString next =
                current == QLatin1String("/") ? current + name : current + QLatin1Char('/') + name;
            struct stat st {};
            // lstat, not stat, so that a link is seen as itself and its target's names can be
            // walked one by one. A missing entry is refused with the system's reason.
            if (::lstat(QFile::encodeName(next).constData(), &st) != 0)
                refuse(QStringLiteral("%1: %2").arg(next,
                                                    QString::fromLocal8Bit(std::strerror(errno))));
            if (S_ISLNK(st.st_mode)) {
                // Whoever owns a link in a sticky folder may point it elsewhere.
                checkOwner(next, st, QCoreApplication::translate("SettingsFileRights", "the link"));
                // The count covers the whole walk, so the 41st link met anywhere on the way
                // refuses the file.
                if (++links > kMaxLinks)
                    refuse(QCoreApplication::translate("SettingsFileRights",
                                                       "too many symbolic links on the way to it"));
                // The target's parts take the link's place; a relative one starts from the
                // link's folder, which is current.
                const QByteArray target = readLink(next);
                if (target.isEmpty())
                    refuse(QCoreApplication::translate("SettingsFileRights",
                                                       "the link %1 cannot be read")
                               .arg(next));
                // The root was already checked at the start, so an absolute target only moves
                // current back to it.
                if (target.startsWith('/'))
                    current = QStringLiteral("/");
                pending =
                    QFile::decodeName(target).split(QLatin1Char('/'), Qt::SkipEmptyParts) + pending;
                continue;
            }
            current = next;
            // Only the name that empties the queue is the file; every name before it must be a
            // folder.
            checkEntry(current, pending.isEmpty());
        }
    }

private:
    [[noreturn]] void refuse(const QString& why) const {
        throw SettingsError(QCoreApplication::translate(
                                "SettingsFileRights",
                                "%1: the installation settings file is refused: %2; it holds the "
                                "database password and the browser command, so only root (or the "
                                "file's owner) may be able to change it")
                                .arg(QDir::toNativeSeparators(m_path), why));
    }

    // readlink adds no terminating zero, so only the returned length is kept. A failure (-1) or an
    // empty target gives an empty array, which run() refuses.
    static QByteArray readLink(const QString& link) {
        QByteArray buffer(4096, '\0');
        const ssize_t length =
            ::readlink(QFile::encodeName(link).constData(), buffer.data(), size_t(buffer.size()));
        return length > 0 ? buffer.left(length) : QByteArray();
    }

    // Root and the user running the program are trusted; a file owned by anyone else could be
    // changed behind the running user's back.
    void checkOwner(const QString& entry, const struct stat& st, const QString& what) const {
        if (st.st_uid == 0 || st.st_uid == ::geteuid())
            return;
        const QString trusted =
            ::geteuid() == 0
                ? QCoreApplication::translate("SettingsFileRights", "who is not root")
                : QCoreApplication::translate("SettingsFileRights",
                                              "who is neither root nor %1, who runs this")
                      .arg(userName(::geteuid()));
        refuse(QCoreApplication::translate("SettingsFileRights", "%1 %2 belongs to %3, %4")
                   .arg(what, entry, userName(st.st_uid), trusted));
    }

    void checkEntry(const QString& entry, bool isFile) const {
        struct stat st {};
        if (::stat(QFile::encodeName(entry).constData(), &st) != 0)
            refuse(
                QStringLiteral("%1: %2").arg(entry, QString::fromLocal8Bit(std::strerror(errno))));
        const QString what = isFile
                                 ? QCoreApplication::translate("SettingsFileRights", "the file")
                                 : QCoreApplication::translate("SettingsFileRights", "the folder");
        if (isFile && !S_ISREG(st.st_mode))
            refuse(QCoreApplication::translate("SettingsFileRights", "%1 is not a regular file")
                       .arg(entry));
        if (!isFile && !S_ISDIR(st.st_mode))
            refuse(
                QCoreApplication::translate("SettingsFileRights", "%1 is not a folder").arg(entry));
        checkOwner(entry, st, what);
        // Group or other write access is refused, reported as "every user" when others may write.
        // The one exception is a root-owned sticky folder such as /tmp at mode 1777. Ownership was
        // checked first, so a sticky folder owned by another user never reaches this test.
        const bool stickyRootFolder = !isFile && (st.st_mode & S_ISVTX) && st.st_uid == 0;
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !stickyRootFolder)
            refuse(QCoreApplication::translate("SettingsFileRights",
                                               "%1 %2 may be written by %3 (mode %4)")
                       .arg(what, entry,
                            (st.st_mode & S_IWOTH)
                                ? QCoreApplication::translate("SettingsFileRights", "every user")
                                : QCoreApplication::translate("SettingsFileRights", "its group"),
                            octal(st.st_mode)));
    }

    QString m_path;
};

} // namespace

void checkSettingsFileRights(const QString& path) {
    RightsCheck(path).run();
}
