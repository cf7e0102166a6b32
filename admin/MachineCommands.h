#pragma once

#include "admin/AdminCommand.h"

#include <QString>
#include <QtGlobal>
#include <optional>

// This computer's unit, as labcard's start-up reads it from the machine settings store.
struct StoredUnit {
    std::optional<qint32> id;
    QString failure; // why the store could not be read
};
StoredUnit readStoredUnit();

// labcard-admin machine show | set-unit N | set-computer-no TEXT: this computer's values in the
// machine settings store. Needs no installation settings; reports its own wrong usage.
extern const AdminCommand kMachineCommand;
