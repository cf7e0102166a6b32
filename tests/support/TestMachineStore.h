#pragma once

#include <QString>
#include <optional>

// The machine-wide store of the current test: on Linux a store file of the test's own
// (LABCARD_MACHINE_STORE), read and written through the program's own MachineSettings.
void useMachineStore(const QString& path);
void storeInteger(const QString& name, qint32 value);
void storeString(const QString& name, const QString& value);
std::optional<QString> storedString(const QString& name);
std::optional<qint32> storedInteger(const QString& name);
bool storeHasValue(const QString& name);
