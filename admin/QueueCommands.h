#pragma once

#include "admin/AdminCommand.h"

// labcard-admin queue show | deliver | retry | drop ID
// The offline queue of this computer (LABCARD_OFFLINE_DIR or the default folder). deliver and
// retry read the installation settings to reach the server. Reports its own wrong usage and
// failures: 0 done, 1 failed, 2 wrong usage.
extern const AdminCommand kQueueCommand;
