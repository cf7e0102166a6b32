/*
 * Runs the report command: it checks the options into a request, opens each output file, counts
 * registrations and session use from the database, and writes the report as HTML and/or CSV.
 * readReportRequest checks everything that needs no database. runReport then opens the
 * ReportOutput files before countRegistrations connects, so a bad path fails first.
 * countRegistrations sets the last day from the database's today when --until is missing, then
 * calls addSessionUse, which reads sessions around the period and builds the hours and the room
 * grid. Each output file appears only once its whole text is written and committed.
 */
#include "admin/ReportCommand.h"

#include "admin/AdminDatabase.h"
#include "admin/CommandLine.h"
#include "admin/UsageReport.h"
#include "services/Failure.h"
#include "services/settings/InstallationSettings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>

// A session that started the day before the first day counts its part on the first day; the
// registrations of the day after the last are read too, as they end the sessions before them.
// Counted up to the database's now, so never into the future.
void addSessionUse(AdminDatabase& db, UsageReport& report, int maxSessionHours) {
    const UsageReportFilter& filter = report.filter;
    // Midnight after the last day; with --until on day D this is day D+1 at 00:00, the end of
    // every count.
    const QDateTime afterLastDay(filter.until->addDays(1), QTime(0, 0), Qt::UTC);
    // When the last day is today, counting stops at the database's now, so an open session adds no
    // hours beyond it.
    const QDateTime countedUntil = std::min(afterLastDay, db.serverNow());
    // One day back matches kLongestMaxSessionHours: a session without a recorded end and started
    // earlier than this has been closed by the rule before the first day.
    const QDateTime readFrom(filter.since.addDays(-1), QTime(0, 0), Qt::UTC);
    // No stored time is later than 9999-12-31, and QDateTime has no text for the year 10000.
    const QDateTime readBefore = filter.until->year() < 9999
                                     ? afterLastDay.addDays(1)
                                     : QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC);
    // filter.unit may be empty, and then the sessions of every unit are read; the rule for ends is
    // applied here with the requested maximum.
    const Sessions sessions(db.readSessions(readFrom, readBefore, filter.unit), maxSessionHours);
    report.maxSessionHours = maxSessionHours;
    // Needs filter.until set, which countRegistrations does before calling here.
    report.hours = SessionHours(sessions, filter.since, *filter.until, countedUntil);
    // The grid is taken at countedUntil, the same moment the hours stop.
    report.room = RoomView::at(countedUntil, db.computersSeen(countedUntil, filter.unit), sessions);
    // A unit with no row in dw gets an empty name, the default of QHash::value.
    for (Room& room : report.room.rooms)
        room.name = report.unitNames.value(room.unit);
}

namespace {

// An output file is opened before the database is asked, so a wrong path costs no query; it
// appears, whole, only when the report is done.
class ReportOutput final {
public:
    // QSaveFile writes to a temporary file and replaces the target only on commit. A failed open
    // throws here, before any query.
    explicit ReportOutput(const QString& path) : m_file(path) {
        if (!m_file.open(QIODevice::WriteOnly))
            fail();
    }
    // Held in std::optional and built in place with emplace, so neither copy nor move is needed.
    Q_DISABLE_COPY_MOVE(ReportOutput)
    ~ReportOutput() = default;

    // write also commits, so each output takes exactly one write. A short write or a failed commit
    // throws and leaves the target as it was.
    void write(const QString& text) {
        const QByteArray bytes = text.toUtf8();
        if (m_file.write(bytes) != bytes.size() || !m_file.commit())
            fail();
    }

private:
    // The message names the file and gives QSaveFile's own error text.
    [[noreturn]] void fail() {
        throw Failure(QCoreApplication::translate("AdminCommands", "cannot write %1: %2")
                          .arg(m_file.fileName(), m_file.errorString()));
    }
    QSaveFile m_file;
};

// An empty path means that output is not written; maxSessionHours stays 4 unless --max-session is
// given.
struct ReportRequest {
    UsageReportFilter filter;
    int maxSessionHours = kDefaultMaxSessionHours;
    QString htmlPath;
    QString csvPath;
};

// Does all checking that needs no database: --since is required, --until may equal but not precede
// it, --max-session is capped at kLongestMaxSessionHours, and at least one output must be named.
ReportRequest readReportRequest(const QStringList& words) {
    const QHash<QString, QString> options =
        parseOptions(words, {QStringLiteral("--since"), QStringLiteral("--until"),
                             QStringLiteral("--unit"), QStringLiteral("--html"),
                             QStringLiteral("--csv"), QStringLiteral("--max-session")});
    if (!options.contains(QStringLiteral("--since")))
        throw UsageError{QCoreApplication::translate("AdminCommands", "report needs --since")};
    ReportRequest request;
    UsageReportFilter& filter = request.filter;
    filter.since = parseDay(QStringLiteral("--since"), options.value(QStringLiteral("--since")));
    if (options.contains(QStringLiteral("--until"))) {
        filter.until =
            parseDay(QStringLiteral("--until"), options.value(QStringLiteral("--until")));
        if (*filter.until < filter.since)
            throw UsageError{
                QCoreApplication::translate("AdminCommands", "--until %1 is before --since %2")
                    .arg(filter.until->toString(Qt::ISODate), filter.since.toString(Qt::ISODate))};
    }
    if (options.contains(QStringLiteral("--unit")))
        filter.unit = parseUnitId(options.value(QStringLiteral("--unit")));
    if (options.contains(QStringLiteral("--max-session")))
        request.maxSessionHours =
            parseHours(QStringLiteral("--max-session"),
                       options.value(QStringLiteral("--max-session")), kLongestMaxSessionHours);
    request.htmlPath = options.value(QStringLiteral("--html"));
    request.csvPath = options.value(QStringLiteral("--csv"));
    if (request.htmlPath.isEmpty() && request.csvPath.isEmpty())
        throw UsageError{QCoreApplication::translate(
            "AdminCommands", "report needs --html FILE or --csv FILE (or both)")};
    // The paths are compared after making them absolute, so "r.html" and "./r.html" are caught as
    // the same file. The check runs only when --html is given.
    if (!request.htmlPath.isEmpty() && QFileInfo(request.htmlPath).absoluteFilePath() ==
                                           QFileInfo(request.csvPath).absoluteFilePath())
        throw UsageError{QCoreApplication::translate("AdminCommands",
                                                     "--html and --csv must name different files")};
    return request;
}

// The counts of the registrations `filter` picks, the sessions' use, and the names of the units.
UsageReport countRegistrations(const QString& configPath, UsageReportFilter filter,
                               int maxSessionHours) {
    // filter is a copy, so setting its last day here leaves the caller's request unchanged.
    AdminDatabase db(InstallationSettings::load(configPath).connection);
    // Up to today on the clock that stamps the rows: a row dated later (a computer's wrong
    // clock, or a forged time) must not stretch the report over the days up to it.
    if (!filter.until) {
        filter.until = db.serverToday();
        // A --since later than the database's today would give a period with no days, so it is
        // refused as a usage error.
        if (*filter.until < filter.since)
            throw UsageError{
                QCoreApplication::translate("AdminCommands",
                                            "--since %1 is after the database's today, %2, where "
                                            "the report ends without --until")
                    .arg(filter.since.toString(Qt::ISODate), filter.until->toString(Qt::ISODate))};
    }
    UsageReport report;
    report.filter = filter;
    report.counts = db.countRegistrations(filter);
    // Every unit's name is kept for the room grid; unitName is set only for the unit the filter
    // names, if any.
    for (const UnitRow& unit : db.listUnits()) {
        report.unitNames.insert(unit.bzid, unit.name);
        if (filter.unit == unit.bzid)
            report.unitName = unit.name;
    }
    // filter.until is always set by now, which addSessionUse requires.
    addSessionUse(db, report, maxSessionHours);
    return report;
}

// The order matters: outputs are opened before the database is asked, and HTML is committed before
// CSV is written. A failing CSV write therefore leaves a finished HTML file behind.
int runReport(const CommandArguments& args, QTextStream& /*out*/, QTextStream& err) {
    const ReportRequest request = readReportRequest(args.words);
    std::optional<ReportOutput> html;
    std::optional<ReportOutput> csv;
    if (!request.htmlPath.isEmpty())
        html.emplace(request.htmlPath);
    if (!request.csvPath.isEmpty())
        csv.emplace(request.csvPath);
    UsageReport report =
        countRegistrations(args.configPath, request.filter, request.maxSessionHours);
    // Stamped with this computer's local clock, unlike the database times inside the report.
    report.generatedAt = QDateTime::currentDateTime();
    if (html)
        html->write(usageReportHtml(report));
    if (csv)
        csv->write(usageReportCsv(report));
    // The count goes to standard error; standard output is not used.
    err << QCoreApplication::translate("AdminCommands", "the report counts %n registration(s)",
                                       nullptr, report.counts.total())
        << "\n";
    return 0;
}

} // namespace

// The command's name, its help text marked for translation, and its handler.
const AdminCommand kReportCommand = {
    "report",
    QT_TRANSLATE_NOOP(
        "AdminCommands",
        "  report --since DAY [--until DAY] [--unit ID] [--html FILE] [--csv FILE]\n"
        "         [--max-session HOURS]\n"
        "                                   registrations and hours of use per day, hour of the\n"
        "                                   week, computer and class, and the room's computers in\n"
        "                                   use, as an HTML page and/or CSV; --until's day counts\n"
        "                                   (without it, the report ends today); a session\n"
        "                                   without a recorded end lasts until the next\n"
        "                                   registration there, at most HOURS (4)\n"),
    runReport};
