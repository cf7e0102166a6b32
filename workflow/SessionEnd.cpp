/*
 * Records how a registered session ended: endSession takes the open session from the workflow
 * state, and writeSessionEnd connects within a time bound, inserts one row with the kind's word
 * and closes. endSession logs errors and never rethrows them.
 */
#include "workflow/SessionEnd.h"

#include "services/Failure.h"
#include "services/SystemLog.h"
#include "services/database/RecordDatabase.h"
#include "workflow/WorkflowContext.h"
#include "workflow/WorkflowState.h"

#include <QCoreApplication>

QString sessionEndWord(SessionEndKind kind) {
    switch (kind) {
    case SessionEndKind::LogOff:
        return QStringLiteral("logoff");
    case SessionEndKind::RegisterAnew:
        return QStringLiteral("reregister");
    case SessionEndKind::Closed:
        break;
    }
    // Closed leaves the switch for this return, which also covers any value outside the enum.
    return QStringLiteral("closed");
}

void writeSessionEnd(RecordDatabase& database, const QString& registrationId, SessionEndKind kind) {
    // The bound is held until the function returns, so the connection and the insert share
    // kSessionEndLimit.
    const auto bound = database.boundAction(kSessionEndLimit);
    if (!database.connectQuietly())
        throw Failure(database.lastConnectionFailure());
    database.insertSessionEnd(registrationId, sessionEndWord(kind));
    database.CloseConnection();
}

void endSession(WorkflowContext& context, SessionEndKind kind) noexcept {
    // The session is cleared before any check, so a later call, even after a failed write, finds
    // nothing and returns.
    std::optional<QString> session = std::exchange(context.state.openSession, std::nullopt);
    if (!context.recordSessionEnds || !session)
        return;
    RecordDatabase& database = context.database;
    try {
        // The one way to the table for a user who may not write the embedded file is the
        // system's delivery part, which takes registrations only.
        if (context.throughSystemPart)
            throw Failure(QCoreApplication::translate(
                "SessionEnd", "this user hands registrations to the system's delivery part, "
                              "which takes no session ends"));
        writeSessionEnd(database, *session, kind);
    } catch (const std::exception& error) {
        // This covers a throw after connecting, before writeSessionEnd's own close.
        database.CloseConnection();
        SystemLog::warning(QCoreApplication::translate("SessionEnd",
                                                       "the end of session %1 (%2) was not "
                                                       "recorded: %3")
                               .arg(*session, sessionEndWord(kind), failureText(error)));
    }
}
