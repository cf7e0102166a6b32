#include "workflow/StartUpSequence.h"

#include "screens/Dialogs.h"
#include "screens/TForm1.h"
#include "services/Failure.h"
#include "services/RecordDatabase.h"
#include "services/SystemLog.h"
#include "services/TextRules.h"
#include "workflow/OfflineRegistration.h"
#include "workflow/UnitProfile.h"
#include "workflow/WorkflowContext.h"
#include "workflow/WorkflowState.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLineEdit>

namespace {

// The computer has no usable unit: offer the enrolment panel. The workflow values keep what an
// earlier run of the sequence gave them.
void showEnrolmentPanel(TForm1& form1) {
    form1.Panel1->hide();
    form1.Panel2->show();
}

// The server cannot be reached (or stopped answering) at start-up: the user has been told by the
// connection box; the program ends, with the reason where an administrator finds it.
void endWithoutServer(WorkflowContext& context, const QString& reason) {
    SystemLog::error(QCoreApplication::translate("StartUpSequence",
                                                 "labcard ends: the database cannot be reached: %1")
                         .arg(reason));
    context.form1.Close();
}

// Steps that need the open settings key. Returns after showing one of the panels.
void lookUpUnit(WorkflowContext& context, MachineSettings& settings) {
    TForm1& form1 = context.form1;
    if (!settings.OpenKey(kMachineKeyPath, true) || !settings.ValueExists(kUnitIdValue)) {
        showEnrolmentPanel(form1);
        return;
    }
    const qint32 storedUnitId = settings.ReadInteger(kUnitIdValue);
    UnitLookup lookup;
    try {
        lookup = context.database.FindUnit(storedUnitId);
    } catch (const ConnectionLost& lost) {
        // The server stopped answering or the link broke: as when it cannot be reached at all.
        // (A statement the server itself cancelled for its time-out is no lost link: it goes to
        // the error box, and the lock screen stays with its way to try again.)
        context.database.CloseConnection();
        if (context.offline && ShowRegistrationPanelFromCache(context))
            return;
        Dialogs::showConnectionFailure();
        endWithoutServer(context, lost.message());
        return;
    }
    if (lookup.rowCount <= 0 || !lookup.firstRow) {
        showEnrolmentPanel(form1);
        return;
    }
    const UnitRow& row = *lookup.firstRow;
    context.state.UnitId = row.bzid;
    // The stored number is shown as it was stored; only the comparison value is trimmed.
    if (settings.ValueExists(kComputerNoValue))
        form1.Edit1->setText(settings.ReadString(kComputerNoValue));
    context.state.RegisteredComputerNo = trimBlanks(form1.Edit1->text());
    ApplyUnitProfile(UnitProfile::fromRow(row), context.state, form1, context.form2);
    form1.Panel1->show();
    form1.Panel2->hide();
    form1.Edit6->setFocus();
}

// Everything after the panels were put away.
void runSequence(WorkflowContext& context) {
    if (context.offline) {
        // A server that is away is no end of the program when the unit's profile was kept.
        if (!context.database.connectQuietly()) {
            if (!ShowRegistrationPanelFromCache(context)) {
                Dialogs::showConnectionFailure();
                endWithoutServer(context, context.database.lastConnectionFailure());
            }
            return;
        }
    } else if (!context.database.CheckConnection()) {
        endWithoutServer(context, context.database.lastConnectionFailure());
        return;
    }
    // The backdrop was taken and the panels centred as the lock screen appeared, before this
    // sequence: a retry over the lock screen keeps that picture of the desktop.

    // The key stays open while the unit is looked up and applied, and is closed again on every
    // way out, before the accessor goes.
    std::unique_ptr<MachineSettings> settings = context.machineSettings(SettingsAccess::Read);
    try {
        lookUpUnit(context, *settings);
    } catch (...) {
        context.database.CloseConnection();
        try {
            settings->CloseKey();
        } catch (...) {
            // The failure that cut the sequence short is the one the user needs to see; the
            // accessor's release below closes the key in any case.
        }
        throw;
    }
    // No server connection is held while the user fills in a panel: a room of computers waiting
    // at their lock screens would otherwise hold as many connections. The submission and the
    // enrolment open their own.
    // Still open when the lookup had its answer (a lost link closed it).
    const bool serverAnswered = context.database.isOpen();
    context.database.CloseConnection();
    settings->CloseKey();
    if (context.offline && serverAnswered)
        AskForDelivery(context);
}

} // namespace

void RunStartUpSequence(WorkflowContext& context) {
    // The lock screen is up already: until the server has answered it shows no panel, so nothing
    // of the previous registration shows. A sequence cut short by a failure puts the panels back
    // as they were, usable beside the failure's text.
    TForm1& form1 = context.form1;
    const bool panel1Was = !form1.Panel1->isHidden();
    const bool panel2Was = !form1.Panel2->isHidden();
    form1.Panel1->hide();
    form1.Panel2->hide();
    try {
        runSequence(context);
    } catch (...) {
        if (form1.Panel1->isHidden() && form1.Panel2->isHidden()) {
            form1.Panel1->setVisible(panel1Was);
            form1.Panel2->setVisible(panel2Was);
        }
        throw;
    }
}
