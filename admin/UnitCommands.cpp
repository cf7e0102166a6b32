#include "admin/UnitCommands.h"

#include "admin/AdminDatabase.h"
#include "admin/CommandLine.h"
#include "services/CustomFields.h"
#include "services/Failure.h"
#include "services/TextRules.h"
#include "services/browser/WebAddress.h"
#include "services/settings/InstallationSettings.h"

#include <QCoreApplication>

namespace {

const QStringList kUnitOptions = {QStringLiteral("--name"),         QStringLiteral("--classes"),
                                  QStringLiteral("--custom1"),      QStringLiteral("--custom2"),
                                  QStringLiteral("--link-caption"), QStringLiteral("--link-url"),
                                  QStringLiteral("--start-page")};

// The classes an administrator gives: separated by commas (a comma inside double quotes belongs
// to the class), each trimmed. Written so that the lock screen's picker shows exactly these
// classes: its list also splits at blanks, so a class with a blank is quoted.
QString classListText(const QString& given) {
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
                if (given.at(i) == u'"' && !(i + 1 < n && given.at(i + 1) == u'"'))
                    break;
                if (given.at(i) == u'"')
                    ++i;
                item += given.at(i);
            }
            ++i;
        }
        for (; i < n && given.at(i) != u','; ++i)
            item += given.at(i);
        classes << trimBlanks(item);
        if (i >= n)
            break;
        ++i; // the comma
    }
    if (classes == QStringList{QString()})
        return {}; // --classes "": no classes
    if (classes.contains(QString()))
        throw UsageError{QCoreApplication::translate("AdminCommands",
                                                     "--classes: an empty class between commas")};
    QString text = joinCommaText(classes);
    if (SplitCommaText(text) != classes)
        throw UsageError{QCoreApplication::translate(
            "AdminCommands", "--classes: a class holds a character the class list cannot keep")};
    return text;
}

// The unit id and options of unit add and unit set; `command` names the one for the messages.
UnitChange readUnitChange(const QString& command, const QStringList& words) {
    if (words.isEmpty())
        throw UsageError{
            QCoreApplication::translate("AdminCommands", "unit %1 needs a unit id").arg(command)};
    UnitChange change;
    change.id = parseUnitId(words.first());
    const QHash<QString, QString> options = parseOptions(words.mid(1), kUnitOptions);
    if (command == QLatin1String("add") && !options.contains(QStringLiteral("--name")))
        throw UsageError{QCoreApplication::translate("AdminCommands", "unit add needs --name")};
    change.name = optionalValue(options, QStringLiteral("--name"));
    change.classes = optionalValue(options, QStringLiteral("--classes"));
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
        if (!value || value->isEmpty())
            continue;
        try {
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
    const UnitChange change = readUnitChange(command, args.words);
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

int runUnitAdd(const CommandArguments& args, QTextStream& out, QTextStream& /*err*/) {
    return changeUnit(QStringLiteral("add"), args, out);
}

int runUnitSet(const CommandArguments& args, QTextStream& out, QTextStream& /*err*/) {
    return changeUnit(QStringLiteral("set"), args, out);
}

int runUnitList(const CommandArguments& args, QTextStream& out, QTextStream& /*err*/) {
    if (!args.words.isEmpty())
        throw UsageError{
            QCoreApplication::translate("AdminCommands", "unit list takes no arguments")};
    AdminDatabase db(InstallationSettings::load(args.configPath).connection);
    out << "bzid\tname\tbjlist\tzdy\n";
    for (const UnitRow& unit : db.listUnits())
        out << unit.bzid << '\t' << listingField(unit.name) << '\t' << listingField(unit.bjlist)
            << '\t' << listingField(unit.zdy) << '\n';
    return 0;
}

} // namespace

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
    "unit list", QT_TRANSLATE_NOOP("AdminCommands", "  unit list\n"), runUnitList};
