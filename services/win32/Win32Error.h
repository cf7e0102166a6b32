#pragma once

#include <stdexcept>
#include <string>
#include <windows.h>

namespace win32 {

// A failure of the Windows-only code, carrying the text the user may be shown.
class Error : public std::runtime_error {
public:
    explicit Error(const std::wstring& text);
    const std::wstring& text() const noexcept { return m_text; }

private:
    std::wstring m_text;
};

std::string Utf8(const std::wstring& text);
std::wstring Wide(const std::string& utf8);

// The system's text for an error code, or "error N" when it has none.
std::wstring SystemMessage(DWORD code);

} // namespace win32
