/*
 * The unit subcommands of the admin tool. unit add and unit set share readUnitChange, which parses
 * the id and options, rewrites the class list through classListText, and checks both web addresses
 * and the custom fields, all before any database connection. changeUnit then opens AdminDatabase
 * with the connection from the installation settings and calls addUnit or setUnit. unit list
 * prints either the stored columns or one block per unit through writeUnit. unit remove looks the
 * unit up, counts its registrations and asks before removing; on success each run function returns
 * 0, and problems leave as a thrown UsageError or Failure.
 */
#include "admin/UnitCommands.h"

#include "admin/AdminDatabase.h"
#include "admin/CommandLine.h"
#include "admin/Confirmation.h"
#include "services/CustomFields.h"
#include "services/Failure.h"
#include "services/TextRules.h"
#include "services/browser/WebAddress.h"
#include "services/settings/InstallationSettings.h"

#include <QCoreApplication>

namespace {

// The options that take a value in unit add and unit set, handed to parseOptions as the accepted
// names.
const QStringList kUnitOptions = {QStringLiteral("--name"),         QStringLiteral("--classes"),
                                  QStringLiteral("--custom1"),      QStringLiteral("--custom2"),
                                  QStringLiteral("--link-caption"), QStringLiteral("--link-url"),
                                  QStringLiteral("--start-page")};

// The classes an administrator gives: separated by commas (a comma inside double quotes belongs
// to the class), each trimmed. Written so that the lock screen's picker shows exactly these
// classes: its list also splits at blanks, so a class with a blank is quoted.
QString classListText(const QString& given) {
    // Each pass of the outer loop reads one class: blanks are skipped, then an optional quoted
    // part, then plain text up to the next comma. Example: ` a, "b, c" ,d` gives "a", "b, c" and
    // "d".
    QStringList classes;
    const qsizetype n = given.size();
    qsizetype i = 0;
    while (true) {
        QString item;
        while (i < n && given.at(i).isSpace())
            ++i;
        if (i < n && given.at(i) == u'"') {
            // Quoted: to the next quote that is not doubled.
            for (++i; i < n; ++i) {
                // A doubled quote inside quotes stands for one quote character: `"x""y"` reads as
                // x"y, because the first quote of the pair is skipped and the second is kept.
                if (given.at(i) == u'"' && !(i + 1 < n && given.at(i + 1) == u'"'))
                    break;
                if (given.at(i) == u'"')
                    ++i;
                item += given.at(i);
            }
            // Steps past the closing quote; with no closing quote, i ends beyond n, and the loops
            // below add nothing more.
            ++i;
        }
        // Text after a closing quote, up to the comma, still belongs to the same class before
        // trimming.
        for (; i < n && given.at(i) != u','; ++i)
            item += given.at(i);
        classes << trimBlanks(item);
        // The last item has been read when the text ends without another comma, so a trailing
        // comma leaves one more empty item.
        if (i >= n)
            break;
        ++i; // the comma
    }
    // Empty or all-blank input yields exactly one empty item, which is read as "clear the classes"
    // and not as an error.
    if (classes == QStringList{QString()})
        return {}; // --classes "": no classes
    // Any other empty item, as in "a,,b" or "a,", is refused.
    if (classes.contains(QString()))
        throw UsageError{QCoreApplication::translate("AdminCommands",
                                                     "--classes: an empty class between commas")};
    // Round trip: joining the classes and splitting them again must give back the same list. Any
    // class that would come back changed is refused here, so it never reaches the lock screen.
    QString text = joinCommaText(classes);
    if (SplitCommaText(text) != classes)
        throw UsageError{QCoreApplication::translate(
            "AdminCommands", "--classes: a class holds a character the class list cannot keep")};
    return text;
}

// The unit id and options of unit add and unit set; `command` names the one for the messages.
UnitChange readUnitChange(const QString& command, const QStringList& words) {
    // The first word is the unit id; everything after it is options.
    if (words.isEmpty())
        throw UsageError{
            QCoreApplication::translate("AdminCommands", "unit %1 needs a unit id").arg(command)};
    UnitChange change;
    change.id = parseUnitId(words.first());
    const QHash<QString, QString> options = parseOptions(words.mid(1), kUnitOptions);
    // Only add requires a name; set leaves out whatever is not given.
    if (command == QLatin1String("add") && !options.contains(QStringLiteral("--name")))
        throw UsageError{QCoreApplication::translate("AdminCommands", "unit add needs --name")};
    // Each optionalValue stays empty when its option is absent, which for set means "keep the
    // stored value". A given but empty value is kept as an empty text.
    change.name = optionalValue(options, QStringLiteral("--name"));
    change.classes = optionalValue(options, QStringLiteral("--classes"));
    // Only a given class list is rewritten; an absent one stays absent.
    if (change.classes)
        change.classes = classListText(*change.classes);
    change.custom1 = optionalValue(options, QStringLiteral("--custom1"));
    change.custom2 = optionalValue(options, QStringLiteral("--custom2"));
    change.linkCaption = optionalValue(options, QStringLiteral("--link-caption"));
    // Without a caption of its own the bar's link label would read "Label5" on every computer;
    // the unit's name says where the link goes.
    if (command == QLatin1String("add") && !change.linkCaption)
        change.linkCaption = change.name;
    change.linkUrl = optionalValue(options, QStringLiteral("--link-url"));
    change.startPage = optionalValue(options, QStringLiteral("--start-page"));
    // The client opens only web pages (http, https): anything else would fail on every computer.
    for (const auto& [option, value] :
         {std::pair{QStringLiteral("--link-url"), change.linkUrl},
          std::pair{QStringLiteral("--start-page"), change.startPage}}) {
        // Absent or empty addresses are not checked, so an empty value can clear a link or a start
        // page.
        if (!value || value->isEmpty())
            continue;
        try {
            // Only whether the call throws matters; its result is not kept. The refusal comes back
            // as a usage error prefixed with the option, as "--link-url: …".
            webAddressForBrowser(*value);
        } catch (const Failure& refused) {
            throw UsageError{QStringLiteral("%1: %2").arg(option, refused.message())};
        }
    }
    // Checked before connecting, so a wrong value never half-changes a unit.
    formatCustomFields({change.custom1.value_or(QString()), change.custom2.value_or(QString()),
                        change.linkCaption.value_or(QString()), change.linkUrl.value_or(QString()),
                        change.startPage.value_or(QString())});
    return change;
}

// unit add or unit set, as `command` says.
int changeUnit(const QString& command, const CommandArguments& args, QTextStream& out) {
    // Parsing comes first, so a usage error is raised before the settings are loaded or a
    // connection is made.
    const UnitChange change = readUnitChange(command, args.words);
    // The connection settings come from the installation settings file at args.configPath.
    AdminDatabase db(InstallationSettings::load(args.configPath).connection);
    if (command == QLatin1String("add")) {
        db.addUnit(change);
        out << QCoreApplication::translate("AdminCommands", "added unit %1").arg(change.id) << "\n";
    } else {
        db.setUnit(change);
        out << QCoreApplication::translate("AdminCommands", "changed unit %1").arg(change.id)
            << "\n";
    }
    return 0;
}

// The error stream is not used; messages for failures travel in the thrown exceptions.
int runUnitAdd(const CommandArguments& args, QTextStream& out, QTextStream& /*err*/) {
    return changeUnit(QStringLiteral("add"), args, out);
}

int runUnitSet(const CommandArguments& args, QTextStream& out, QTextStream& /*err*/) {
    return changeUnit(QStringLiteral("set"), args, out);
}

// One unit as the lock screen and the bar show it: the classes one per picker entry.
void writeUnit(const UnitRow& unit, QTextStream& out) {
    // zdy holds the unit's custom fields and bjlist its class list; both are split the same way
    // the computers split them.
    const CustomFields fields = ParseCustomFields(unit.zdy);
    const QString none = QCoreApplication::translate("AdminCommands", "(none)");
    // Empty values read as the translated "(none)", and others pass through listingField.
    auto shown = [&](const QString& text) { return text.isEmpty() ? none : listingField(text); };
    QStringList classes = SplitCommaText(unit.bjlist);
    for (QString& item : classes)
        item = listingField(item);
    out << unit.bzid << "  " << shown(unit.name) << '\n';
    // The labels stay untranslated sources (QT_TRANSLATE_NOOP only marks them for lupdate), so
    // they are translated at both the width pass and the output pass.
    const QList<std::pair<const char*, QString>> lines = {
        {QT_TRANSLATE_NOOP("AdminCommands", "classes"),
         classes.isEmpty() ? none : classes.join(QStringLiteral(" | "))},
        {QT_TRANSLATE_NOOP("AdminCommands", "custom field 1"), shown(fields.Custom1Caption)},
        {QT_TRANSLATE_NOOP("AdminCommands", "custom field 2"), shown(fields.Custom2Caption)},
        {QT_TRANSLATE_NOOP("AdminCommands", "link caption"), shown(fields.LinkCaption)},
        {QT_TRANSLATE_NOOP("AdminCommands", "link"), shown(fields.LinkUrl)},
        {QT_TRANSLATE_NOOP("AdminCommands", "start page"), shown(fields.StartPageUrl)}};
    // Pads every label to the longest translated label plus two, for the colon and a blank.
    // Example with the English labels: "custom field 1" has 14 characters, so "classes:" is padded
    // to 16.
    qsizetype width = 0;
    for (const auto& [label, value] : lines)
        width = std::max(width, QCoreApplication::translate("AdminCommands", label).size());
    for (const auto& [label, value] : lines)
        out << "    "
            << (QCoreApplication::translate("AdminCommands", label) + QLatin1Char(':'))
                   .leftJustified(width + 2)
            << value << '\n';
}

int runUnitList(const CommandArguments& args, QTextStream& out, QTextStream& /*err*/) {
    // --raw is a flag without a value. parseOptions is called with it as the only allowed flag;
    // its result is not used, and the flag is looked up in args.words directly.
    const QString raw = QStringLiteral("--raw");
    parseOptions(args.words, {}, {raw});
    AdminDatabase db(InstallationSettings::load(args.configPath).connection);
    const QList<UnitRow> units = db.listUnits();
    if (args.words.contains(raw)) {
        // For scripts: dw's columns as stored.
        out << "bzid\tname\tbjlist\tzdy\n";
        for (const UnitRow& unit : units)
            out << unit.bzid << '\t' << listingField(unit.name) << '\t' << listingField(unit.bjlist)
                << '\t' << listingField(unit.zdy) << '\n';
        return 0;
    }
    // With no units only this hint is printed, and the loop below writes nothing.
    if (units.isEmpty())
        out << QCoreApplication::translate("AdminCommands", "no units; add one with unit add")
            << '\n';
    for (const UnitRow& unit : units)
        writeUnit(unit, out);
    return 0;
}

int runUnitRemove(const CommandArguments& args, QTextStream& out, QTextStream& err) {
    // The unit id must come first; the two flags may follow in any order.
    if (args.words.isEmpty())
        throw UsageError{
            QCoreApplication::translate("AdminCommands", "unit remove needs a unit id")};
    const qint32 id = parseUnitId(args.words.first());
    const QString keep = QStringLiteral("--keep-registrations");
    const QString yes = QStringLiteral("--yes");
    const QHash<QString, QString> options = parseOptions(args.words.mid(1), {}, {keep, yes});
    AdminDatabase db(InstallationSettings::load(args.configPath).connection);
    // rowCount of 0 means no such unit. Otherwise firstRow is present and its name is used in the
    // messages below.
    const UnitLookup unit = db.findUnit(id);
    if (unit.rowCount == 0)
        throw Failure(
            QCoreApplication::translate("AdminCommands", "unit %1 does not exist").arg(id));
    // A filter with only the unit set covers all of the unit's registrations. recordSpan gives
    // their count and the first and last of them for the message.
    RecordFilter ofUnit;
    ofUnit.unit = id;
    const RecordSpan registrations = db.recordSpan(ofUnit);
    // Registrations are what the unit is kept for: they go only by records purge, on purpose.
    if (registrations.count > 0 && !options.contains(keep))
        throw Failure(QCoreApplication::translate(
                          "AdminCommands",
                          "unit %1 has %n registration(s), from %2 to %3. Delete them first "
                          "(records purge --unit %1 --before DAY), or remove only the unit with "
                          "--keep-registrations",
                          nullptr, registrations.count)
                          .arg(QString::number(id), registrations.first, registrations.last));
    // The description reads like "unit 7 (name)", plus the note about kept registrations when
    // there are any. It is used for both the question and the final message.
    const QString what =
        QCoreApplication::translate("AdminCommands", "unit %1 (%2)")
            .arg(QString::number(id), listingField(unit.firstRow->name)) +
        (registrations.count > 0
             ? QCoreApplication::translate("AdminCommands", ", keeping its %n registration(s)",
                                           nullptr, registrations.count)
             : QString());
    // Without --yes the question goes to err, so out keeps only the result line.
    if (!options.contains(yes))
        askToGoOn(QCoreApplication::translate("AdminCommands",
                                              "remove %1? The computers enrolled in it show "
                                              "the enrolment panel from their next start.")
                      .arg(what),
                  err);
    // The removal runs only after the existence check, the registration check and the
    // confirmation.
    db.removeUnit(id);
    out << QCoreApplication::translate("AdminCommands", "removed %1").arg(what) << "\n";
    return 0;
}

} // namespace

// Each command value holds its name, its help text marked for translation and the function that
// runs it.
const AdminCommand kUnitAddCommand = {
    "unit add",
    QT_TRANSLATE_NOOP(
        "AdminCommands",
        "  unit add ID --name TEXT [--classes TEXT] [--custom1 TEXT] [--custom2 TEXT]\n"
        "           [--link-caption TEXT] [--link-url URL] [--start-page URL]\n"
        "           (the link caption on the bar is the name unless given)\n"),
    runUnitAdd};

const AdminCommand kUnitSetCommand = {
    "unit set",
    QT_TRANSLATE_NOOP("AdminCommands",
                      "  unit set ID [the options of unit add]   change only the values given\n"),
    runUnitSet};

const AdminCommand kUnitListCommand = {
    "unit list",
    QT_TRANSLATE_NOOP("AdminCommands",
                      "  unit list [--raw]                the units, their classes as the lock "
                      "screen\n"
                      "                                   lists them (--raw: as stored, "
                      "tab-separated)\n"),
    runUnitList};

const AdminCommand kUnitRemoveCommand = {
    "unit remove",
    QT_TRANSLATE_NOOP("AdminCommands",
                      "  unit remove ID [--keep-registrations] [--yes]\n"
                      "                                   refused while registrations name the "
                      "unit\n"),
    runUnitRemove};
