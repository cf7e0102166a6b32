// labcard-drop: the small set-group-id helper through which a user's labcard queues a
// registration in the drop folder, counts the waiting ones and asks for a delivery. It runs with
// a group the user does not have, so it trusts nothing of the caller's but stdin and the
// command: the folder is fixed (a test may move it only while no privilege is in play), links
// are never followed, and the files it makes belong to the real user.

#include "DropFolder_unix.h"
#include "DropText.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#ifndef LABCARD_OFFLINE_DIR_DEFAULT
#define LABCARD_OFFLINE_DIR_DEFAULT "/var/lib/labcard/offline"
#endif

namespace {

enum ExitCode {
    Ok = 0,
    SystemFailure = 1,
    Usage = 2,
    BadInput = 3,
    ShareFull = 4,
    FolderFull = 5,
};

int fail(int code, const std::string& message) {
    std::fprintf(stderr, "labcard-drop: %s\n", message.c_str());
    return code;
}

// A caller may start the helper with stdin, stdout or stderr closed; the next file opened would
// then take that number, and a message meant for stderr could land in a drop file.
bool openStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened != fd)
            return false;
    }
    return true;
}

// Runs with the group's privilege: secure_getenv gives nothing then, and the folder is the
// compiled-in one.
std::string dropFolder() {
    const char* dir = ::secure_getenv("LABCARD_OFFLINE_DIR");
    if (!dir || !*dir)
        dir = LABCARD_OFFLINE_DIR_DEFAULT;
    return std::string(dir) + "/drop";
}

// Up to one byte more than a drop file may hold, so a longer input is seen as such.
bool readInput(std::string& text) {
    text.resize(kMaxDropTextBytes + 1);
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(STDIN_FILENO, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    return true;
}

int put(const std::string& folder) {
    std::string text;
    if (!readInput(text))
        return fail(SystemFailure, std::string("cannot read stdin: ") + std::strerror(errno));
    if (text.size() > kMaxDropTextBytes)
        return fail(BadInput, "the registration is longer than " +
                                  std::to_string(kMaxDropTextBytes) + " bytes");
    std::string why;
    if (!parseDropText(text, &why))
        return fail(BadInput, "not a registration: " + why);
    putDropFile(folder, ::getuid(), text);
    return Ok;
}

int count(const std::string& folder) {
    const std::size_t files = countDropFiles(folder);
    if (std::printf("%zu\n", files) < 0 || std::fflush(stdout) != 0)
        return fail(SystemFailure, std::string("cannot write the count: ") + std::strerror(errno));
    return Ok;
}

int run(std::string_view command) {
    const std::string folder = dropFolder();
    try {
        if (command == "put")
            return put(folder);
        if (command == "count")
            return count(folder);
        kick(folder, ::getuid());
        return Ok;
    } catch (const DropFolderError& error) {
        switch (error.kind()) {
        case DropFolderError::Kind::ShareFull:
            return fail(ShareFull, error.what());
        case DropFolderError::Kind::FolderFull:
            return fail(FolderFull, error.what());
        case DropFolderError::Kind::SystemError:
            break;
        }
        return fail(SystemFailure, error.what());
    } catch (const std::exception& error) {
        return fail(SystemFailure, error.what());
    }
}

} // namespace

int main(int argc, char** argv) {
    ::umask(077);
    if (!openStandardDescriptors())
        return SystemFailure;
    const std::string_view command = argc == 2 ? argv[1] : "";
    if (command != "put" && command != "count" && command != "kick")
        return fail(Usage, "usage: labcard-drop put|count|kick");
    return run(command);
}
