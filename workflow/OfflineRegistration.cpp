#include "workflow/OfflineRegistration.h"

#include "screens/OfflineMarks.h"
#include "screens/TForm1.h"
#include "services/Failure.h"
#include "services/SystemLog.h"
#include "services/TextRules.h"
#include "services/machine/MachineSettings.h"
#include "services/offline/OfflineDropBox.h"
#include "workflow/UnitProfile.h"
#include "workflow/WorkflowContext.h"
#include "workflow/WorkflowState.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLineEdit>
#include <QtDebug>

namespace {

// The stored unit id and computer number, as the start-up reads them; nullopt without a unit.
struct StoredMachine {
    qint32 unitId = 0;
    std::optional<QString> computerNo;
};

std::optional<StoredMachine> readStoredMachine(WorkflowContext& context) {
    std::unique_ptr<MachineSettings> settings = context.machineSettings(SettingsAccess::Read);
    std::optional<StoredMachine> stored;
    try {
        if (settings->OpenKey(kMachineKeyPath, true) && settings->ValueExists(kUnitIdValue)) {
            stored = StoredMachine{settings->ReadInteger(kUnitIdValue), std::nullopt};
            if (settings->ValueExists(kComputerNoValue))
                stored->computerNo = settings->ReadString(kComputerNoValue);
        }
    } catch (...) {
        settings->CloseKey();
        throw;
    }
    settings->CloseKey();
    return stored;
}

} // namespace

KeptPanel showKeptRegistrationPanel(WorkflowContext& context, bool serverAway) {
    TForm1& form1 = context.form1;
    std::optional<StoredMachine> stored;
    std::optional<UnitRow> row;
    try {
        stored = readStoredMachine(context);
        if (!stored)
            return KeptPanel::NoStoredUnit;
        row = context.offline->keptProfile(stored->unitId);
    } catch (const Failure& failure) {
        qWarning().noquote() << "no kept unit profile:" << failure.message();
        return KeptPanel::NoKeptProfile;
    }
    if (!row)
        return KeptPanel::NoKeptProfile;

    context.state.UnitId = row->bzid;
    if (stored->computerNo)
        form1.Edit1->setText(*stored->computerNo);
    context.state.RegisteredComputerNo = trimBlanks(form1.Edit1->text());
    ApplyUnitProfile(UnitProfile::fromRow(*row), context.state, form1, context.form2);
    form1.Panel1->show();
    form1.Panel2->hide();
    showServerAway(form1, serverAway);
    form1.Edit6->setFocus();
    return KeptPanel::Shown;
}

void askForDelivery(WorkflowContext& context) {
    showServerAway(context.form1, false);
    context.offline->askForDelivery();
    updateWaitingMark(context);
}

bool queueRegistration(WorkflowContext& context, const RegistrationRecord& record,
                       const QString& id, const QDateTime& clientTime) {
    try {
        context.offline->hand(id, record, clientTime);
    } catch (const Failure& failure) {
        SystemLog::warning(
            QCoreApplication::translate("OfflineRegistration", "registration not handed over: %1")
                .arg(failure.message()));
        return false;
    }
    return true;
}

void updateWaitingMark(WorkflowContext& context) {
    if (context.throughSystemPart) {
        showWaitingMark(context.form2, 0);
        return;
    }
    int waiting = 0;
    try {
        waiting = context.offline->waitingCount();
    } catch (const Failure& failure) {
        qWarning().noquote() << "offline queue:" << failure.message();
    }
    showWaitingMark(context.form2, waiting);
}
