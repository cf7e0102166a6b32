#pragma once

#include <QStringList>
#include <QTextStream>

// labcard-admin init [--replace]
// labcard-admin upgrade
// labcard-admin check (tools/CheckCommand.h)
// labcard-admin unit add ID --name TEXT [--classes TEXT] [--custom1 TEXT] [--custom2 TEXT]
//                        [--link-caption TEXT] [--link-url URL] [--start-page URL]
// labcard-admin unit set ID [the same options; only those given change]
// labcard-admin unit list
// labcard-admin records list [--since DATE] [--unit ID]
// labcard-admin records export [--since DATE] [--unit ID] [--output FILE] [--encoding utf-8|gbk]
// labcard-admin report --since DAY [--until DAY] [--unit ID] [--html FILE] [--csv FILE]
// Each reads the installation settings (LABCARD_CONFIG or the default path; --config FILE wins).
// Returns the process exit code: 0 done, 1 failed, 2 wrong usage.
int runDatabaseCommand(const QStringList& args, QTextStream& out, QTextStream& err);

extern const char* const kDatabaseUsage;
