/*
 * Lists the sessions open at a moment, one tab-separated line each on standard output, with their
 * count on standard error. The moment is the database's now, or the start of --at's span when
 * given. Registrations are read from a day before the moment to one second after it and turned
 * into sessions by the same rules as the report, with the same --max-session cap.
 */
#include "admin/StatusCommand.h"

#include "admin/AdminDatabase.h"
#include "admin/CommandLine.h"
#include "admin/Sessions.h"
#include "services/StoredTime.h"
#include "services/settings/InstallationSettings.h"

#include <QCoreApplication>

namespace {

int runStatus(const CommandArguments& args, QTextStream& out, QTextStream& err) {
    const QHash<QString, QString> options =
        parseOptions(args.words, {QStringLiteral("--unit"), QStringLiteral("--at"),
                                  QStringLiteral("--max-session")});
    std::optional<qint32> unit;
    if (options.contains(QStringLiteral("--unit")))
        unit = parseUnitId(options.value(QStringLiteral("--unit")));
    std::optional<QDateTime> at;
    // Only the start of the span parsed from --at is used as the moment.
    if (options.contains(QStringLiteral("--at")))
        at = parseTimeSpan(QStringLiteral("--at"), options.value(QStringLiteral("--at"))).start;
    const int maxSessionHours =
        options.contains(QStringLiteral("--max-session"))
            ? parseHours(QStringLiteral("--max-session"),
                         options.value(QStringLiteral("--max-session")), kLongestMaxSessionHours)
            : kDefaultMaxSessionHours;

    AdminDatabase db(InstallationSettings::load(args.configPath).connection);
    const QDateTime moment = at ? *at : db.serverNow();
    // A session open at the moment began at most a day before it (the longest maximum); the
    // registrations after it cannot end a session before it.
    const Sessions sessions(db.readSessions(moment.addDays(-1), moment.addSecs(1), unit),
                            maxSessionHours);
    const QList<Session> open = sessions.openAt(moment);
    // The header line comes first, even when no session is open.
    out << "computer\tunit\tclass\tname\tsince\n";
    // The text fields pass through listingField, and the start is printed in the stored-time
    // format.
    for (const Session& session : open)
        out << listingField(session.computer) << '\t' << session.unit << '\t'
            << listingField(session.className) << '\t' << listingField(session.name) << '\t'
            << session.start.toString(kStoredTimeFormat) << '\n';
    const int inUse = static_cast<int>(open.size());
    // The count goes to standard error, so standard output holds only the table.
    err << QCoreApplication::translate("AdminCommands", "%n computer(s) in use at %1", nullptr,
                                       inUse)
               .arg(moment.toString(kStoredTimeFormat))
        << "\n";
    return 0;
}

} // namespace

// The status command's table entry: name, translated help text, handler.
const AdminCommand kStatusCommand = {
    "status",
    QT_TRANSLATE_NOOP("AdminCommands",
                      "  status [--unit ID] [--at DATE] [--max-session HOURS]\n"
                      "                                   the computers in use now (or at DATE):\n"
                      "                                   computer, unit, class, name and since "
                      "when,\n"
                      "                                   by the report's rules for sessions\n"),
    runStatus};
