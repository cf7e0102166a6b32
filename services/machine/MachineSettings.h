#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>

// The key that holds the computer's two machine-wide values.
inline const QString kMachineKeyPath = QStringLiteral("SOFTWARE\\quorin");
inline const QString kUnitIdValue = QStringLiteral("dwid");
inline const QString kComputerNoValue = QStringLiteral("regjsjbh");

// Reading needs only read access, so an ordinary user still sees the stored unit; the two
// writers ask for full access.
enum class SettingsAccess { Read, Full };

// An accessor on the machine root (HKEY_LOCAL_MACHINE), shaped like the registry accessor the
// workflow expects. Failures are Failure exceptions with the texts
// "Failed to get data for '%s'", "Invalid data type for '%s'", "Failed to set data for '%s'".
// Destroying the accessor closes a key that is still open.
class MachineSettings {
public:
    virtual ~MachineSettings() = default;
    virtual bool OpenKey(const QString& path, bool createIfMissing) = 0;
    virtual bool ValueExists(const QString& name) = 0;
    virtual qint32 ReadInteger(const QString& name) = 0;
    virtual QString ReadString(const QString& name) = 0;
    virtual void WriteInteger(const QString& name, qint32 value) = 0;
    virtual void WriteString(const QString& name, const QString& value) = 0;
    virtual void CloseKey() = 0;

    // Why the last OpenKey was false or the last write was refused, as the system put it (for
    // example "/var/lib/labcard/machine.reg: Read-only file system"); empty when the store gives
    // no reason of its own.
    virtual QString refusalReason() const { return {}; }
};

// The platform's store: the registry on Windows, the machine-wide store file elsewhere
// (LABCARD_MACHINE_STORE, default /var/lib/labcard/machine.reg).
std::unique_ptr<MachineSettings> createMachineSettings(SettingsAccess access);
