/*
 * Reads and writes this computer's two values, the unit id and the computer number, in the machine
 * settings store under kMachineKeyPath. runMachine picks the subcommand by its first word and an
 * exact word count: show opens the key only for reading, while set-unit and set-computer-no go
 * through write, which takes the key from openMachineKeyForWriting, applies one change and closes
 * it. After a unit is stored, unitCheck looks it up in the database and turns the outcome, even a
 * failure, into a line of text, so the stored value stands either way. readStoredUnit gives other
 * commands the stored unit or the store's failure message.
 */
#include "admin/MachineCommands.h"

#include "admin/AdminDatabase.h"
#include "services/Failure.h"
#include "services/TextRules.h"
#include "services/machine/MachineSettings.h"

#include <QCoreApplication>

#include <functional>

namespace {

// Prints one line per value; a Failure while reading one prints "(unreadable)", sends the message
// to err and sets status 1, but the next value is still shown, so a readable unit and an
// unreadable number give two lines and exit status 1.
int show(QTextStream& out, QTextStream& err) {
    auto settings = createMachineSettings(SettingsAccess::Read);
    // Showing never creates the key.
    const bool open = settings->OpenKey(kMachineKeyPath, false);
    int status = 0;
    // Only Failure is caught here; any other exception from a read leaves show and goes to the
    // caller.
    const auto line = [&](const QString& name, const std::function<QString()>& read) {
        out << name << ": ";
        try {
            out << (open && settings->ValueExists(name)
                        ? read()
                        : QCoreApplication::translate("MachineCommands", "(not set)"))
                << '\n';
        } catch (const Failure& f) {
            out << QCoreApplication::translate("MachineCommands", "(unreadable)") << '\n';
            err << "labcard-admin: " << f.message() << '\n';
            status = 1;
        }
    };
    line(kUnitIdValue, [&] { return QString::number(settings->ReadInteger(kUnitIdValue)); });
    line(kComputerNoValue, [&] {
        // The quotes make an empty number or leading and trailing blanks visible.
        return QLatin1Char('"') + settings->ReadString(kComputerNoValue) + QLatin1Char('"');
    });
    settings->CloseKey();
    return status;
}

// A failure while writing goes to the dispatcher, which reports it with exit code 1.
void write(const std::function<void(MachineSettings&)>& change) {
    const std::unique_ptr<MachineSettings> settings = openMachineKeyForWriting();
    change(*settings);
    settings->CloseKey();
}

// Whether the database knows the unit just stored: one it does not know puts the enrolment panel
// up at every start. The unit is stored either way (a computer may be enrolled before its unit
// is added, or where the server is away); this says what was found.
QString unitCheck(const QString& configPath, qint32 unit) {
    // Any std::exception from loading the settings, connecting or the lookup becomes the "not
    // checked" line, so set-unit still exits 0 once the value is stored.
    try {
        AdminDatabase db(InstallationSettings::load(configPath).connection);
        const UnitLookup lookup = db.findUnit(unit);
        if (!lookup.firstRow)
            return QCoreApplication::translate(
                       "MachineCommands",
                       "warning: unit %1 is not in the database's table dw (labcard-admin unit "
                       "list shows the units): the lock screen shows the enrolment panel until it "
                       "is")
                .arg(unit);
        return QCoreApplication::translate("MachineCommands", "the database knows it: %1")
            .arg(lookup.firstRow->name);
    } catch (const std::exception& error) {
        return QCoreApplication::translate("MachineCommands",
                                           "not checked against the database: %1")
            .arg(failureText(error));
    }
}

// Each branch needs an exact word count, so "show extra" or "set-unit" without N falls through to
// the usage error at the end.
int runMachine(const CommandArguments& commandLine, QTextStream& out, QTextStream& err) {
    const QStringList& args = commandLine.words;
    const QString command = args.value(0);
    if (command == QLatin1String("show") && args.size() == 1)
        return show(out, err);
    if (command == QLatin1String("set-unit") && args.size() == 2) {
        bool ok = false;
        // Base-10 conversion sets ok false for non-digits and for values outside qint32, so
        // "2147483648" is refused before anything is written.
        const qint32 unit = args.at(1).toInt(&ok, 10);
        if (!ok)
            throw UsageError{QCoreApplication::translate("MachineCommands",
                                                         "the unit must be a whole number from "
                                                         "-2147483648 to 2147483647, not \"%1\"")
                                 .arg(args.at(1))};
        // Written before anything is printed, so a failure to open the key leaves no "is now" line
        // behind.
        write([&](MachineSettings& s) { s.WriteInteger(kUnitIdValue, unit); });
        out << QCoreApplication::translate("MachineCommands", "this computer's unit is now %1")
                   .arg(unit)
            << "\n"
            << unitCheck(commandLine.configPath, unit) << "\n";
        return 0;
    }
    if (command == QLatin1String("set-computer-no") && args.size() == 2) {
        // Trimmed as the lock screen trims the number it stores, and held to the lock screen's
        // limit, which would refuse a longer one at every submission.
        const QString number = trimBlanks(args.at(1));
        // The limit is counted in bytes of the code page rather than in characters, so a character
        // that takes more than one byte there uses more of it.
        const int bytes = codePageByteLength(number);
        if (bytes > kComputerNoMaxBytes)
            throw UsageError{QCoreApplication::translate(
                                 "MachineCommands",
                                 "the computer number \"%1\" takes %2 bytes of the Chinese code "
                                 "page; the lock screen takes at most %3")
                                 .arg(number)
                                 .arg(bytes)
                                 .arg(kComputerNoMaxBytes)};
        write([&](MachineSettings& s) { s.WriteString(kComputerNoValue, number); });
        out << QCoreApplication::translate("MachineCommands",
                                           "this computer's number is now \"%1\"")
                   .arg(number)
            << "\n";
        return 0;
    }
    throw UsageError{QCoreApplication::translate(
        "MachineCommands", "machine takes show, set-unit N or set-computer-no TEXT")};
}

} // namespace

// Full access with creation allowed, so a missing key is made rather than refused.
std::unique_ptr<MachineSettings> openMachineKeyForWriting() {
    auto settings = createMachineSettings(SettingsAccess::Full);
    if (settings->OpenKey(kMachineKeyPath, true))
        return settings;
    // The system's own reason where the store gives one: a read-only file system or an
    // immutable file is not a question of rights.
    const QString reason = settings->refusalReason();
    throw Failure(
        reason.isEmpty()
            ? QCoreApplication::translate("MachineCommands",
                                          "cannot open the machine settings (%1) for "
                                          "writing; an administrator's rights are needed")
                  .arg(kMachineKeyPath)
            : QCoreApplication::translate("MachineCommands",
                                          "cannot open the machine settings (%1) for writing: %2")
                  .arg(kMachineKeyPath, reason));
}

// An absent key or value leaves id empty with no failure; only a Failure fills failure, and then
// id stays empty too.
StoredUnit readStoredUnit() {
    StoredUnit unit;
    try {
        auto store = createMachineSettings(SettingsAccess::Read);
        if (store->OpenKey(kMachineKeyPath, false) && store->ValueExists(kUnitIdValue))
            unit.id = store->ReadInteger(kUnitIdValue);
        store->CloseKey();
    } catch (const Failure& failure) {
        unit.failure = failure.message();
    }
    return unit;
}

const AdminCommand kMachineCommand = {
    "machine",
    QT_TRANSLATE_NOOP("AdminCommands", "  machine show | set-unit N | set-computer-no TEXT\n"),
    runMachine};
