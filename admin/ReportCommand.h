#pragma once

#include "admin/AdminCommand.h"

class AdminDatabase;
struct UsageReport;

// labcard-admin report --since DAY [--until DAY] [--unit ID] [--html FILE] [--csv FILE]: the
// usage report (admin/UsageReport.h) as an HTML page and/or CSV.
extern const AdminCommand kReportCommand;

// Adds to `report` (its filter with the last day set) the sessions' use in hours on its days and
// the room grid as of the end of the last day.
void addSessionUse(AdminDatabase& db, UsageReport& report, int maxSessionHours);
