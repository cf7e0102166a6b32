#pragma once

#include "admin/AdminCommand.h"

// labcard-admin install apply | remove: what the Windows installer asks of a computer beyond
// copying files. `apply` writes labcard.conf from the settings given (or copies a settings file)
// unless one is there already, prepares the offline queue's folders with their rights, creates the
// delivery tasks when the settings ask for the offline queue, lets a group write the machine key
// and enrols the computer's unit. `remove` takes the delivery tasks away; labcard.conf and the
// offline folder, with any registration not yet delivered, stay.
extern const AdminCommand kInstallCommand;
