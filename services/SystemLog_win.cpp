#include "services/SystemLog.h"

#include <windows.h>

void SystemLog::writeToSystemLog(Severity severity, const QString& text) {
    // An event source needs no registration to be written to; registered (README), the Event
    // Viewer shows the text without its note about a missing description.
    HANDLE source = RegisterEventSourceW(nullptr, L"labcard");
    if (!source)
        return; // the standard error stream has it; there is nowhere else to say so
    const std::wstring wide = text.toStdWString();
    LPCWSTR strings[] = {wide.c_str()};
    ReportEventW(source, severity == Severity::Error ? EVENTLOG_ERROR_TYPE : EVENTLOG_WARNING_TYPE,
                 0, 0, nullptr, 1, 0, strings, nullptr);
    DeregisterEventSource(source);
}
