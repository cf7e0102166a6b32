#pragma once

#include <QString>

// What an administrator must be able to find after the user has gone: why labcard ended, a
// registration it could not write, a database it had to work around. Each text goes to the
// standard error stream and to the system's log: syslog on Linux (the journal where systemd runs),
// the Application event log under the source "labcard" on Windows. The texts never hold a
// password; the callers pass the database gateway's scrubbed texts.
namespace SystemLog {
void error(const QString& text);
void warning(const QString& text);

// The platform's part, for the two above.
enum class Severity { Error, Warning };
void writeToSystemLog(Severity severity, const QString& text);
} // namespace SystemLog
