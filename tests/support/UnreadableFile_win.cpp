#include "UnreadableFile.h"

#include <QtGlobal>
#include <qt_windows.h>

struct UnreadableFile::Impl {
    HANDLE file = INVALID_HANDLE_VALUE;
};

UnreadableFile::UnreadableFile(const QString& path) : d(std::make_unique<Impl>()) {
    // No share mode: every other open fails with a sharing violation while this one is held.
    d->file = CreateFileW(reinterpret_cast<LPCWSTR>(path.utf16()), GENERIC_READ, 0, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

UnreadableFile::~UnreadableFile() {
    if (d->file != INVALID_HANDLE_VALUE)
        CloseHandle(d->file);
}

bool UnreadableFile::active() const {
    return d->file != INVALID_HANDLE_VALUE;
}

QString UnreadableFile::reason() const {
    return qt_error_string(ERROR_SHARING_VIOLATION);
}
