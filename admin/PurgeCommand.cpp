/*
 * Deletes the registrations made before a day, optionally of one unit, from the database named by
 * the installation settings. runRecordsPurge first asks recordSpan how many rows the filter
 * matches and over what span, stops with exit 0 when there are none or when --dry-run is given,
 * asks for confirmation on err unless --yes is given, and only then calls deleteRecords with the
 * same filter and reports the number it returns.
 */
#include "admin/PurgeCommand.h"

#include "admin/AdminDatabase.h"
#include "admin/CommandLine.h"
#include "admin/Confirmation.h"
#include "services/settings/InstallationSettings.h"

#include <QCoreApplication>

namespace {

int runRecordsPurge(const CommandArguments& args, QTextStream& out, QTextStream& err) {
    const QString dryRun = QStringLiteral("--dry-run");
    const QString yes = QStringLiteral("--yes");
    // --before and --unit take a value; --dry-run and --yes are flags that stand alone.
    const QHash<QString, QString> options = parseOptions(
        args.words, {QStringLiteral("--before"), QStringLiteral("--unit")}, {dryRun, yes});
    if (!options.contains(QStringLiteral("--before")))
        throw UsageError{
            QCoreApplication::translate("AdminCommands", "records purge needs --before DAY")};
    const QDate day =
        parseDay(QStringLiteral("--before"), options.value(QStringLiteral("--before")));
    RecordFilter filter;
    // The bound is midnight at the start of DAY, so registrations of DAY itself are not counted;
    // it is marked UTC so the stored wall-clock times are compared without a zone shift.
    filter.before = QDateTime(day, QTime(0, 0), Qt::UTC); // wall-clock, as stored
    if (options.contains(QStringLiteral("--unit")))
        filter.unit = parseUnitId(options.value(QStringLiteral("--unit")));

    AdminDatabase db(InstallationSettings::load(args.configPath).connection);
    const RecordSpan span = db.recordSpan(filter);
    // The trailing space lets the same messages read "made before" with no unit and "of unit 5
    // made before" with one.
    const QString which =
        filter.unit ? QCoreApplication::translate("AdminCommands", "of unit %1 ").arg(*filter.unit)
                    : QString();
    // With no matching rows there is no question and no delete, and the exit status is 0.
    if (span.count == 0) {
        out << QCoreApplication::translate("AdminCommands",
                                           "no registrations %1made before %2: nothing to delete")
                   .arg(which, day.toString(Qt::ISODate))
            << "\n";
        return 0;
    }
    // %n picks the plural form from span.count; the first and last times come from the same span.
    const QString found = QCoreApplication::translate(
                              "AdminCommands", "%n registration(s) %1made before %2, from %3 to %4",
                              nullptr, span.count)
                              .arg(which, day.toString(Qt::ISODate), span.first, span.last);
    // A dry run is checked before --yes, so the two together still delete nothing.
    if (options.contains(dryRun)) {
        out << found << "\n"
            << QCoreApplication::translate("AdminCommands", "a dry run: nothing was deleted")
            << "\n";
        return 0;
    }
    if (!options.contains(yes))
        askToGoOn(found + QCoreApplication::translate("AdminCommands", ": delete them?"), err);
    // The rows counted may have changed since (a computer's queue delivering late): the number
    // given is the one deleted.
    const int deleted = db.deleteRecords(filter);
    out << QCoreApplication::translate(
               "AdminCommands", "deleted %n registration(s) %1made before %2", nullptr, deleted)
               .arg(which, day.toString(Qt::ISODate))
        << "\n";
    return 0;
}

} // namespace

const AdminCommand kRecordsPurgeCommand = {
    "records purge",
    QT_TRANSLATE_NOOP("AdminCommands",
                      "  records purge --before DAY [--unit ID] [--dry-run] [--yes]\n"
                      "                                   delete the registrations made before "
                      "DAY\n"
                      "                                   (it shows how many and asks; --yes "
                      "does not ask)\n"),
    runRecordsPurge};
