#pragma once

#include <QLatin1String>

// A time written as text: SQLite's own default form, which the embedded database's rows, the
// offline queue, the drop files, the kept profile and the administrator's listings share.
inline constexpr QLatin1String kStoredTimeFormat{"yyyy-MM-dd HH:mm:ss"};
