/*
 * Wraps one registry key below a fixed root, opened with fixed access rights, and reads and writes
 * integer and string values in it, raising win32::Error on failure. OpenKey must succeed first:
 * without a key ReadInteger and the writers throw and ReadString returns empty. m_refusal ties the
 * calls together: a failed open or a refused write stores the system code, later errors carry its
 * text, and CloseKey or a successful open clears it.
 */
#include "services/machine/RegistryKey.h"

#include "services/Win32Error.h"

#include <vector>

namespace win32 {
namespace {

Error getFailed(const std::wstring& name) {
    return Error(L"Failed to get data for '" + name + L"'");
}
Error invalidType(const std::wstring& name) {
    return Error(L"Invalid data type for '" + name + L"'");
}

bool isTextType(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

} // namespace

// With ERROR_SUCCESS, as when a write finds no key and nothing was refused since the last close,
// the message carries no reason.
Error RegistryKey::setFailed(const std::wstring& name, DWORD code) {
    m_refusal = code;
    std::wstring text = L"Failed to set data for '" + name + L"'";
    if (code != ERROR_SUCCESS)
        text += L": " + systemMessage(code);
    return Error(text);
}

RegistryKey::RegistryKey(HKEY root, REGSAM access) : m_root(root), m_access(access) {}

RegistryKey::~RegistryKey() {
    CloseKey();
}

bool RegistryKey::OpenKey(const std::wstring& path, bool createIfMissing) {
    std::wstring keyPath = path;
    // Outer backslashes are stripped, so "\Software\App\" opens "Software\App", which CurrentPath
    // then returns.
    while (!keyPath.empty() && keyPath.front() == L'\\')
        keyPath.erase(0, 1);
    while (!keyPath.empty() && keyPath.back() == L'\\')
        keyPath.pop_back();
    HKEY key = nullptr;
    // Opening first means a user who may only read an existing key never needs the right to
    // create one.
    LONG result = RegOpenKeyExW(m_root, keyPath.c_str(), 0, m_access, &key);
    // Only a missing key is created; access denied or any other failure stays as it is.
    if (result == ERROR_FILE_NOT_FOUND && createIfMissing)
        result = RegCreateKeyExW(m_root, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                 m_access, nullptr, &key, nullptr);
    if (result != ERROR_SUCCESS) {
        // Kept for the write that follows: "Access is denied." is what a user without an
        // administrator's rights gets, and it is the answer they need.
        m_refusal = DWORD(result);
        return false;
    }
    // The old key is closed only after the new one opened, so a failure leaves it in use; CloseKey
    // clears m_path and m_refusal, hence the assignments after it.
    CloseKey();
    m_key = key;
    m_path = keyPath;
    return true;
}

bool RegistryKey::ValueExists(const std::wstring& name) const {
    return m_key && RegQueryValueExW(m_key, name.c_str(), nullptr, nullptr, nullptr, nullptr) ==
                        ERROR_SUCCESS;
}

int32_t RegistryKey::ReadInteger(const std::wstring& name) const {
    if (!m_key)
        throw getFailed(name);
    DWORD type = REG_NONE;
    DWORD size = 0;
    if (RegQueryValueExW(m_key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        throw getFailed(name);
    if (isTextType(type))
        throw invalidType(name);
    // Guards the 4-byte buffer; a 2-byte REG_BINARY passes here and is refused by the type check
    // after the second read.
    if (size > 4)
        throw getFailed(name);
    BYTE data[4] = {};
    size = sizeof data;
    if (RegQueryValueExW(m_key, name.c_str(), nullptr, &type, data, &size) != ERROR_SUCCESS)
        throw getFailed(name);
    if (type != REG_DWORD)
        throw invalidType(name);
    uint32_t number = 0;
    // Little-endian: bytes 01 02 00 00 give 513.
    for (DWORD i = 0; i < size; ++i)
        number |= uint32_t(data[i]) << (8 * i);
    return int32_t(number);
}

std::wstring RegistryKey::ReadString(const std::wstring& name) const {
    if (!m_key)
        return {};
    DWORD type = REG_NONE;
    DWORD size = 0;
    if (RegQueryValueExW(m_key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        size == 0)
        return {};
    // size counts bytes; two spare elements keep zeros after data stored without a terminator or
    // with an odd byte count: 10 bytes give 7 elements.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 2, L'\0');
    if (RegQueryValueExW(m_key, name.c_str(), nullptr, &type,
                         reinterpret_cast<BYTE*>(buffer.data()), &size) != ERROR_SUCCESS)
        throw getFailed(name);
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        throw invalidType(name);
    // A stored "abcd" plus its terminator is 10 bytes, 5 characters, cut at index 4.
    std::wstring text(buffer.data(), size / sizeof(wchar_t));
    const size_t zero = text.find(L'\0');
    if (zero != std::wstring::npos)
        text.resize(zero);
    return text;
}

void RegistryKey::WriteInteger(const std::wstring& name, int32_t value) {
    const DWORD data = DWORD(uint32_t(value));
    if (!m_key)
        throw setFailed(name, m_refusal);
    const LONG result = RegSetValueExW(m_key, name.c_str(), 0, REG_DWORD,
                                       reinterpret_cast<const BYTE*>(&data), sizeof data);
    if (result != ERROR_SUCCESS)
        throw setFailed(name, DWORD(result));
}

void RegistryKey::WriteString(const std::wstring& name, const std::wstring& value) {
    // Counts the terminating zero: "ab" is written as 6 bytes.
    const DWORD size = DWORD((value.size() + 1) * sizeof(wchar_t));
    if (!m_key)
        throw setFailed(name, m_refusal);
    const LONG result = RegSetValueExW(m_key, name.c_str(), 0, REG_SZ,
                                       reinterpret_cast<const BYTE*>(value.c_str()), size);
    if (result != ERROR_SUCCESS)
        throw setFailed(name, DWORD(result));
}

void RegistryKey::CloseKey() {
    if (m_key)
        RegCloseKey(m_key);
    m_key = nullptr;
    m_path.clear();
    m_refusal = ERROR_SUCCESS;
}

} // namespace win32
