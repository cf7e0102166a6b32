#include "workflow/RegistrationSubmission.h"

#include "screens/Dialogs.h"
#include "screens/TForm1.h"
#include "screens/TForm2.h"
#include "services/Failure.h"
#include "services/SystemLog.h"
#include "services/TextRules.h"
#include "services/database/RecordDatabase.h"
#include "services/host/HostIdentity.h"
#include "workflow/MachineKey.h"
#include "workflow/OfflineRegistration.h"
#include "workflow/WorkflowContext.h"
#include "workflow/WorkflowState.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QUuid>

namespace {

// The notices are made when shown, in the language in force then.
QString nameMissing() {
    return QCoreApplication::translate("RegistrationSubmission", "请填写上级人姓名！！");
}
QString numberTooLong() {
    return QCoreApplication::translate("RegistrationSubmission", "机号长度超限，请缩短文字长度！");
}

struct TypedValues {
    QString computerNo;
    QString name;
    QString className;
    QDateTime clickTime; // the registration's time should it have to wait for the server
};

void rememberComputerNo(WorkflowContext& context, const QString& computerNo) {
    MachineKey key(context.machineSettings, SettingsAccess::Full);
    key.storeComputerNo(computerNo);
    key.close();
}

bool sameValues(const RegistrationRecord& a, const RegistrationRecord& b) {
    return a.dwid == b.dwid && a.ip == b.ip && a.mac == b.mac && a.class_ == b.class_ &&
           a.jsjbh == b.jsjbh && a.name == b.name && a.zdy1 == b.zdy1 && a.zdy2 == b.zdy2;
}

// The registration as it is sent: under the id of the unconfirmed try before it when it is the
// same registration, else under a new one. It stays pending until the row is confirmed.
WorkflowState::PendingRegistration registrationToSend(WorkflowState& state,
                                                      const RegistrationRecord& record) {
    if (!state.pendingRegistration || !sameValues(state.pendingRegistration->record, record))
        state.pendingRegistration = WorkflowState::PendingRegistration{
            record, QUuid::createUuid().toString(QUuid::WithoutBraces)};
    return *state.pendingRegistration;
}

RegistrationRecord gatherRecord(WorkflowContext& context, const TypedValues& typed) {
    RegistrationRecord record;
    record.dwid = context.state.UnitId;
    record.ip = context.host.GetLocalIp();
    record.mac = context.host.GetMacAddress();
    record.class_ = typed.className;
    record.jsjbh = typed.computerNo;
    record.name = typed.name;
    // The custom fields count whether the unit shows them or not.
    record.zdy1 = trimBlanks(context.form1.Edit4->text());
    record.zdy2 = trimBlanks(context.form1.Edit5->text());
    return record;
}

void passToStatusBar(WorkflowContext& context, const TypedValues& typed);

// The server cannot be reached (OfflineQueue=on), or the registration takes the way through the
// system's delivery part: it is handed over under its id and the user goes on as after a
// success. When the hand-over fails, the user is told as when the server cannot be reached and
// stays at the lock screen.
void queueRegistration(WorkflowContext& context, const TypedValues& typed,
                       const WorkflowState::PendingRegistration& sent) {
    if (!queueRegistration(context, sent.record, sent.id, typed.clickTime)) {
        Dialogs::showConnectionFailure();
        return;
    }
    context.state.pendingRegistration.reset();
    context.state.openSession = sent.id;
    if (context.throughSystemPart)
        askForDelivery(context);
    else
        updateWaitingMark(context);
    passToStatusBar(context, typed);
}

// The link broke or the server stopped answering while the row was sent: as when it cannot be
// reached, the user is told and the lock screen stays with everything typed. With the offline
// queue the registration is queued under the id it was sent with: had the row arrived after all,
// its delivery hits the unique key and counts as written.
void registrationUnconfirmed(WorkflowContext& context, const TypedValues& typed,
                             const WorkflowState::PendingRegistration& sent,
                             const ConnectionLost& error) {
    SystemLog::warning(
        QCoreApplication::translate("RegistrationSubmission", "registration not confirmed: %1")
            .arg(error.message()));
    context.database.CloseConnection();
    if (context.offline)
        queueRegistration(context, typed, sent);
    else
        Dialogs::showConnectionFailure();
}

// Everything from the connection check to showing the status bar. Returns quietly when the
// server cannot be reached: the user has been told and may submit again (with the offline
// queue, the registration waits there instead).
void writeRegistration(WorkflowContext& context, const TypedValues& typed) {
    RecordDatabase& database = context.database;
    // With the offline queue a server that cannot be reached stops nothing: the registration is
    // handed over instead.
    const bool handOver =
        context.throughSystemPart || (context.offline && !database.connectQuietly());
    if (!context.offline && !database.CheckConnection())
        return;

    const WorkflowState::PendingRegistration sent =
        registrationToSend(context.state, gatherRecord(context, typed));
    if (handOver) {
        queueRegistration(context, typed, sent);
        return;
    }
    try {
        database.InsertRegistration(sent.record, sent.id);
    } catch (const ConnectionLost& error) {
        registrationUnconfirmed(context, typed, sent, error);
        return;
    }
    context.state.pendingRegistration.reset();
    context.state.openSession = sent.id;
    database.CloseConnection();
    // The server is back: what waited can go now.
    if (context.offline)
        askForDelivery(context);
    passToStatusBar(context, typed);
}

void passToStatusBar(WorkflowContext& context, const TypedValues& typed) {
    TForm1& form1 = context.form1;
    TForm2& form2 = context.form2;
    form2.Label1->setText(typed.computerNo);
    form2.Label2->setText(typed.name);
    form2.Label4->setText(typed.className);
    form2.relayoutLabels();

    // Byte for byte: a change of letter case is a new number. The registration is in the
    // database by now; a number that cannot be remembered (a user who may not change the
    // computer's settings, a read-only store) is told with its reason, and the registration
    // goes on to the status bar rather than ending without a word.
    if (typed.computerNo != context.state.RegisteredComputerNo) {
        try {
            rememberComputerNo(context, typed.computerNo);
        } catch (const Failure& refused) {
            SystemLog::warning(QCoreApplication::translate("RegistrationSubmission",
                                                           "computer number not remembered: %1")
                                   .arg(refused.message()));
            Dialogs::showError(refused.message());
        }
    }

    form1.hide();
    form2.show();
}

} // namespace

void submitRegistration(WorkflowContext& context) {
    TForm1& form1 = context.form1;
    TypedValues typed;
    typed.computerNo = trimBlanks(form1.Edit1->text());
    typed.name = trimBlanks(form1.Edit2->text());
    typed.className = trimBlanks(form1.Edit6->text());
    typed.clickTime = QDateTime::currentDateTime();

    if (typed.name.isEmpty()) {
        Dialogs::showNotice(nameMissing());
        return;
    }
    if (codePageByteLength(typed.computerNo) > kComputerNoMaxBytes) {
        Dialogs::showNotice(numberTooLong());
        return;
    }

    // The whole press, fallbacks included, within one connection's and one statement's time.
    const auto bound = context.database.boundAction(context.database.actionLimit());
    try {
        writeRegistration(context, typed);
    } catch (const StatementTimedOut& error) {
        // The server answered that the row could not be written in time (another session holds
        // a lock, a server under load): nothing was written. The user sees the server's text and
        // may submit again, under the same id.
        SystemLog::warning(QCoreApplication::translate("RegistrationSubmission",
                                                       "registration not written in time: %1")
                               .arg(error.message()));
        context.database.CloseConnection();
        Dialogs::showError(error.message());
    } catch (const std::exception& error) {
        // The server refused the row (a right taken away, a value too long for the site's
        // column) or the registration could not be completed: the program ends, as the
        // registration cannot go through as it is, but only after telling the user why and
        // leaving the reason where an administrator finds it. What was written stands.
        const QString reason = failureText(error);
        SystemLog::error(
            QCoreApplication::translate("RegistrationSubmission",
                                        "labcard ends: the registration could not be completed: %1")
                .arg(reason));
        context.database.CloseConnection();
        Dialogs::showError(reason);
        form1.Close();
    }
}
