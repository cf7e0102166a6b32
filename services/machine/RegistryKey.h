#pragma once

#include "services/Win32Error.h"

#include <cstdint>
#include <string>
#ifndef NOMINMAX
#define NOMINMAX
#endif
// winsock2.h first, so any sockets header may follow.
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

namespace win32 {

// One registry key at a time below a root, with the accessor operations the workflow uses.
// Failures are win32::Error with the texts "Failed to get data for '%s'",
// "Invalid data type for '%s'" and "Failed to set data for '%s'" (%s: the value name); a refused
// write adds the system's reason (": Access is denied."), which is also refusalCode().
// Destroying it closes a key that is still open.
class RegistryKey {
public:
    // access: the rights asked for when a key is opened (KEY_READ, KEY_ALL_ACCESS, ...).
    RegistryKey(HKEY root, REGSAM access);
    ~RegistryKey();
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // Opens path below the root with the access given, creating it (non-volatile, default
    // security) when it is missing and createIfMissing is set. False when the key can neither
    // be opened nor created; the key open before stays open then.
    bool OpenKey(const std::wstring& path, bool createIfMissing);
    bool ValueExists(const std::wstring& name) const;
    // A REG_DWORD of at most 4 bytes. Text of any length is the wrong type; other values
    // longer than 4 bytes cannot be read.
    int32_t ReadInteger(const std::wstring& name) const;
    // Empty for a missing or empty value; REG_SZ or REG_EXPAND_SZ (not expanded), cut at the
    // first zero character; anything else is the wrong type.
    std::wstring ReadString(const std::wstring& name) const;
    void WriteInteger(const std::wstring& name, int32_t value);
    void WriteString(const std::wstring& name, const std::wstring& value);
    // Closes the open key without flushing it to disk.
    void CloseKey();

    const std::wstring& CurrentPath() const { return m_path; }

    // The system's error code of the last refusal: a failed OpenKey (writes then have no key to
    // go to) or a refused write. ERROR_SUCCESS when there was none since the last open or close.
    DWORD refusalCode() const { return m_refusal; }

private:
    Error setFailed(const std::wstring& name, DWORD code);

    HKEY m_root;
    REGSAM m_access;
    HKEY m_key = nullptr;
    std::wstring m_path;
    DWORD m_refusal = ERROR_SUCCESS;
};

} // namespace win32
