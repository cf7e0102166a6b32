#pragma once

#include "services/RetryBackoff.h"
#include "services/machine/MachineSettings.h"

#include <QString>
#include <functional>
#include <memory>

class TForm1;
class TForm2;
class RecordDatabase;
class HostIdentity;
class WebPageOpener;
class OfflineDropBox;
struct WorkflowState;

// Creates a settings accessor on the machine root for one handler; the handler releases it
// before it returns.
using MachineSettingsFactory = std::function<std::unique_ptr<MachineSettings>(SettingsAccess)>;

// What the workflow's handlers work on: the two windows, the program-wide state and the services.
// Everything is owned elsewhere and outlives the handlers.
struct WorkflowContext {
    TForm1& form1;
    TForm2& form2;
    WorkflowState& state;
    RecordDatabase& database;
    MachineSettingsFactory machineSettings;
    HostIdentity& host;
    WebPageOpener& browser;
    QString idFileFolder;        // the folder whose id.txt pre-fills the unit code
    QString registrationPageUrl; // where a unit obtains its unit code
    // Set with OfflineQueue=on: the kept unit profile, and where registrations that cannot reach
    // the server are handed over.
    OfflineDropBox* offline = nullptr;
    // Set (with `offline`) where this user may not write the embedded database file: every
    // registration is handed to the system's delivery part, which owns the file, and the panel
    // comes from the unit's profile that part keeps.
    bool throughSystemPart = false;
    // How long and how often a start-up tries again a server that refuses or does not answer.
    RetryBackoff::Limits startUpPatience;
    // SessionEnd=on: the end of each registration's session is written to the database.
    bool recordSessionEnds = false;
};
