/*
 * Converts between UTF-16 and UTF-8 with the Windows conversion calls, and turns an error code
 * into the system's message text. Error keeps the wide text, while its what() holds the UTF-8
 * form.
 */
#include "services/Win32Error.h"

namespace win32 {

Error::Error(const std::wstring& text) : std::runtime_error(utf8(text)), m_text(text) {}

std::string utf8(const std::wstring& text) {
    if (text.empty())
        return {};
    // The first call passes no buffer and only measures; the second fills a string of exactly that
    // size. Empty input returns before either call.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size, nullptr,
                        nullptr);
    return out;
}

std::wstring wide(const std::string& utf8) {
    if (utf8.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), size);
    return out;
}

std::wstring systemMessage(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length > 0 && buffer ? std::wstring(buffer, length) : std::wstring();
    if (buffer)
        LocalFree(buffer);
    // The system's messages end in a line break and blanks. They are stripped so the text can end
    // a longer sentence, as openInBrowser uses it.
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.pop_back();
    return text.empty() ? L"error " + std::to_wstring(code) : text;
}

} // namespace win32
