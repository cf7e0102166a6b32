#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QtGlobal>
#include <optional>

// This computer's unit, as labcard's start-up reads it from the machine settings store.
struct StoredUnit {
    std::optional<qint32> id;
    QString failure; // why the store could not be read
};
StoredUnit readStoredUnit();

// labcard-admin machine show | set-unit N | set-computer-no TEXT
// Returns the process exit code.
int runMachineCommand(const QStringList& args, QTextStream& out, QTextStream& err);
