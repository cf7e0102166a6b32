/*
 * Wraps one settings accessor on the program's key: the constructor opens the key and records
 * whether that worked, reads check that flag and the value's presence, and writes go straight to
 * the accessor.
 */
#include "workflow/MachineKey.h"

#include "services/machine/MachineSettings.h"

// m_settings is declared before m_open, so it exists when OpenKey is called on it here.
MachineKey::MachineKey(const MachineSettingsFactory& factory, SettingsAccess access)
    : m_settings(factory(access)), m_open(m_settings->OpenKey(kMachineKeyPath, true)) {}

MachineKey::~MachineKey() = default;

std::optional<qint32> MachineKey::unitId() {
    // Both checks come first, so a key or value that is missing yields nothing instead of reaching
    // ReadInteger.
    if (!m_open || !m_settings->ValueExists(kUnitIdValue))
        return std::nullopt;
    return m_settings->ReadInteger(kUnitIdValue);
}

std::optional<QString> MachineKey::computerNo() {
    if (!m_open || !m_settings->ValueExists(kComputerNoValue))
        return std::nullopt;
    return m_settings->ReadString(kComputerNoValue);
}

void MachineKey::storeUnitId(qint32 unitId) {
    m_settings->WriteInteger(kUnitIdValue, unitId);
}

void MachineKey::storeComputerNo(const QString& computerNo) {
    m_settings->WriteString(kComputerNoValue, computerNo);
}

void MachineKey::close() {
    m_settings->CloseKey();
}
