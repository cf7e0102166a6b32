#include "app/WorkflowController.h"

#include "screens/Dialogs.h"
#include "screens/TForm1.h"
#include "screens/TForm2.h"
#include "services/Failure.h"
#include "services/browser/WebPageOpener.h"
#include "workflow/RegistrationSubmission.h"
#include "workflow/SessionEnd.h"
#include "workflow/StartUpSequence.h"
#include "workflow/UnitEnrolment.h"

#include <QLineEdit>

WorkflowController::WorkflowController(WorkflowContext context)
    : m_context(std::move(context)), m_statusBar(m_context) {}

WorkflowController::~WorkflowController() = default;

void WorkflowController::FormShow() {
    TForm1& form1 = m_context.form1;
    form1.hideStartUpFailure();
    // A failure that cuts the sequence short stays on the lock screen with a way to try again;
    // the window reports it in its error box as well.
    try {
        runStartUpSequence(m_context);
    } catch (const std::exception& error) {
        form1.showStartUpFailure(Dialogs::errorBoxText(failureText(error)));
        throw;
    }
}

void WorkflowController::Panel2Enter() {
    prefillUnitCode(m_context);
}

void WorkflowController::Label8Click() {
    openRegistrationPage(m_context);
}

void WorkflowController::SpeedButton1Click() {
    confirmUnitCode(m_context);
}

void WorkflowController::SpeedButton2Click() {
    submitRegistration(m_context);
}

void WorkflowController::StatusBar::FormShow() {
    // Every showing of the bar opens the unit's start page once more.
    const QString& startPage = m_context.form1.StartPageUrl;
    if (!startPage.isEmpty())
        m_context.browser.OpenUrlInBrowser(startPage);
}

void WorkflowController::StatusBar::Label5Click() {
    // The address is the unit's business: even an empty one is handed to the browser.
    m_context.browser.OpenUrlInBrowser(m_context.form1.LinkUrl);
}

void WorkflowController::StatusBar::SpeedButton1Click() {
    TForm1& form1 = m_context.form1;
    // The one who registered leaves the computer to the next.
    endSession(m_context, SessionEndKind::RegisterAnew);
    // The lock screen's backdrop is a picture of the desktop: taken once the bar has left it.
    m_context.form2.hideFromScreen();
    // Showing the lock screen runs the whole start-up sequence before it returns.
    form1.show();
    form1.Edit2->clear();
    form1.Edit4->clear();
    form1.Edit5->clear();
}
