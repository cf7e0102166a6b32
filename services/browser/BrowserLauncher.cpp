/*
 * Builds a program and a parameter string from a configured browser command line and an address,
 * then starts it with ShellExecuteExW. With no command, the shell opens the address in the default
 * browser instead. Only the address is quoted, by the CommandLineToArgvW rules; the rest of the
 * command passes through as written.
 */
#include "services/browser/BrowserLauncher.h"

#include "services/Win32Error.h"

#include <shellapi.h>

namespace win32 {

std::wstring quoteArgument(const std::wstring& argument) {
    // An empty argument gets quotes too, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
        return argument;
    // The rules of CommandLineToArgvW: backslashes double only before a quote.
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            // A backslash right before a quote goes out as 1*2+1 = 3 backslashes and then the
            // quote. The program reads that back as one backslash and a literal quote.
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        backslashes = 0;
        quoted += c;
    }
    // Trailing backslashes are doubled because the closing quote follows them.
    quoted.append(backslashes * 2, L'\\');
    quoted += L'"';
    return quoted;
}

ProgramCall browserCall(const std::wstring& browserCommand, const std::wstring& url) {
    std::wstring command = browserCommand;
    const size_t start = command.find_first_not_of(L" \t");
    command.erase(0, start == std::wstring::npos ? command.size() : start);
    ProgramCall call;
    std::wstring rest;
    // A quoted program runs to the next quote; an unclosed quote takes the whole rest of the line
    // as the program.
    if (!command.empty() && command.front() == L'"') {
        const size_t close = command.find(L'"', 1);
        call.program =
            command.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1);
        rest = close == std::wstring::npos ? std::wstring() : command.substr(close + 1);
    } else {
        const size_t space = command.find_first_of(L" \t");
        call.program = command.substr(0, space);
        rest = space == std::wstring::npos ? std::wstring() : command.substr(space);
    }
    const size_t first = rest.find_first_not_of(L" \t");
    rest.erase(0, first == std::wstring::npos ? rest.size() : first);
    const std::wstring address = quoteArgument(url);
    if (rest.find(L"%u") == std::wstring::npos) {
        rest += (rest.empty() ? L"" : L" ") + address;
    } else {
        // The search resumes after the inserted address, so a %u inside the address itself is
        // never replaced.
        for (size_t at = rest.find(L"%u"); at != std::wstring::npos;
             at = rest.find(L"%u", at + address.size()))
            rest.replace(at, 2, address);
    }
    call.parameters = rest;
    return call;
}

void openInBrowser(const std::wstring& url, const std::wstring& browserCommand) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // No message box of the shell's own: the failure goes to the caller.
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpVerb = L"open";
    info.nShow = SW_SHOWNORMAL;
    std::wstring program;
    ProgramCall call;
    // The shell would open an empty address as a folder; a blank page is what was asked for.
    const std::wstring address = url.empty() ? std::wstring(L"about:blank") : url;
    if (browserCommand.find_first_not_of(L" \t") == std::wstring::npos) {
        program = L"the default web browser";
        info.lpFile = address.c_str();
    } else {
        call = browserCall(browserCommand, url);
        program = L"\"" + call.program + L"\"";
        // lpFile and lpParameters point into call's strings. call is declared outside the branch,
        // so those pointers stay valid until ShellExecuteExW returns.
        info.lpFile = call.program.c_str();
        info.lpParameters = call.parameters.c_str();
    }
    if (!ShellExecuteExW(&info))
        throw Error(L"Cannot start the web browser " + program + L": " +
                    systemMessage(GetLastError()));
}

} // namespace win32
