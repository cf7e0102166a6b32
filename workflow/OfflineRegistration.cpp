/*
 * Connects the registration workflow to the offline drop box: it reads the stored unit and
 * computer number, shows the panel from the kept profile, hands registrations over, asks for
 * delivery and refreshes the waiting count. Failures from the key, the kept profile, the hand-over
 * and the count are caught here and become a return value or a log line.
 */
#include "workflow/OfflineRegistration.h"

#include "screens/TForm1.h"
#include "screens/TForm2.h"
#include "services/Failure.h"
#include "services/SystemLog.h"
#include "services/offline/OfflineDropBox.h"
#include "workflow/MachineKey.h"
#include "workflow/UnitProfile.h"
#include "workflow/WorkflowContext.h"

#include <QCoreApplication>
#include <QtDebug>

KeptPanel showKeptRegistrationPanel(WorkflowContext& context, bool serverAway) {
    std::optional<qint32> unitId;
    std::optional<QString> computerNo;
    std::optional<UnitRow> row;
    try {
        {
            MachineKey key(context.machineSettings, SettingsAccess::Read);
            unitId = key.unitId();
            // The computer number is read only when a unit is stored; otherwise it stays empty.
            if (unitId)
                computerNo = key.computerNo();
            key.close();
        }
        if (!unitId)
            return KeptPanel::NoStoredUnit;
        row = context.offline->keptProfile(*unitId);
    } catch (const Failure& failure) {
        qWarning().noquote() << "no kept unit profile:" << failure.message();
        return KeptPanel::NoKeptProfile;
    }
    if (!row)
        return KeptPanel::NoKeptProfile;

    // The panel gets the number read above instead of opening the key again.
    showRegistrationPanel(context, *row, [&computerNo] { return computerNo; });
    context.form1.showServerAway(serverAway);
    return KeptPanel::Shown;
}

void askForDelivery(WorkflowContext& context) {
    // The away line is cleared before delivery is requested, and then the mark is refreshed from
    // the queue.
    context.form1.showServerAway(false);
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
    // On the way through the system part the mark is zero and the queue is not asked.
    if (context.throughSystemPart) {
        context.form2.showWaitingMark(0);
        return;
    }
    int waiting = 0;
    try {
        waiting = context.offline->waitingCount();
    } catch (const Failure& failure) {
        qWarning().noquote() << "offline queue:" << failure.message();
    }
    context.form2.showWaitingMark(waiting);
}
