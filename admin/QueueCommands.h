#pragma once

#include <QStringList>
#include <QTextStream>

// labcard-admin queue show | retry | drop ID
// The offline queue of this computer (LABCARD_OFFLINE_STORE or the default path). retry reads the
// installation settings from `configPath` to reach the server. Returns the exit code: 0 done,
// 1 failed, 2 wrong usage.
int runQueueCommand(const QStringList& args, const QString& configPath, QTextStream& out,
                    QTextStream& err);
