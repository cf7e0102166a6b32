#include "workflow/StartUpSequence.h"

#include "screens/Dialogs.h"
#include "screens/FlatButton.h"
#include "screens/TForm1.h"
#include "services/Failure.h"
#include "services/RetryBackoff.h"
#include "services/SystemLog.h"
#include "services/database/RecordDatabase.h"
#include "services/offline/OfflineDropBox.h"
#include "workflow/MachineKey.h"
#include "workflow/OfflineRegistration.h"
#include "workflow/UnitProfile.h"
#include "workflow/WorkflowContext.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFrame>
#include <QTimer>
#include <QtDebug>
#include <chrono>
#include <optional>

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

// Steps that need the open settings key. Shows one of the panels; or, when the server stopped
// answering or the link broke during the lookup, closes the connection and returns why. (A
// statement the server itself cancelled for its time-out is no lost link: it goes to the error
// box, and the lock screen stays with its way to try again.)
std::optional<QString> lookUpUnit(WorkflowContext& context, MachineKey& key) {
    const std::optional<qint32> storedUnitId = key.unitId();
    if (!storedUnitId) {
        showEnrolmentPanel(context.form1);
        return std::nullopt;
    }
    UnitLookup lookup;
    try {
        lookup = context.database.FindUnit(*storedUnitId);
    } catch (const ConnectionLost& lost) {
        context.database.CloseConnection();
        return lost.message();
    }
    if (lookup.rowCount <= 0 || !lookup.firstRow) {
        showEnrolmentPanel(context.form1);
        return std::nullopt;
    }
    showRegistrationPanel(context, *lookup.firstRow, [&key] { return key.computerNo(); });
    return std::nullopt;
}

// Why a start-up found no server: the driver's text, and whether waiting could mend it.
struct NoServer {
    QString reason;
    bool lasting = false;
};

// Connects and looks the unit up, the key open meanwhile and closed again on every way out.
// Nothing once a panel shows.
std::optional<NoServer> connectAndLookUp(WorkflowContext& context) {
    RecordDatabase& database = context.database;
    if (!database.connectQuietly())
        return NoServer{database.lastConnectionFailure(), database.lastConnectionFailureLasts()};
    std::optional<QString> lost;
    try {
        MachineKey key(context.machineSettings, SettingsAccess::Read);
        lost = lookUpUnit(context, key);
        // No server connection is held while the user fills in a panel: a room of computers
        // waiting at their lock screens would otherwise hold as many connections. The submission
        // and the enrolment open their own.
        database.CloseConnection();
        key.close();
    } catch (...) {
        // The failure that cut the sequence short is the one the user needs to see; the key
        // goes with its accessor.
        database.CloseConnection();
        throw;
    }
    if (lost)
        return NoServer{*lost, false};
    return std::nullopt;
}

// The start-up's patience with a server that is not ready: waits that grow, each drawn at random,
// until the start-up's bound has passed since it began.
class StartUpPatience final {
public:
    explicit StartUpPatience(const RetryBackoff::Limits& limits) : m_backoff(limits) {}

    // Nothing once the bound has passed.
    std::optional<std::chrono::milliseconds> nextWait() {
        return m_backoff.nextWait(std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - m_started));
    }

private:
    RetryBackoff m_backoff;
    const std::chrono::steady_clock::time_point m_started = std::chrono::steady_clock::now();
};

// Waits `wait` behind the lock screen, saying that the server is not ready yet, with the button
// to try at once. Events flow meanwhile. False when the program ended during the wait.
bool waitBehindLockScreen(TForm1& form1, std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    QEventLoop loop;
    QTimer done;
    done.setSingleShot(true);
    QTimer tick;
    tick.setInterval(std::chrono::seconds(1));
    const auto say = [&] {
        const auto left = std::chrono::duration_cast<std::chrono::seconds>(
            until - std::chrono::steady_clock::now() + std::chrono::milliseconds(999));
        form1.showStartUpFailure(
            QCoreApplication::translate("StartUpSequence",
                                        "数据库服务器正忙或尚未就绪，%1 秒后自动重试。")
                .arg(std::max<qint64>(1, left.count())));
    };
    QObject::connect(&done, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&tick, &QTimer::timeout, &loop, say);
    QObject::connect(form1.RetryButton, &QAbstractButton::clicked, &loop, &QEventLoop::quit);
    QObject::connect(&form1, &TForm1::closed, &loop, &QEventLoop::quit);
    say();
    done.start(wait);
    tick.start();
    loop.exec();
    form1.hideStartUpFailure();
    return !form1.isClosed();
}

// Everything after the panels were put away. A server that refuses or does not answer
// (starting up, out of connection slots, a room of computers asking at once), or a link lost
// during the lookup, is tried again after waits that grow, each drawn at random, until it
// answers or the start-up's bound has passed; meanwhile the lock screen says so and offers to
// try at once. A failure that waiting will not mend (a wrong password) ends at once; with the
// offline queue, the kept profile is shown at once instead.
void runSequence(WorkflowContext& context) {
    StartUpPatience patience(context.startUpPatience);
    std::optional<NoServer> failure;
    while ((failure = connectAndLookUp(context))) {
        // A server that is away is no end of the program when the unit's profile was kept.
        if (context.offline && showKeptRegistrationPanel(context, true) == KeptPanel::Shown)
            return;
        if (failure->lasting)
            break;
        const std::optional<std::chrono::milliseconds> wait = patience.nextWait();
        if (!wait)
            break;
        qInfo().noquote() << "the database server did not answer; trying again in" << wait->count()
                          << "ms:" << failure->reason;
        if (!waitBehindLockScreen(context.form1, *wait))
            return;
    }
    if (failure) {
        Dialogs::showConnectionFailure();
        endWithoutServer(context, failure->reason);
        return;
    }
    if (context.offline)
        askForDelivery(context);
}

// The way through the system's delivery part: nothing to connect to, the panel comes from the
// unit's profile that part keeps, and it is asked for a round to keep it fresh. Until it has kept
// one for the stored unit (a fresh installation, a unit just changed) the lock screen waits as
// for a server that is not ready, asking for a round each time.
void runThroughSystemPart(WorkflowContext& context) {
    StartUpPatience patience(context.startUpPatience);
    for (;;) {
        const KeptPanel panel = showKeptRegistrationPanel(context, false);
        if (panel == KeptPanel::NoStoredUnit) {
            showEnrolmentPanel(context.form1);
            return;
        }
        context.offline->askForDelivery();
        if (panel == KeptPanel::Shown)
            return;
        const std::optional<std::chrono::milliseconds> wait = patience.nextWait();
        if (!wait)
            break;
        if (!waitBehindLockScreen(context.form1, *wait))
            return;
    }
    Dialogs::showConnectionFailure();
    endWithoutServer(context,
                     QCoreApplication::translate(
                         "StartUpSequence",
                         "the system's delivery part has kept no profile of this computer's unit "
                         "(labcard-admin queue deliver, run as root, keeps it)"));
}

} // namespace

void runStartUpSequence(WorkflowContext& context) {
    // The lock screen is up already: until the server has answered it shows no panel, so nothing
    // of the previous registration shows. A sequence cut short by a failure puts the panels back
    // as they were, usable beside the failure's text.
    TForm1& form1 = context.form1;
    const bool panel1Was = !form1.Panel1->isHidden();
    const bool panel2Was = !form1.Panel2->isHidden();
    form1.Panel1->hide();
    form1.Panel2->hide();
    try {
        if (context.throughSystemPart)
            runThroughSystemPart(context);
        else
            runSequence(context);
    } catch (...) {
        if (form1.Panel1->isHidden() && form1.Panel2->isHidden()) {
            form1.Panel1->setVisible(panel1Was);
            form1.Panel2->setVisible(panel2Was);
        }
        throw;
    }
}
