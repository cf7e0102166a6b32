#pragma once

#include "admin/AdminCommand.h"

// labcard-admin records list [--since DATE] [--unit ID]: the registrations, tab-separated.
extern const AdminCommand kRecordsListCommand;
// labcard-admin records export [--since DATE] [--unit ID] [--output FILE] [--encoding utf-8|gbk]:
// the registrations as CSV, to standard output or (whole, once written) to FILE.
extern const AdminCommand kRecordsExportCommand;
