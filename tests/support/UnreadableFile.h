#pragma once

#include <QString>
#include <memory>

// While one of these lives, the file at `path` cannot be opened for reading by this process, as
// a file the user may not read: on Linux it gets mode 000 and the process gives up the
// capabilities that let root read it anyway (CI runs the tests as root); on Windows this process
// holds the file open with no sharing.
class UnreadableFile {
public:
    explicit UnreadableFile(const QString& path);
    ~UnreadableFile();
    UnreadableFile(const UnreadableFile&) = delete;
    UnreadableFile& operator=(const UnreadableFile&) = delete;

    // False when the platform left the file readable (a test then skips).
    bool active() const;
    // The system's own words for the refusal, as a failed open reports them.
    QString reason() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
