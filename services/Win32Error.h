#pragma once

#include <stdexcept>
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

// A failure of the Windows-only code, carrying the text the user may be shown.
class Error : public std::runtime_error {
public:
    explicit Error(const std::wstring& text);
    const std::wstring& text() const noexcept { return m_text; }

private:
    std::wstring m_text;
};

std::string utf8(const std::wstring& text);
std::wstring wide(const std::string& utf8);

// The system's text for an error code, or "error N" when it has none.
std::wstring systemMessage(DWORD code);

} // namespace win32
