#pragma once

#include "services/browser/WebPageOpener.h"
#include "services/host/HostIdentity.h"
#include "services/settings/InstallationSettings.h"
#include "workflow/SessionEnd.h"
#include "workflow/WorkflowContext.h"
#include "workflow/WorkflowState.h"

#include <QString>
#include <memory>
#include <optional>

class OfflineDropBox;
class QueueRetryTimer;
class RecordDatabase;
class ScreenCovers;
class TForm1;
class TForm2;
class WorkflowController;

// What the program is made of besides the installation settings. Left empty, each part is the
// platform's own; tests put fakes at the seams a test cannot reach otherwise.
struct ProgramParts {
    MachineSettingsFactory machineSettings; // default: createMachineSettings
    std::unique_ptr<HostIdentity> host;     // default: createHostIdentity()
    std::unique_ptr<WebPageOpener> browser; // default: createWebPageOpener(browserCommand)
    QString idFileFolder;                   // default: the executable's folder
    // default: a second, doubling up to 30 s, within the installation's StartUpWait
    std::optional<RetryBackoff::Limits> startUpPatience;
    // default: whether this user may not write the embedded database file (a test run as root
    // may write every file)
    std::optional<bool> throughSystemPart;
};

// One run of labcard: the services, the lock screen Form1, then the hidden status bar Form2, and
// the workflow that connects them. Every end of the program is a closing of Form1.
class Program {
public:
    explicit Program(const InstallationSettings& settings, ProgramParts parts = {});
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Shows the lock screen, which runs the start-up sequence. False when that ended the program.
    bool start();
    // Records that the session the status bar shows has ended (SessionEnd=on), once; the ends
    // of the program and of the desktop session call it.
    void endSession(SessionEndKind kind);

    TForm1& form1() { return *m_form1; }
    TForm2& form2() { return *m_form2; }
    WorkflowState& state() { return m_state; }
    RecordDatabase& database() { return *m_database; }
    WorkflowController& controller() { return *m_controller; }
    // Set with OfflineQueue=on (when its file could be opened).
    OfflineDropBox* offlineDropBox() { return m_offline.get(); }
    QueueRetryTimer* queueRetryTimer() { return m_retryTimer.get(); }
    // The other screens' covers (CoverAllScreens=on); null when the setting is off.
    ScreenCovers* screenCovers() { return m_screenCovers.get(); }

private:
    WorkflowState m_state;
    std::unique_ptr<RecordDatabase> m_database;
    std::unique_ptr<OfflineDropBox> m_offline;
    std::unique_ptr<HostIdentity> m_host;
    std::unique_ptr<WebPageOpener> m_browser;
    std::unique_ptr<TForm1> m_form1;
    std::unique_ptr<TForm2> m_form2;
    std::unique_ptr<ScreenCovers> m_screenCovers;
    std::unique_ptr<WorkflowController> m_controller;
    std::unique_ptr<QueueRetryTimer> m_retryTimer;
};
