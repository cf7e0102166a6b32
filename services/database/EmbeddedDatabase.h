#pragma once

#include "services/database/ConnectionSettings.h"
#include "services/offline/OfflineLayout.h"

// On a lab computer the embedded database file belongs to the system: users may neither read
// other users' registrations in it nor change the unit. A user who may not write the file hands
// each registration to the system's delivery part (the drop folder of standalone mode), which
// writes it into the file, and reads the unit's profile that part keeps.

// Whether this user's registrations take that way: the database is the embedded file, the file
// exists and this user may not write it, and the hand-over is installed. A missing file or hand-
// over leaves the direct way, whose failure names the file.
bool registersThroughSystemPart(const ConnectionSettings& connection, const OfflineLayout& layout);

// Whether this user may open an existing file for writing (tried, nothing written).
bool userMayWriteFile(const QString& path);
