#pragma once

#include "admin/AdminCommand.h"

// labcard-admin check: connects with the installation settings as the computers
// do (their connection, their login, their time-outs) and tells, one line per check, whether a
// computer with these settings can register: the server and the login, table dw and this
// computer's unit in it, the version of table jl, a registration written and rolled back, and
// with OfflineQueue=on the offline queue's right on jl.sj and its state on this computer. Each
// problem comes with what to do about it. Nothing is left in the database.
// Exits with 0 when a computer with these settings can register, 1 otherwise.
extern const AdminCommand kCheckCommand;
