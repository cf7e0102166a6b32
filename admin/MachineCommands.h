#pragma once

#include "admin/AdminCommand.h"

#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>

class MachineSettings;

// This computer's unit, as labcard's start-up reads it from the machine settings store.
struct StoredUnit {
    std::optional<qint32> id;
    QString failure; // why the store could not be read
};
StoredUnit readStoredUnit();

// The program's key in the machine settings store, open for writing; Failure with the system's
// reason when it cannot be opened.
std::unique_ptr<MachineSettings> openMachineKeyForWriting();

// labcard-admin machine show | set-unit N | set-computer-no TEXT: this computer's values in the
// machine settings store. Needs no installation settings; reports its own wrong usage.
extern const AdminCommand kMachineCommand;
