#include "services/machine/MachineSettings.h"

#include "services/machine/MachineStoreFile.h"

// Without the registry, the machine-wide values live in one file every user can read.
std::unique_ptr<MachineSettings> createMachineSettings(SettingsAccess access) {
    QString path = qEnvironmentVariable("LABCARD_MACHINE_STORE");
    if (path.isEmpty())
        path = QStringLiteral("/var/lib/labcard/machine.reg");
    return std::make_unique<MachineStoreFile>(path, access);
}
