#pragma once

#include "admin/AdminCommand.h"

// labcard-admin unit add ID --name TEXT [--classes TEXT] [--custom1 TEXT] [--custom2 TEXT]
//                        [--link-caption TEXT] [--link-url URL] [--start-page URL]
extern const AdminCommand kUnitAddCommand;
// labcard-admin unit set ID [the options of unit add]: only the values given change.
extern const AdminCommand kUnitSetCommand;
// labcard-admin unit list [--raw]: the units as the computers show them, or (--raw) the rows of
// table dw, tab-separated.
extern const AdminCommand kUnitListCommand;
// labcard-admin unit remove ID [--keep-registrations] [--yes]: removes a unit's row; refused while
// registrations name it, unless they are to be kept.
extern const AdminCommand kUnitRemoveCommand;
