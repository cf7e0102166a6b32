#pragma once

#include "admin/AdminCommand.h"

// labcard-admin records list [filters]: the registrations, tab-separated. The filters: --since
// and --until (DATE), --unit, --computer and --class (exactly), --name (a part of it).
extern const AdminCommand kRecordsListCommand;
// labcard-admin records export [filters] [--output FILE] [--encoding utf-8|gbk] [--raw-headers]:
// the registrations as CSV, to standard output or (whole, once written) to FILE.
extern const AdminCommand kRecordsExportCommand;
// labcard-admin records at NO DATE [--unit ID]: the registrations of a computer around a moment.
extern const AdminCommand kRecordsAtCommand;
