#pragma once

#include "workflow/WorkflowContext.h"

#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>

class MachineSettings;

// The program's key in the machine settings store, the one place that reads and writes the
// computer's two values (its unit and the last registered computer number). Made, the accessor
// is created and the key opened (created when missing); the accessor's release closes a key
// still open, so a failing step leaves nothing open behind it.
class MachineKey final {
public:
    MachineKey(const MachineSettingsFactory& factory, SettingsAccess access);
    ~MachineKey();
    Q_DISABLE_COPY_MOVE(MachineKey)

    // The stored unit; nothing when the key could not be opened or no unit is stored.
    std::optional<qint32> unitId();
    // The stored computer number, as stored (not trimmed); nothing when none is stored.
    std::optional<QString> computerNo();

    // A key that could not be opened shows up as the write's failure.
    void storeUnitId(qint32 unitId);
    void storeComputerNo(const QString& computerNo);

    void close();

private:
    std::unique_ptr<MachineSettings> m_settings;
    bool m_open = false;
};
