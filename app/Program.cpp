#include "app/Program.h"

#include "app/QueueRetryTimer.h"
#include "app/WorkflowController.h"
#include "screens/Dialogs.h"
#include "screens/ScreenCovers.h"
#include "screens/TForm1.h"
#include "screens/TForm2.h"
#include "services/Failure.h"
#include "services/SystemLog.h"
#include "services/browser/WebPageOpener.h"
#include "services/database/EmbeddedDatabase.h"
#include "services/database/RecordDatabase.h"
#include "services/host/HostIdentity.h"
#include "services/offline/OfflineDropBox.h"

#include <QCoreApplication>
#include <QtDebug>

Program::Program(const InstallationSettings& settings, ProgramParts parts)
    : m_database(
          std::make_unique<RecordDatabase>(settings.connection, &Dialogs::showConnectionFailure)),
      m_host(parts.host ? std::move(parts.host) : createHostIdentity()),
      m_browser(parts.browser ? std::move(parts.browser)
                              : createWebPageOpener(settings.browserCommand)) {
    if (!parts.machineSettings)
        parts.machineSettings = &createMachineSettings;
    if (parts.idFileFolder.isEmpty())
        parts.idFileFolder = QCoreApplication::applicationDirPath();
    // Each step of the drop box says when it cannot be taken; a registration it cannot take is
    // told to the user as without the setting, and nothing is lost.
    const OfflineLayout layout = OfflineLayout::standard();
    const bool throughSystemPart =
        parts.throughSystemPart.value_or(registersThroughSystemPart(settings.connection, layout));
    if (throughSystemPart)
        qInfo().noquote() << "registrations go to the system's delivery part: this user may not "
                             "write"
                          << settings.connection.sqlitePath;
    if (settings.offlineQueue || throughSystemPart)
        m_offline = std::make_unique<OfflineDropBox>(layout);

    // The lock screen is created first and is the main window; the status bar is created hidden.
    m_form1 = std::make_unique<TForm1>();
    m_form2 = std::make_unique<TForm2>();
    if (settings.coverAllScreens)
        m_screenCovers = std::make_unique<ScreenCovers>(m_form1.get());

    RetryBackoff::Limits patience;
    patience.bound = std::chrono::seconds(settings.startUpWaitSeconds);
    m_controller = std::make_unique<WorkflowController>(WorkflowContext{
        *m_form1, *m_form2, m_state, *m_database, std::move(parts.machineSettings), *m_host,
        *m_browser, parts.idFileFolder, settings.registrationPageUrl, m_offline.get(),
        throughSystemPart, parts.startUpPatience.value_or(patience), settings.sessionEnd});
    m_form1->setHandlers(m_controller.get());
    m_database->setWaitIndicator(
        [form1 = m_form1.get()](bool waiting) { form1->setWaiting(waiting); });
    m_form2->setHandlers(&m_controller->statusBar());
    // The system's own timer delivers what was handed over on the way to the embedded file.
    if (m_offline && !throughSystemPart)
        m_retryTimer = std::make_unique<QueueRetryTimer>(m_controller->context());
}

Program::~Program() {
    // The windows go after the workflow; nothing may reach it while they are torn down.
    m_retryTimer.reset();
    m_database->setWaitIndicator({});
    m_form1->setHandlers(nullptr);
    m_form2->setHandlers(nullptr);
    m_controller.reset();
    m_screenCovers.reset();
    m_form2.reset();
    m_form1.reset();
}

void Program::endSession(SessionEndKind kind) {
    ::endSession(m_controller->context(), kind);
}

bool Program::start() {
    m_form1->show();
    return !m_form1->isClosed();
}
