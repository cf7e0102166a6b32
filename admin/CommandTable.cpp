/*
 * Picks one AdminCommand from a fixed table by the leading words of the command line and runs it
 * with the words that follow. An optional leading "--config FILE" replaces the default settings
 * path before the lookup. The exit code is the command's own, 2 for a usage error and 1 for a
 * Failure. The usage text is built from each table entry's usage line, so it stays in step with
 * the commands.
 */
#include "admin/CommandTable.h"

#include "admin/AdminCommand.h"
#include "admin/CheckCommand.h"
#include "admin/InstallCommand.h"
#include "admin/MachineCommands.h"
#include "admin/PurgeCommand.h"
#include "admin/QueueCommands.h"
#include "admin/RecordCommands.h"
#include "admin/ReportCommand.h"
#include "admin/SetupCommands.h"
#include "admin/StatusCommand.h"
#include "admin/UnitCommands.h"
#include "services/Failure.h"
#include "services/settings/InstallationSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <array>

namespace {

// In the order of the usage text.
const std::array<const AdminCommand*, 16> kCommands = {
    &kInitCommand,          &kUpgradeCommand,   &kCheckCommand,        &kUnitAddCommand,
    &kUnitSetCommand,       &kUnitListCommand,  &kUnitRemoveCommand,   &kRecordsListCommand,
    &kRecordsExportCommand, &kRecordsAtCommand, &kRecordsPurgeCommand, &kReportCommand,
    &kStatusCommand,        &kMachineCommand,   &kQueueCommand,        &kInstallCommand};

// QT_TRANSLATE_NOOP only marks these texts for translation; usageText translates them when it
// runs.
const char* const kUsageHead =
    QT_TRANSLATE_NOOP("AdminCommands", "usage: labcard-admin [--config FILE] COMMAND\n");
const char* const kUsageTail = QT_TRANSLATE_NOOP(
    "AdminCommands", "DATE is yyyy-MM-dd or yyyy-MM-ddTHH:mm[:ss], in the database server's "
                     "local time;\n"
                     "DAY is yyyy-MM-dd, the stored registration times' own days.\n");

QString usageText() {
    QString text = QCoreApplication::translate("AdminCommands", kUsageHead);
    for (const AdminCommand* command : kCommands)
        text += QCoreApplication::translate("AdminCommands", command->usage);
    // Where the settings come from here, which differs by system and by LABCARD_CONFIG.
    return text + QCoreApplication::translate("AdminCommands", kUsageTail) +
           QCoreApplication::translate(
               "AdminCommands", "The settings are read from %1 unless --config names a file.")
               .arg(QDir::toNativeSeparators(InstallationSettings::defaultPath())) +
           QLatin1Char('\n');
}

// A name with spaces becomes several words, e.g. "a b" gives {"a","b"}.
QStringList nameWords(const AdminCommand& command) {
    return QString::fromLatin1(command.name).split(QLatin1Char(' '));
}

// The command whose name the words start with; null for none.
const AdminCommand* findCommand(const QStringList& words) {
    for (const AdminCommand* command : kCommands) {
        const QStringList name = nameWords(*command);
        // When fewer words are given than the name has, mid returns a shorter list, so the
        // comparison fails without reading past the end.
        if (words.mid(0, name.size()) == name)
            return command;
    }
    return nullptr;
}

int run(const QStringList& args, QTextStream& out, QTextStream& err) {
    CommandArguments arguments{args, InstallationSettings::defaultPath()};
    // --config is recognised only as the first word; a lone "--config" stays a command word and is
    // refused as an unknown command.
    if (args.size() >= 2 && args.first() == QLatin1String("--config")) {
        arguments.configPath = args[1];
        arguments.words = args.mid(2);
    }
    if (arguments.words.isEmpty())
        throw UsageError{QCoreApplication::translate("AdminCommands", "no command given")};
    const AdminCommand* command = findCommand(arguments.words);
    if (!command)
        throw UsageError{QCoreApplication::translate("AdminCommands", "unknown command \"%1\"")
                             .arg(arguments.words.join(QLatin1Char(' ')).left(60))};
    // The command sees only the words after its name.
    arguments.words = arguments.words.mid(nameWords(*command).size());
    return command->run(arguments, out, err);
}

} // namespace

int runAdminCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    // Help is checked only in the first word. No arguments at all print the usage on err and exit
    // 2, while --help or -h print it on out and exit 0.
    if (args.isEmpty() || args.first() == QLatin1String("--help") ||
        args.first() == QLatin1String("-h")) {
        (args.isEmpty() ? err : out) << usageText();
        return args.isEmpty() ? 2 : 0;
    }
    try {
        return run(args, out, err);
    } catch (const UsageError& usage) {
        // One line and where the whole usage is: the full list would hide the line that matters.
        err << "labcard-admin: " << usage.text << "\n"
            << QCoreApplication::translate("AdminCommands",
                                           "see labcard-admin --help for the commands")
            << "\n";
        return 2;
    } catch (const Failure& failure) {
        // A Failure is reported as one line and exits 1, which is kept apart from 2 for a wrong
        // command line.
        err << "labcard-admin: " << failure.message() << "\n";
        return 1;
    }
}
