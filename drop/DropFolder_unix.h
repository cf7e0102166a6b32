#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>

// The drop folder as the drop helper works on it. The folder and the user are parameters, so a
// test can run these on a folder of its own without any privilege; the helper passes the fixed
// folder and the real uid. Nothing here follows a symbolic link.

// How many drop files (.reg and .tmp) one user may have in the folder at once.
inline constexpr std::size_t kMaxDropFilesPerUser = 50;
// How many entries the folder may hold in all, whoever made them.
inline constexpr std::size_t kMaxDropFolderEntries = 2000;

// A refused or failed folder operation; the kind tells the helper's exit code.
class DropFolderError : public std::runtime_error {
public:
    enum class Kind {
        SystemError, // a call failed (errno's text in the message)
        ShareFull,   // the user already has kMaxDropFilesPerUser files waiting
        FolderFull,  // the folder holds kMaxDropFolderEntries entries
    };

    DropFolderError(Kind kind, const std::string& message)
        : std::runtime_error(message), m_kind(kind) {}
    Kind kind() const noexcept { return m_kind; }

private:
    Kind m_kind;
};

// Puts text into the folder as a new file "<uid>-<16 random hex>.reg", mode 0600, written and
// synced under a ".tmp" name first so a reader never sees half a file. Refused when the user's
// share or the folder is full. Returns the new file's name.
std::string putDropFile(const std::string& folder, uid_t uid, std::string_view text);

// How many ".reg" files wait in the folder, whoever's.
std::size_t countDropFiles(const std::string& folder);

// Makes the empty file "kick-<uid>" (mode 0600) that tells the delivery to run; one that is
// already there is left as it is.
void kick(const std::string& folder, uid_t uid);
