/*
 * Builds the standard unit's dw row and enrols this machine: the unit is inserted, then its id is
 * stored under kUnitIdValue. enrolledDatabase calls useMachineStore with folder/machine.reg before
 * it makes the database and enrols.
 */
#include "StandardUnit.h"

#include "TestMachineStore.h"

#include "services/machine/MachineSettings.h"

#include <QDir>

namespace StandardUnit {

UnitFixture row(const QString& customFields) {
    return {kId, kName, kClasses, customFields};
}

void enrol(TestDatabase& db, const QString& customFields) {
    db.addUnit(row(customFields));
    storeInteger(kUnitIdValue, kId);
}

std::unique_ptr<TestDatabase> enrolledDatabase(TestDatabase::Backend backend, const QString& folder,
                                               const QString& name, const QString& customFields) {
    useMachineStore(QDir(folder).filePath(QStringLiteral("machine.reg")));
    auto db = std::make_unique<TestDatabase>(backend, folder, name);
    enrol(*db, customFields);
    return db;
}

} // namespace StandardUnit
