#pragma once

#include <QStringList>
#include <QTextStream>

// labcard-admin [--config FILE] COMMAND ...: finds the command in the table
// (admin/CommandTable.cpp, one entry per command, its usage lines with it) and runs it. --help or
// -h prints the usage; a wrong command line gets the usage on `err`. The database commands read the
// installation settings from FILE, else LABCARD_CONFIG or the default path. Returns the process
// exit code: 0 done, 1 failed, 2 wrong usage.
int runAdminCommand(const QStringList& args, QTextStream& out, QTextStream& err);
