#include "DropFolder_unix.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Kind = DropFolderError::Kind;

[[noreturn]] void throwSystemError(const std::string& what) {
    throw DropFolderError(Kind::SystemError, what + ": " + std::strerror(errno));
}

// A file descriptor closed when it goes out of scope, or earlier by close() where the result
// of the close matters.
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
    bool close() {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// The folder itself; a symbolic link in its place, or anything but a directory, is refused.
int openFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        throwSystemError("cannot open the drop folder " + folder);
    return fd;
}

bool endsWith(std::string_view name, std::string_view suffix) {
    return name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
}

// Calls visit with each entry's name but "." and "..". The listing has a descriptor of its own,
// so the folder's descriptor stays open for the caller.
void forEachEntry(int folder, const std::function<void(const char*)>& visit) {
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throwSystemError("cannot list the drop folder");
    DIR* listing = ::fdopendir(fd);
    if (!listing) {
        ::close(fd);
        throwSystemError("cannot list the drop folder");
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> closer(listing, ::closedir);
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(listing);
        if (!entry) {
            if (errno != 0)
                throwSystemError("cannot list the drop folder");
            return;
        }
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            visit(entry->d_name);
    }
}

// The entry's own status (a link is not followed), or false when it went away meanwhile (the
// delivery takes files while the helper looks).
bool statEntry(int folder, const char* name, struct stat& status) {
    if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) == 0)
        return true;
    if (errno == ENOENT)
        return false;
    throwSystemError(std::string("cannot look at ") + name + " in the drop folder");
}

// Refuses a new file when the user's share or the whole folder is full.
void checkShares(int folder, uid_t uid) {
    std::size_t entries = 0;
    std::size_t usersFiles = 0;
    forEachEntry(folder, [&](const char* name) {
        ++entries;
        struct stat status {};
        if ((endsWith(name, ".reg") || endsWith(name, ".tmp")) && statEntry(folder, name, status) &&
            status.st_uid == uid)
            ++usersFiles;
    });
    if (usersFiles >= kMaxDropFilesPerUser)
        throw DropFolderError(Kind::ShareFull, "this user already has " +
                                                   std::to_string(kMaxDropFilesPerUser) +
                                                   " registrations waiting in the drop folder");
    if (entries >= kMaxDropFolderEntries)
        throw DropFolderError(Kind::FolderFull, "the drop folder is full (" +
                                                    std::to_string(kMaxDropFolderEntries) +
                                                    " entries)");
}

// 16 lowercase hex digits from the kernel's random source.
std::string randomHex() {
    unsigned char bytes[8];
    ssize_t got = 0;
    do {
        got = ::getrandom(bytes, sizeof bytes, 0);
    } while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(sizeof bytes))
        throwSystemError("cannot get random bytes for a file name");
    constexpr std::string_view hex = "0123456789abcdef";
    std::string out;
    for (const unsigned char byte : bytes) {
        out += hex[byte >> 4];
        out += hex[byte & 0x0F];
    }
    return out;
}

void writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throwSystemError("cannot write the drop file");
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace

std::string putDropFile(const std::string& folder, uid_t uid, std::string_view text) {
    const FileDescriptor dir(openFolder(folder));
    checkShares(dir.get(), uid);

    const std::string stem = std::to_string(uid) + "-" + randomHex();
    const std::string tmpName = stem + ".tmp";
    std::string regName = stem + ".reg";
    FileDescriptor file(::openat(dir.get(), tmpName.c_str(),
                                 O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, 0600));
    if (file.get() < 0)
        throwSystemError("cannot create a file in the drop folder");
    try {
        writeAll(file.get(), text);
        if (::fsync(file.get()) != 0)
            throwSystemError("cannot sync the drop file");
        if (!file.close())
            throwSystemError("cannot close the drop file");
        if (::renameat(dir.get(), tmpName.c_str(), dir.get(), regName.c_str()) != 0)
            throwSystemError("cannot rename the drop file");
    } catch (...) {
        ::unlinkat(dir.get(), tmpName.c_str(), 0);
        throw;
    }
    // Until the folder is synced the new name may not survive a crash: the caller is told of a
    // failure only when the file is gone again.
    if (::fsync(dir.get()) != 0) {
        const int error = errno;
        ::unlinkat(dir.get(), regName.c_str(), 0);
        errno = error;
        throwSystemError("cannot sync the drop folder");
    }
    return regName;
}

std::size_t countDropFiles(const std::string& folder) {
    const FileDescriptor dir(openFolder(folder));
    std::size_t count = 0;
    forEachEntry(dir.get(), [&](const char* name) {
        struct stat status {};
        if (endsWith(name, ".reg") && statEntry(dir.get(), name, status) && S_ISREG(status.st_mode))
            ++count;
    });
    return count;
}

void kick(const std::string& folder, uid_t uid) {
    const FileDescriptor dir(openFolder(folder));
    const std::string name = "kick-" + std::to_string(uid);
    // O_EXCL: an entry already there, whatever it is, is never opened, let alone followed.
    FileDescriptor file(::openat(dir.get(), name.c_str(),
                                 O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, 0600));
    if (file.get() < 0 && errno != EEXIST)
        throwSystemError("cannot make " + name + " in the drop folder");
}
