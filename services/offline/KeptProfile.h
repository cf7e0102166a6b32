#pragma once

#include "services/database/RecordDatabase.h"

#include <QString>
#include <optional>

// The unit's profile row as the server last gave it, kept in a small JSON file for start-ups
// that cannot reach the server. Only the system's delivery part writes it; every user's labcard
// reads it. A file that anyone but its owner could have written, or one owned by another
// ordinary user, is not believed. Failures raise Failure naming the file.

// The kept row when it is for `unitId`; a row of another unit, or no file, counts as none.
std::optional<UnitRow> readKeptProfile(const QString& path, qint32 unitId);

// Replaces the kept row (a new file moved into place, readable by everyone).
void writeKeptProfile(const QString& path, const UnitRow& row);
