/*
 * Points the program's own MachineSettings at a test store file through LABCARD_MACHINE_STORE,
 * then writes and reads single values in it. Every helper creates a fresh MachineSettings at
 * kMachineKeyPath and drops it on return, so no open key outlives one call. Writers open with full
 * access and create the key; readers open with read access and never create it.
 */
#include "TestMachineStore.h"

#include "services/machine/MachineSettings.h"

#include <memory>

void useMachineStore(const QString& path) {
    qputenv("LABCARD_MACHINE_STORE", path.toLocal8Bit());
}

namespace {
// A key that cannot be opened for writing is a broken fixture, so it ends the test program instead
// of failing one check.
std::unique_ptr<MachineSettings> openStore() {
    std::unique_ptr<MachineSettings> settings = createMachineSettings(SettingsAccess::Full);
    if (!settings->OpenKey(kMachineKeyPath, true))
        qFatal("cannot open the machine store");
    return settings;
}
} // namespace

void storeInteger(const QString& name, qint32 value) {
    std::unique_ptr<MachineSettings> settings = openStore();
    settings->WriteInteger(name, value);
    settings->CloseKey();
}

void storeString(const QString& name, const QString& value) {
    std::unique_ptr<MachineSettings> settings = openStore();
    settings->WriteString(name, value);
    settings->CloseKey();
}

bool storeHasValue(const QString& name) {
    std::unique_ptr<MachineSettings> settings = createMachineSettings(SettingsAccess::Read);
    return settings->OpenKey(kMachineKeyPath, false) && settings->ValueExists(name);
}

// A missing key and a missing value both give nullopt, so a test can tell an absent value from a
// stored empty string.
std::optional<QString> storedString(const QString& name) {
    std::unique_ptr<MachineSettings> settings = createMachineSettings(SettingsAccess::Read);
    if (!settings->OpenKey(kMachineKeyPath, false) || !settings->ValueExists(name))
        return std::nullopt;
    return settings->ReadString(name);
}

std::optional<qint32> storedInteger(const QString& name) {
    std::unique_ptr<MachineSettings> settings = createMachineSettings(SettingsAccess::Read);
    if (!settings->OpenKey(kMachineKeyPath, false) || !settings->ValueExists(name))
        return std::nullopt;
    return settings->ReadInteger(name);
}
