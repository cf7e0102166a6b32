/*
 * Lists, exports and looks up the registrations stored in the database named by the installation
 * settings. readRecordQuery turns the shared filter options into a RecordFilter plus a name
 * fragment, and listRecords fetches rows with that filter and then drops those whose name lacks
 * the fragment. records list prints the rows tab-separated; records export builds CSV with either
 * the table's column names or the units' own captions, encodes it as UTF-8 (with a byte order mark
 * for people) or GBK, and writes it to standard output or a file. records at prints, for each
 * unit, the last registration on a computer up to a moment and the first one after it.
 */
#include "admin/RecordCommands.h"

#include "admin/AdminDatabase.h"
#include "admin/CommandLine.h"
#include "admin/Csv.h"
#include "services/ChineseCodePage.h"
#include "services/CustomFields.h"
#include "services/Failure.h"
#include "services/TextRules.h"
#include "services/settings/InstallationSettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QSet>

namespace {

// The table's own column names: the headers for scripts, and those of the listing.
const QStringList kRecordColumns = {
    QStringLiteral("sj"),   QStringLiteral("dwid"),  QStringLiteral("ip"),
    QStringLiteral("mac"),  QStringLiteral("class"), QStringLiteral("jsjbh"),
    QStringLiteral("name"), QStringLiteral("zdy1"),  QStringLiteral("zdy2")};

// The nine fields follow the order of kRecordColumns; the listing, the raw export headers and
// readableHeaders all rely on that order.
QStringList recordFields(const RegistrationListing& row) {
    const RegistrationRecord& r = row.record;
    return {row.time, QString::number(r.dwid), r.ip, r.mac, r.class_, r.jsjbh, r.name, r.zdy1,
            r.zdy2};
}

// Takes the list by value so each field can be rewritten in place before the join.
QString listingLine(QStringList fields) {
    for (QString& field : fields)
        field = listingField(field);
    return fields.join(QLatin1Char('\t'));
}

// The options every records command takes with a value; each command adds its own through extra.
const QStringList kFilterOptions = {QStringLiteral("--since"), QStringLiteral("--until"),
                                    QStringLiteral("--unit"),  QStringLiteral("--computer"),
                                    QStringLiteral("--class"), QStringLiteral("--name")};

// The registrations the filter options pick; `extra` and `flags` are the command's own options.
struct RecordQuery {
    RecordFilter filter;
    // Kept out of the filter because the name is matched after the rows are fetched.
    QString name; // what the name holds; empty for any
    QHash<QString, QString> options;
};

// A --until that ends at or before --since is refused, since the span would be empty.
RecordQuery readRecordQuery(const QStringList& words, const QStringList& extra,
                            const QStringList& flags = {}) {
    RecordQuery query;
    query.options = parseOptions(words, kFilterOptions + extra, flags);
    const QHash<QString, QString>& options = query.options;
    RecordFilter& filter = query.filter;
    if (options.contains(QStringLiteral("--since")))
        filter.since = parseSince(options.value(QStringLiteral("--since")));
    // --until's day, minute or second counts.
    if (options.contains(QStringLiteral("--until")))
        filter.before =
            parseTimeSpan(QStringLiteral("--until"), options.value(QStringLiteral("--until"))).end;
    // Equal bounds are refused as well, so a --since and --until naming the same instant give a
    // usage error rather than an empty listing.
    if (filter.since && filter.before && *filter.before <= *filter.since)
        throw UsageError{
            QCoreApplication::translate("AdminCommands", "--until %1 is before --since %2")
                .arg(options.value(QStringLiteral("--until")),
                     options.value(QStringLiteral("--since")))};
    if (options.contains(QStringLiteral("--unit")))
        filter.unit = parseUnitId(options.value(QStringLiteral("--unit")));
    filter.computer = optionalValue(options, QStringLiteral("--computer"));
    filter.className = optionalValue(options, QStringLiteral("--class"));
    // Trimmed, so a --name of only blanks is empty and matches every row.
    query.name = trimBlanks(options.value(QStringLiteral("--name")));
    return query;
}

// The database filter is applied first; the name check then only narrows that result.
QList<RegistrationListing> listRecords(AdminDatabase& db, const RecordQuery& query) {
    QList<RegistrationListing> rows = db.listRecords(query.filter);
    // The name is matched here, the same on every server: a part of it, letters in any case.
    if (!query.name.isEmpty())
        rows.removeIf([&](const RegistrationListing& row) {
            // A case-insensitive substring test, so "ab" keeps a row named "xABc".
            return !row.record.name.contains(query.name, Qt::CaseInsensitive);
        });
    return rows;
}

// The header line is printed even when no row matches.
int runRecordsList(const CommandArguments& args, QTextStream& out, QTextStream& /*err*/) {
    const RecordQuery query = readRecordQuery(args.words, {});
    AdminDatabase db(InstallationSettings::load(args.configPath).connection);
    out << kRecordColumns.join(QLatin1Char('\t')) << '\n';
    for (const RegistrationListing& row : listRecords(db, query))
        out << listingLine(recordFields(row)) << '\n';
    return 0;
}

// The headers a person reads: the unit's own captions for the two fields it defines. Where the
// rows are of units with different captions, each caption once, joined by " / ".
QStringList readableHeaders(const QList<RegistrationListing>& rows, const QList<UnitRow>& units,
                            const std::optional<qint32>& unit) {
    // The filter's unit is added even when no row of it was found, so an empty export of one unit
    // still carries its captions.
    QSet<qint32> exported;
    for (const RegistrationListing& row : rows)
        exported.insert(row.record.dwid);
    if (unit)
        exported.insert(*unit);
    // Captions are collected in the order of the units list with duplicates dropped; units 1 and 2
    // captioned "Seat" and "Desk" give "Seat / Desk", both captioned "Seat" give "Seat".
    QStringList custom1;
    QStringList custom2;
    for (const UnitRow& row : units) {
        if (!exported.contains(row.bzid))
            continue;
        const CustomFields fields = ParseCustomFields(row.zdy);
        const QString first = trimBlanks(fields.Custom1Caption);
        const QString second = trimBlanks(fields.Custom2Caption);
        if (!first.isEmpty() && !custom1.contains(first))
            custom1 << first;
        if (!second.isEmpty() && !custom2.contains(second))
            custom2 << second;
    }
    const QString slash = QStringLiteral(" / ");
    // Nine headers in the order of recordFields; a custom field with no caption in any exported
    // unit keeps its generic name.
    return {QCoreApplication::translate("AdminCommands", "time", "export header"),
            QCoreApplication::translate("AdminCommands", "unit", "export header"),
            QStringLiteral("IP"),
            QStringLiteral("MAC"),
            QCoreApplication::translate("AdminCommands", "class", "export header"),
            QCoreApplication::translate("AdminCommands", "computer", "export header"),
            QCoreApplication::translate("AdminCommands", "name", "export header"),
            custom1.isEmpty()
                ? QCoreApplication::translate("AdminCommands", "custom field 1", "export header")
                : custom1.join(slash),
            custom2.isEmpty()
                ? QCoreApplication::translate("AdminCommands", "custom field 2", "export header")
                : custom2.join(slash)};
}

QByteArray exportBytes(const QStringList& headers, const QList<RegistrationListing>& rows,
                       const QString& encoding, bool byteOrderMark) {
    // Each line, the last included, ends with CR LF.
    QString csv = csvLine(headers) + QStringLiteral("\r\n");
    for (const RegistrationListing& row : rows)
        csv += csvLine(recordFields(row)) + QStringLiteral("\r\n");
    // Every encoding other than "gbk" is written as UTF-8, with EF BB BF in front when
    // byteOrderMark is set.
    if (encoding != QLatin1String("gbk"))
        return (byteOrderMark ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + csv.toUtf8();
    // Written anyway, characters outside GBK would become question marks.
    const std::optional<QByteArray> gbk = encodeInCodePage(csv, ChineseCodePage::Gbk);
    if (!gbk)
        throw Failure(QCoreApplication::translate(
            "AdminCommands", "the registrations hold characters that GBK cannot "
                             "write; export them with --encoding utf-8"));
    return *gbk;
}

// Byte for byte, past the text stream, which would encode them again.
void writeToStandardOutput(const QByteArray& bytes, QTextStream& out) {
    // Flushing first keeps any text already queued on the stream ahead of the raw bytes.
    out.flush();
    QFile stdoutFile;
    if (!stdoutFile.open(stdout, QIODevice::WriteOnly) || stdoutFile.write(bytes) != bytes.size())
        throw Failure(QCoreApplication::translate("AdminCommands",
                                                  "cannot write the export to standard output"));
    stdoutFile.flush();
}

void writeToFile(const QByteArray& bytes, const QString& path) {
    // QSaveFile writes aside and replaces the target only on commit, so a failed write leaves an
    // existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Failure(QCoreApplication::translate("AdminCommands", "cannot write %1: %2")
                          .arg(path, file.errorString()));
}

int runRecordsExport(const CommandArguments& args, QTextStream& out, QTextStream& err) {
    const QString rawHeaders = QStringLiteral("--raw-headers");
    const RecordQuery query = readRecordQuery(
        args.words, {QStringLiteral("--output"), QStringLiteral("--encoding")}, {rawHeaders});
    const QString encoding =
        query.options.value(QStringLiteral("--encoding"), QStringLiteral("utf-8")).toLower();
    if (encoding != QLatin1String("utf-8") && encoding != QLatin1String("gbk"))
        throw UsageError{
            QCoreApplication::translate("AdminCommands", "--encoding must be utf-8 or gbk")};

    AdminDatabase db(InstallationSettings::load(args.configPath).connection);
    const QList<RegistrationListing> rows = listRecords(db, query);
    // For scripts: the table's column names, and no byte order mark before them. For people: the
    // unit's captions, and the mark by which spreadsheet programs know the text is UTF-8.
    const bool forScripts = query.options.contains(rawHeaders);
    const QByteArray bytes = exportBytes(
        forScripts ? kRecordColumns : readableHeaders(rows, db.listUnits(), query.filter.unit),
        rows, encoding, !forScripts);
    const QString output = query.options.value(QStringLiteral("--output"));
    // No --output or "-" sends the bytes to standard output, and then no count is reported.
    if (output.isEmpty() || output == QLatin1String("-")) {
        writeToStandardOutput(bytes, out);
        return 0;
    }
    writeToFile(bytes, output);
    const int count = static_cast<int>(rows.size());
    // The count goes to err, away from the exported data.
    err << QCoreApplication::translate("AdminCommands", "exported %n registration(s) to %1",
                                       nullptr, count)
               .arg(output)
        << "\n";
    return 0;
}

// Who was at a computer at a moment: per unit with that computer number, its last registration
// up to the moment and the next one after it, which ends that one's time at the latest.
int runRecordsAt(const CommandArguments& args, QTextStream& out, QTextStream& err) {
    // The computer number and the time are the first two words; options follow after them.
    if (args.words.size() < 2)
        throw UsageError{QCoreApplication::translate(
            "AdminCommands", "records at needs a computer number and a time")};
    const QString computer = args.words.at(0);
    const TimeSpan moment = parseTimeSpan(QStringLiteral("records at"), args.words.at(1));
    // A bare day is refused, since a moment within it is needed to pick one registration.
    if (!moment.hasTime)
        throw UsageError{QCoreApplication::translate(
                             "AdminCommands", "records at needs a time of day: %1T10:00, say")
                             .arg(args.words.at(1))};
    const QHash<QString, QString> options =
        parseOptions(args.words.mid(2), {QStringLiteral("--unit")});
    AdminDatabase db(InstallationSettings::load(args.configPath).connection);
    // --unit narrows the lookup to one unit; otherwise every unit the database gives for this
    // computer number is checked.
    QList<qint32> units;
    if (options.contains(QStringLiteral("--unit")))
        units << parseUnitId(options.value(QStringLiteral("--unit")));
    else
        units = db.unitsWithComputer(computer);

    const QString shownMoment = args.words.at(1);
    // The extra first column marks each row as "before" or "after" the moment.
    out << QStringLiteral("at\t") << kRecordColumns.join(QLatin1Char('\t')) << '\n';
    // With no unit the loop below does nothing, so only this note and the header appear, and the
    // exit status is still 0.
    if (units.isEmpty())
        err << QCoreApplication::translate("AdminCommands", "no registration names computer %1")
                   .arg(computer)
            << "\n";
    for (const qint32 unit : units) {
        RecordFilter filter;
        filter.unit = unit;
        filter.computer = computer;
        // The first lookup is bounded above by the end of the named minute or second, the second
        // bounded below by it.
        filter.before = moment.end; // the minute or second named counts
        const std::optional<RegistrationListing> last = db.edgeRecord(filter, true);
        // Without clearing the upper bound, the second lookup would be limited to the single
        // instant moment.end.
        filter.before.reset();
        filter.since = moment.end;
        const std::optional<RegistrationListing> next = db.edgeRecord(filter, false);
        if (last)
            out << QStringLiteral("before\t") << listingLine(recordFields(*last)) << '\n';
        if (next)
            out << QStringLiteral("after\t") << listingLine(recordFields(*next)) << '\n';

        const QString where = QCoreApplication::translate("AdminCommands", "computer %1 of unit %2")
                                  .arg(computer)
                                  .arg(unit);
        // The rows go to out for scripts; this summary of each unit goes to err for the reader.
        if (!last)
            err << QCoreApplication::translate("AdminCommands", "%1: no registration up to %2")
                       .arg(where, shownMoment);
        else if (next)
            err << QCoreApplication::translate(
                       "AdminCommands",
                       "%1: registered to %2 (%3) at %4; the next registration was at %5")
                       .arg(where, listingField(last->record.name),
                            listingField(last->record.class_), last->time, next->time);
        else
            err << QCoreApplication::translate(
                       "AdminCommands", "%1: registered to %2 (%3) at %4; no registration since")
                       .arg(where, listingField(last->record.name),
                            listingField(last->record.class_), last->time);
        err << "\n";
    }
    return 0;
}

} // namespace

// Registers "records list" with its help text; the options shown are those of kFilterOptions.
const AdminCommand kRecordsListCommand = {
    "records list",
    QT_TRANSLATE_NOOP("AdminCommands",
                      "  records list [--since DATE] [--until DATE] [--unit ID] [--computer NO]\n"
                      "               [--class TEXT] [--name TEXT]\n"
                      "                                   the registrations, tab-separated; "
                      "--until's\n"
                      "                                   day or minute counts, --name matches a "
                      "part\n"),
    runRecordsList};

// Registers "records export"; it takes the list options plus --output, --encoding and
// --raw-headers.
const AdminCommand kRecordsExportCommand = {
    "records export",
    QT_TRANSLATE_NOOP("AdminCommands",
                      "  records export [the options of records list] [--output FILE]\n"
                      "                 [--encoding utf-8|gbk] [--raw-headers]\n"
                      "                                   as CSV with the units' captions (UTF-8 "
                      "with a\n"
                      "                                   byte order mark); --raw-headers for "
                      "scripts\n"),
    runRecordsExport};

// Registers "records at", whose only option is --unit after the two positional words.
const AdminCommand kRecordsAtCommand = {
    "records at",
    QT_TRANSLATE_NOOP("AdminCommands",
                      "  records at NO DATE [--unit ID]   who was at computer NO then: its last\n"
                      "                                   registration up to DATE and the next "
                      "one\n"),
    runRecordsAt};
