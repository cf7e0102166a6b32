/*
 * Parses and runs the database commands of labcard-admin. An optional leading --config FILE picks
 * the settings file, then run matches the first one or two words and hands the rest to
 * parseOptions and the value parsers. Bad arguments found by the parsers are thrown as this file's
 * own UsageError before any connection is opened. runDatabaseCommand turns a UsageError into its
 * text plus the translated usage and exit code 2, and a Failure into its message and exit code 1.
 * The init, upgrade, unit, records and report commands load InstallationSettings and open an
 * AdminDatabase only after their arguments pass, then write results to out and notes to err.
 */
#include "admin/AdminCommands.h"

#include "admin/AdminDatabase.h"
#include "admin/CheckCommand.h"
#include "admin/Csv.h"
#include "admin/UsageReport.h"
#include "services/ChineseCodePage.h"
#include "services/Failure.h"
#include "services/settings/InstallationSettings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <optional>

// QT_TRANSLATE_NOOP only marks the text for translation, so it is stored untranslated and
// translated in the context AdminCommands when runDatabaseCommand prints it. The options listed
// here have to follow the allowed keys that run and runReport pass to parseOptions.
const char* const kDatabaseUsage = QT_TRANSLATE_NOOP(
    "AdminCommands",
    "usage: labcard-admin [--config FILE] COMMAND\n"
    "  init [--replace]                 create the tables dw and jl (--replace drops them first)\n"
    "  upgrade                          bring tables of an earlier labcard up to date\n"
    "  check                            whether a computer with these settings can register\n"
    "  unit add ID --name TEXT [--classes TEXT] [--custom1 TEXT] [--custom2 TEXT]\n"
    "           [--link-caption TEXT] [--link-url URL] [--start-page URL]\n"
    "  unit set ID [the options of unit add]   change only the values given\n"
    "  unit list\n"
    "  records list [--since DATE] [--unit ID]\n"
    "  records export [--since DATE] [--unit ID] [--output FILE] [--encoding utf-8|gbk]\n"
    "  report --since DAY [--until DAY] [--unit ID] [--html FILE] [--csv FILE]\n"
    "                                   registrations per day, hour of the week, computer and\n"
    "                                   class, as an HTML page and/or CSV; --until's day counts\n"
    "                                   (without it, the report ends today)\n"
    "  machine show | set-unit N | set-computer-no TEXT\n"
    "  queue show | deliver | retry | drop ID\n"
    "                                   the registrations waiting for the server (as root)\n"
    "DATE is yyyy-MM-dd or yyyy-MM-ddTHH:mm[:ss], in the database server's local time;\n"
    "DAY is yyyy-MM-dd, the stored registration times' own days.\n");

namespace {

// Thrown only within this file and caught only by runDatabaseCommand, which prints text, then the
// usage, and returns 2.
struct UsageError {
    QString text;
};

// Options after the positional words: --key value pairs, each allowed key at most once.
QHash<QString, QString> parseOptions(const QStringList& args, const QStringList& allowed) {
    QHash<QString, QString> options;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& key = args[i];
        // The word at each even offset has to be a key, so a stray positional word after the fixed
        // ones is reported here as an unknown option.
        if (!allowed.contains(key))
            throw UsageError{
                QCoreApplication::translate("AdminCommands", "unknown option or argument \"%1\"")
                    .arg(key)};
        // A key as the last word has no value. For example, `--name` alone fails here instead of
        // reading past the list.
        if (i + 1 >= args.size())
            throw UsageError{
                QCoreApplication::translate("AdminCommands", "%1 needs a value").arg(key)};
        if (options.contains(key))
            throw UsageError{
                QCoreApplication::translate("AdminCommands", "%1 is given twice").arg(key)};
        // ++i steps over the value, so a value that looks like a key (`--name --classes`) is taken
        // as the name and is never checked as a key.
        options.insert(key, args[++i]);
    }
    return options;
}

// toInt fails on text with non-digits and on numbers beyond the int range. For example, "12a" or
// "3000000000" become a usage error rather than a truncated id.
qint32 parseId(const QString& text) {
    bool ok = false;
    const qint32 id = text.toInt(&ok);
    if (!ok)
        throw UsageError{
            QCoreApplication::translate("AdminCommands", "\"%1\" is not a unit id (a whole number)")
                .arg(text)};
    return id;
}

// A bare day is tried first and gives its midnight. Next comes a full ISO date-time, and last the
// same text with its space turned into T, so "yyyy-MM-dd HH:mm" typed with a space works too.
QDateTime parseSince(const QString& text) {
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (date.isValid())
        return QDateTime(date, QTime(0, 0));
    QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    if (!time.isValid())
        time = QDateTime::fromString(QString(text).replace(QLatin1Char(' '), QLatin1Char('T')),
                                     Qt::ISODate);
    if (!time.isValid())
        throw UsageError{
            QCoreApplication::translate(
                "AdminCommands", "--since \"%1\" is not a date (yyyy-MM-dd or yyyy-MM-ddTHH:mm)")
                .arg(text)};
    return time;
}

// Only an absent key gives nullopt. An option given with an empty value still counts as given, so
// `unit set` with `--classes ""` clears the classes.
std::optional<QString> option(const QHash<QString, QString>& options, const QString& key) {
    if (options.contains(key))
        return options.value(key);
    return std::nullopt;
}

// Control characters would break the columns of a listing; they show as blanks there (the
// export keeps every text as it is).
QString listingField(QString text) {
    // Tab and newline are below 32. Left in place, they would split one field into extra columns
    // or lines of the tab-separated listing.
    for (QChar& c : text) {
        if (c.unicode() < 32)
            c = QLatin1Char(' ');
    }
    return text;
}

// The keys that both unit add and unit set accept. unitChange reads each one into its UnitChange
// field.
const QStringList kUnitOptions = {QStringLiteral("--name"),         QStringLiteral("--classes"),
                                  QStringLiteral("--custom1"),      QStringLiteral("--custom2"),
                                  QStringLiteral("--link-caption"), QStringLiteral("--link-url"),
                                  QStringLiteral("--start-page")};

// A field stays nullopt when its option is absent. setUnit reads that as "keep the stored value",
// while addUnit and the zdy check in run read it as empty text.
UnitChange unitChange(qint32 id, const QHash<QString, QString>& options) {
    UnitChange change;
    change.id = id;
    change.name = option(options, QStringLiteral("--name"));
    change.classes = option(options, QStringLiteral("--classes"));
    change.custom1 = option(options, QStringLiteral("--custom1"));
    change.custom2 = option(options, QStringLiteral("--custom2"));
    change.linkCaption = option(options, QStringLiteral("--link-caption"));
    change.linkUrl = option(options, QStringLiteral("--link-url"));
    change.startPage = option(options, QStringLiteral("--start-page"));
    return change;
}

// The header of both the listing and the export. Its order has to match the fields that
// recordFields returns.
const QStringList kRecordColumns = {
    QStringLiteral("sj"),   QStringLiteral("dwid"),  QStringLiteral("ip"),
    QStringLiteral("mac"),  QStringLiteral("class"), QStringLiteral("jsjbh"),
    QStringLiteral("name"), QStringLiteral("zdy1"),  QStringLiteral("zdy2")};

QStringList recordFields(const RegistrationListing& row) {
    const RegistrationRecord& r = row.record;
    return {row.time, QString::number(r.dwid), r.ip, r.mac, r.class_, r.jsjbh, r.name, r.zdy1,
            r.zdy2};
}

// Unlike parseSince, this accepts only the exact yyyy-MM-dd form, so a time part is refused.
// option serves only to name the flag in the message.
QDate parseDay(const QString& option, const QString& text) {
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        throw UsageError{
            QCoreApplication::translate("AdminCommands", "%1 \"%2\" is not a day (yyyy-MM-dd)")
                .arg(option, text)};
    return day;
}

// An output file is opened before the database is asked, so a wrong path costs no query; it
// appears, whole, only when the report is done.
class ReportOutput {
public:
    // QSaveFile writes into a temporary file, so an existing file at path is left as it was until
    // commit succeeds.
    explicit ReportOutput(const QString& path) : m_file(path) {
        if (!m_file.open(QIODevice::WriteOnly))
            fail();
    }
    // Writes and commits in one step. After commit the save file is finished, so each ReportOutput
    // takes a single text.
    void write(const QString& text) {
        const QByteArray bytes = text.toUtf8();
        if (m_file.write(bytes) != bytes.size() || !m_file.commit())
            fail();
    }

private:
    // The message takes errorString from the file itself, so it carries the reason open, write or
    // commit gave.
    [[noreturn]] void fail() {
        throw Failure(QCoreApplication::translate("AdminCommands", "cannot write %1: %2")
                          .arg(m_file.fileName(), m_file.errorString()));
    }
    QSaveFile m_file;
};

// Checks every option first, then opens the output files, then queries, and writes the files only
// after the database object is gone. A usage error therefore never leaves a file behind.
int runReport(const QStringList& args, const QString& configPath, QTextStream& err) {
    const QHash<QString, QString> options = parseOptions(
        args, {QStringLiteral("--since"), QStringLiteral("--until"), QStringLiteral("--unit"),
               QStringLiteral("--html"), QStringLiteral("--csv")});
    if (!options.contains(QStringLiteral("--since")))
        throw UsageError{QCoreApplication::translate("AdminCommands", "report needs --since")};
    UsageReportFilter filter;
    filter.since = parseDay(QStringLiteral("--since"), options.value(QStringLiteral("--since")));
    if (options.contains(QStringLiteral("--until"))) {
        filter.until =
            parseDay(QStringLiteral("--until"), options.value(QStringLiteral("--until")));
        // Equal days are allowed: --since and --until on the same day give a one-day report, since
        // --until's day counts.
        if (*filter.until < filter.since)
            throw UsageError{
                QCoreApplication::translate("AdminCommands", "--until %1 is before --since %2")
                    .arg(filter.until->toString(Qt::ISODate), filter.since.toString(Qt::ISODate))};
    }
    if (options.contains(QStringLiteral("--unit")))
        filter.unit = parseId(options.value(QStringLiteral("--unit")));
    const QString htmlPath = options.value(QStringLiteral("--html"));
    const QString csvPath = options.value(QStringLiteral("--csv"));
    // QHash::value gives an empty string for a missing key, so an option given with an empty value
    // counts as not given here.
    if (htmlPath.isEmpty() && csvPath.isEmpty())
        throw UsageError{QCoreApplication::translate(
            "AdminCommands", "report needs --html FILE or --csv FILE (or both)")};
    // Compared as absolute paths, so two spellings of one file, such as "r.csv" and "./r.csv", are
    // caught too.
    if (!htmlPath.isEmpty() &&
        QFileInfo(htmlPath).absoluteFilePath() == QFileInfo(csvPath).absoluteFilePath())
        throw UsageError{QCoreApplication::translate("AdminCommands",
                                                     "--html and --csv must name different files")};

    // std::optional lets each file be constructed only when its option was given. emplace throws
    // Failure at once for a path that cannot be opened.
    std::optional<ReportOutput> html;
    std::optional<ReportOutput> csv;
    if (!htmlPath.isEmpty())
        html.emplace(htmlPath);
    if (!csvPath.isEmpty())
        csv.emplace(csvPath);
    UsageReport report;
    {
        // db lives only inside these braces, so it is destroyed before the report files are
        // written.
        AdminDatabase db(InstallationSettings::load(configPath).connection);
        // Up to today on the clock that stamps the rows: a row dated later (a computer's wrong
        // clock, or a forged time) must not stretch the report over the days up to it.
        if (!filter.until) {
            filter.until = db.serverToday();
            if (*filter.until < filter.since)
                throw UsageError{QCoreApplication::translate(
                                     "AdminCommands",
                                     "--since %1 is after the database's today, %2, where the "
                                     "report ends without --until")
                                     .arg(filter.since.toString(Qt::ISODate),
                                          filter.until->toString(Qt::ISODate))};
        }
        report.filter = filter;
        report.counts = db.countRegistrations(filter);
        // filter.unit is an optional, so it compares equal to a bzid only when --unit was given.
        // Without --unit, unitName stays empty.
        for (const UnitRow& unit : db.listUnits()) {
            if (filter.unit == unit.bzid)
                report.unitName = unit.name;
        }
    }
    // Taken from this computer's clock, while until, when not given, came from the database
    // server.
    report.generatedAt = QDateTime::currentDateTime();
    if (html)
        html->write(usageReportHtml(report));
    if (csv)
        csv->write(usageReportCsv(report));
    // The summary goes to err, like the note after a file export, so out carries only the results
    // of the other commands.
    err << QCoreApplication::translate("AdminCommands", "the report counts %1 registrations")
               .arg(report.counts.total())
        << "\n";
    return 0;
}

// --config is recognized only as the first two words. Placed after the command, it reaches
// parseOptions and is refused as an unknown option.
int run(const QStringList& args, QTextStream& out, QTextStream& err) {
    QStringList rest = args;
    QString configPath = InstallationSettings::defaultPath();
    if (rest.size() >= 2 && rest.first() == QLatin1String("--config")) {
        configPath = rest[1];
        rest = rest.mid(2);
    }
    if (rest.isEmpty())
        throw UsageError{QCoreApplication::translate("AdminCommands", "no command given")};
    const QString command = rest.first();
    // value(1) gives an empty string when there is no second word, so a bare "unit" or "records"
    // falls through to unknown command.
    const QString sub = rest.value(1);

    if (command == QLatin1String("init")) {
        const QStringList extra = rest.mid(1);
        // Only nothing or exactly --replace passes, so "--replace --replace" or any other word is
        // refused.
        if (!extra.isEmpty() && extra != QStringList{QStringLiteral("--replace")})
            throw UsageError{
                QCoreApplication::translate("AdminCommands", "init takes only --replace")};
        const InstallationSettings settings = InstallationSettings::load(configPath);
        // Only init passes CreateIfMissing. Every other command opens with AdminDatabase's default
        // mode.
        AdminDatabase db(settings.connection, SqliteFileMode::CreateIfMissing);
        // After the check above, a non-empty extra can only be --replace.
        db.initSchema(!extra.isEmpty());
        out << QCoreApplication::translate("AdminCommands", "created the tables dw and jl (%1)")
                   .arg(db.dialect())
            << "\n";
        return 0;
    }
    if (command == QLatin1String("upgrade")) {
        if (rest.size() > 1)
            throw UsageError{
                QCoreApplication::translate("AdminCommands", "upgrade takes no arguments")};
        AdminDatabase db(InstallationSettings::load(configPath).connection);
        const QStringList changes = db.upgradeSchema();
        for (const QString& change : changes)
            out << change << "\n";
        // upgradeSchema returns one line per change, so an empty list means every part was already
        // there.
        if (changes.isEmpty())
            out << QCoreApplication::translate("AdminCommands",
                                               "nothing to do: the tables are up to date")
                << "\n";
        return 0;
    }
    if (command == QLatin1String("check")) {
        if (rest.size() > 1)
            throw UsageError{
                QCoreApplication::translate("AdminCommands", "check takes no arguments")};
        return runCheck(configPath, out);
    }
    if (command == QLatin1String("unit") &&
        (sub == QLatin1String("add") || sub == QLatin1String("set"))) {
        // rest holds "unit", "add" or "set", then the id, so fewer than three words means the id
        // is missing.
        if (rest.size() < 3)
            throw UsageError{
                QCoreApplication::translate("AdminCommands", "unit %1 needs a unit id").arg(sub)};
        const qint32 id = parseId(rest[2]);
        const QHash<QString, QString> options = parseOptions(rest.mid(3), kUnitOptions);
        // unit set may be given no options at all. It then writes the unit's row back with the
        // values it already holds.
        if (sub == QLatin1String("add") && !options.contains(QStringLiteral("--name")))
            throw UsageError{QCoreApplication::translate("AdminCommands", "unit add needs --name")};
        const UnitChange change = unitChange(id, options);
        // Checked before connecting, so a wrong value never half-changes a unit.
        buildZdyText({change.custom1.value_or(QString()), change.custom2.value_or(QString()),
                      change.linkCaption.value_or(QString()), change.linkUrl.value_or(QString()),
                      change.startPage.value_or(QString())});
        AdminDatabase db(InstallationSettings::load(configPath).connection);
        if (sub == QLatin1String("add")) {
            db.addUnit(change);
            out << QCoreApplication::translate("AdminCommands", "added unit %1").arg(id) << "\n";
        } else {
            db.setUnit(change);
            out << QCoreApplication::translate("AdminCommands", "changed unit %1").arg(id) << "\n";
        }
        return 0;
    }
    // unit list runs only when the id-based unit commands above did not match.
    if (command == QLatin1String("unit") && sub == QLatin1String("list")) {
        if (rest.size() > 2)
            throw UsageError{
                QCoreApplication::translate("AdminCommands", "unit list takes no arguments")};
        AdminDatabase db(InstallationSettings::load(configPath).connection);
        out << "bzid\tname\tbjlist\tzdy\n";
        for (const UnitRow& unit : db.listUnits())
            out << unit.bzid << '\t' << listingField(unit.name) << '\t' << listingField(unit.bjlist)
                << '\t' << listingField(unit.zdy) << '\n';
        return 0;
    }
    if (command == QLatin1String("records") &&
        (sub == QLatin1String("list") || sub == QLatin1String("export"))) {
        // list takes --since and --unit only, so --output or --encoding with list is refused as
        // unknown.
        QStringList allowed = {QStringLiteral("--since"), QStringLiteral("--unit")};
        if (sub == QLatin1String("export"))
            allowed << QStringLiteral("--output") << QStringLiteral("--encoding");
        const QHash<QString, QString> options = parseOptions(rest.mid(2), allowed);
        std::optional<QDateTime> since;
        if (options.contains(QStringLiteral("--since")))
            since = parseSince(options.value(QStringLiteral("--since")));
        std::optional<qint32> unit;
        if (options.contains(QStringLiteral("--unit")))
            unit = parseId(options.value(QStringLiteral("--unit")));
        // Lowercased first, so UTF-8 or GBK are taken too. The value is checked for list as well,
        // where it can only be the default.
        const QString encoding =
            options.value(QStringLiteral("--encoding"), QStringLiteral("utf-8")).toLower();
        if (encoding != QLatin1String("utf-8") && encoding != QLatin1String("gbk"))
            throw UsageError{
                QCoreApplication::translate("AdminCommands", "--encoding must be utf-8 or gbk")};

        AdminDatabase db(InstallationSettings::load(configPath).connection);
        const QList<RegistrationListing> rows = db.listRecords(since, unit);
        if (sub == QLatin1String("list")) {
            out << kRecordColumns.join(QLatin1Char('\t')) << '\n';
            for (const RegistrationListing& row : rows) {
                // Only the listing cleans control characters. The export below writes every field
                // as stored.
                QStringList fields = recordFields(row);
                for (QString& field : fields)
                    field = listingField(field);
                out << fields.join(QLatin1Char('\t')) << '\n';
            }
            return 0;
        }
        // Each CSV line, including the header, ends in CRLF.
        QString csv = csvLine(kRecordColumns) + QStringLiteral("\r\n");
        for (const RegistrationListing& row : rows)
            csv += csvLine(recordFields(row)) + QStringLiteral("\r\n");
        QByteArray bytes;
        if (encoding == QLatin1String("gbk")) {
            // Written anyway, characters outside GBK would become question marks.
            const std::optional<QByteArray> gbk = encodeInCodePage(csv, ChineseCodePage::Gbk);
            if (!gbk)
                throw Failure(QCoreApplication::translate(
                    "AdminCommands", "the registrations hold characters that GBK cannot "
                                     "write; export them with --encoding utf-8"));
            bytes = *gbk;
        } else {
            bytes = csv.toUtf8();
        }
        const QString output = options.value(QStringLiteral("--output"));
        // No --output, or "-", sends the export to standard output.
        if (output.isEmpty() || output == QLatin1String("-")) {
            // Text still buffered in out is written first, so it cannot land after the raw bytes
            // if out also goes to standard output.
            out.flush();
            // A QFile opened on stdout writes the bytes exactly as encoded, past any encoding a
            // QTextStream would apply.
            QFile stdoutFile;
            if (!stdoutFile.open(stdout, QIODevice::WriteOnly) ||
                stdoutFile.write(bytes) != bytes.size())
                throw Failure(QCoreApplication::translate(
                    "AdminCommands", "cannot write the export to standard output"));
            stdoutFile.flush();
        } else {
            // QSaveFile replaces the target only when commit succeeds, so a failed export leaves
            // an existing file as it was.
            QSaveFile file(output);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
                !file.commit())
                throw Failure(QCoreApplication::translate("AdminCommands", "cannot write %1: %2")
                                  .arg(output, file.errorString()));
            // Only the file branch prints this note. On standard output, the note would be written
            // into the CSV itself.
            err << QCoreApplication::translate("AdminCommands", "exported %1 registrations to %2")
                       .arg(rows.size())
                       .arg(output)
                << "\n";
        }
        return 0;
    }
    // report gets every word after its name and checks them with its own parseOptions call.
    if (command == QLatin1String("report"))
        return runReport(rest.mid(1), configPath, err);
    // Cut to 60 characters, so a long command line does not flood the message.
    throw UsageError{QCoreApplication::translate("AdminCommands", "unknown command \"%1\"")
                         .arg(rest.join(QLatin1Char(' ')).left(60))};
}

} // namespace

// Catches only UsageError and Failure. Exceptions of other types go on to the caller.
int runDatabaseCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    try {
        return run(args, out, err);
    } catch (const UsageError& usage) {
        err << "labcard-admin: " << usage.text << "\n"
            << QCoreApplication::translate("AdminCommands", kDatabaseUsage);
        return 2;
    } catch (const Failure& failure) {
        err << "labcard-admin: " << failure.message() << "\n";
        return 1;
    }
}
