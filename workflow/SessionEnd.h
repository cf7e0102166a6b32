#pragma once

#include <QString>
#include <chrono>

struct WorkflowContext;

// Which way the person registered left, as the table of session ends records it.
enum class SessionEndKind {
    LogOff,       // the desktop session ended: log off, shut down, restart
    RegisterAnew, // the status bar's button: someone else sits down
    Closed,       // labcard was ended while the status bar was up
};

// The word jlend.how holds for `kind`: logoff, reregister or closed.
QString sessionEndWord(SessionEndKind kind);

// How long recording an end may take at most, the connection included: a log-off must not wait
// for a server that is slow or away.
inline constexpr std::chrono::milliseconds kSessionEndLimit{2000};

class RecordDatabase;

// Writes the end of the session of registration `registrationId` within kSessionEndLimit: a
// connection, one insert, the connection closed again. Throws what the database throws, or
// Failure when the server cannot be reached.
void writeSessionEnd(RecordDatabase& database, const QString& registrationId, SessionEndKind kind);

// Records, where the installation asks for it (SessionEnd=on), that the session the status bar
// shows has ended, once: a second call for the same registration does nothing. It never throws
// and never shows anything: an end that cannot be written within kSessionEndLimit is said in
// the system log and dropped, since the next registration on the computer bounds the session
// all the same.
void endSession(WorkflowContext& context, SessionEndKind kind) noexcept;
