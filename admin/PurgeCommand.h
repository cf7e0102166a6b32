#pragma once

#include "admin/AdminCommand.h"

// labcard-admin records purge --before DAY [--unit ID] [--dry-run] [--yes]: deletes the
// registrations made before a day, for a retention period.
extern const AdminCommand kRecordsPurgeCommand;
