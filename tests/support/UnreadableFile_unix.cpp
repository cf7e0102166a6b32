/*
 * Makes a file unreadable by clearing all its permission bits. When running as root, it also drops
 * from the effective set the two capabilities that let root bypass file permission checks, and
 * restores the saved set on destruction.
 */
#include "UnreadableFile.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

struct UnreadableFile::Impl {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved[2] = {};
    bool lowered = false;
};

UnreadableFile::UnreadableFile(const QString& path) : d(std::make_unique<Impl>()) {
    if (!QFile::setPermissions(path, QFileDevice::Permissions()))
        qFatal("cannot take the permissions of %s", qPrintable(path));
    if (geteuid() != 0)
        return;
    if (syscall(SYS_capget, &d->header, d->saved) != 0)
        return;
    __user_cap_data_struct lowered[2] = {d->saved[0], d->saved[1]};
    // Only word 0 is changed: both capability numbers are below 32, so their bits live in the
    // first data struct.
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    d->lowered = syscall(SYS_capset, &d->header, lowered) == 0;
}

UnreadableFile::~UnreadableFile() {
    if (d->lowered)
        syscall(SYS_capset, &d->header, d->saved);
}

bool UnreadableFile::active() const {
    return geteuid() != 0 || d->lowered;
}

QString UnreadableFile::reason() const {
    return QString::fromLocal8Bit(std::strerror(EACCES));
}
