#pragma once

#include "admin/AdminCommand.h"

// labcard-admin status [--unit ID] [--at DATE] [--max-session HOURS]: the computers in use now
// (or at DATE), one tab-separated line each.
extern const AdminCommand kStatusCommand;
