#pragma once

#include <QStringList>
#include <QTextStream>

// labcard-admin machine show | set-unit N | set-computer-no TEXT
// Returns the process exit code.
int runMachineCommand(const QStringList& args, QTextStream& out, QTextStream& err);
