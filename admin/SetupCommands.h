#pragma once

#include "admin/AdminCommand.h"

// labcard-admin init [--replace]: creates the tables dw and jl (and, on a server, the client's
// role) with the schema script that fits the server; --replace drops existing ones first.
extern const AdminCommand kInitCommand;
// labcard-admin upgrade: brings tables of an earlier labcard up to date, telling what changed.
extern const AdminCommand kUpgradeCommand;
