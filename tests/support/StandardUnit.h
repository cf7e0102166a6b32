#pragma once

#include "TestDatabase.h"

#include <QString>
#include <memory>

// The unit the tests of the whole program register against: 1001, "第一中学", with the classes
// "一班,二班" and the two custom fields "学号" and "电话".
namespace StandardUnit {

inline constexpr qint32 kId = 1001;
inline const QString kName = QStringLiteral("第一中学");
inline const QString kClasses = QStringLiteral("一班,二班");
// The zdy markers: both custom fields, no link, no start page.
inline const QString kCustomFields = QStringLiteral("z!学号z@电话z#z$z%z&");
// The same with the link's caption "主页" (and no address behind it).
inline const QString kCustomFieldsAndLinkCaption = QStringLiteral("z!学号z@电话z#主页z$z%z&");

// The unit's dw row, with `customFields` as its zdy.
UnitFixture row(const QString& customFields = kCustomFields);

// Adds the unit to `db` and enrols this machine to it (dwid in the machine store the test uses).
void enrol(TestDatabase& db, const QString& customFields = kCustomFields);

// In `folder`: the machine store file, and the database `name` holding the unit, with this
// machine enrolled to it.
std::unique_ptr<TestDatabase> enrolledDatabase(TestDatabase::Backend backend, const QString& folder,
                                               const QString& name,
                                               const QString& customFields = kCustomFields);

} // namespace StandardUnit
