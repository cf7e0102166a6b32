#pragma once

#include "admin/AdminCommand.h"

// labcard-admin report --since DAY [--until DAY] [--unit ID] [--html FILE] [--csv FILE]: the
// usage report (admin/UsageReport.h) as an HTML page and/or CSV.
extern const AdminCommand kReportCommand;
