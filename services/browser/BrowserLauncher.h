#pragma once

#include <string>

namespace win32 {

struct ProgramCall {
    std::wstring program;
    std::wstring parameters;
};

// One argument quoted for a Windows command line, so the program sees it unchanged (quotes only
// when it needs them).
std::wstring quoteArgument(const std::wstring& argument);

// Splits a browser command line ("program" or program, then its arguments; %u stands for the
// address, which is added as a last argument when %u is missing) into the program and its
// parameters with the address filled in.
ProgramCall browserCall(const std::wstring& browserCommand, const std::wstring& url);

// Opens one more browser window on url and does not wait for the page: the default browser
// through the shell ("open") when browserCommand is empty, otherwise that command. COM must be
// initialised on the calling thread. Raises win32::Error naming the program when it cannot be
// started.
void openInBrowser(const std::wstring& url, const std::wstring& browserCommand);

} // namespace win32
