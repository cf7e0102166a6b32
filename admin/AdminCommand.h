#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

// What a command of labcard-admin runs with: the words after its name, and the installation
// settings file (--config FILE, or LABCARD_CONFIG or the default path).
struct CommandArguments {
    QStringList words;
    QString configPath;
};

// One entry of labcard-admin's command table (admin/CommandTable.cpp).
struct AdminCommand {
    // One or two words, as typed: "init", "unit add".
    const char* name;
    // Its lines of `labcard-admin --help`, each ending in "\n"; marked with QT_TRANSLATE_NOOP in
    // the context "AdminCommands", where the usage is translated.
    const char* usage;
    // Returns the exit code: 0 done, 1 failed, 2 wrong usage. Throws UsageError for a wrong
    // command line and Failure for anything else that went wrong; the dispatcher reports both.
    int (*run)(const CommandArguments& args, QTextStream& out, QTextStream& err);
};

// A command line the command cannot take: reported with the usage, exit code 2.
struct UsageError {
    QString text;
};
