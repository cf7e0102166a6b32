/*
 * Runs the queue subcommands against the offline store of queued registrations, which is opened at
 * its default path. show prints one tab-separated row per registration and then a summary line.
 * retry asks the store to retry refused rows, connects to the database named in the installation
 * settings, delivers the queue and reports the round. drop removes one registration by its id. Bad
 * usage returns 2. Any Failure, a failed connection, a missing id or an incomplete delivery
 * returns 1. Otherwise the result is 0.
 */
#include "tools/QueueCommands.h"

#include "services/Failure.h"
#include "services/InstallationSettings.h"
#include "services/OfflineDelivery.h"
#include "services/OfflineStore.h"
#include "services/RecordDatabase.h"

#include <QCoreApplication>
#include <QDir>

namespace {

const char* const kUsage =
    QT_TRANSLATE_NOOP("QueueCommands", "usage: labcard-admin queue show\n"
                                       "       labcard-admin queue retry\n"
                                       "       labcard-admin queue drop ID\n");

// Control characters would break the columns.
QString field(QString text) {
    // Characters below 32, such as tab and newline, become spaces, so each registration stays on
    // one line with its columns in place; "Li\tMing" prints as "Li Ming".
    for (QChar& c : text) {
        if (c.unicode() < 32)
            c = QLatin1Char(' ');
    }
    return text;
}

int show(OfflineStore& store, QTextStream& out) {
    const QList<QueuedRegistration> rows = store.all();
    out << "state\tid\ttime\tdwid\tjsjbh\tname\tclass\tattempts\treason\n";
    int refused = 0;
    for (const QueuedRegistration& row : rows) {
        // Refused rows are counted so the summary can derive the waiting count as the total minus
        // the refused.
        refused += row.refused ? 1 : 0;
        out << (row.refused ? QCoreApplication::translate("QueueCommands", "refused")
                            : QCoreApplication::translate("QueueCommands", "waiting"))
            << '\t' << row.id << '\t'
            << row.clientTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << '\t'
            << row.record.dwid << '\t' << field(row.record.jsjbh) << '\t' << field(row.record.name)
            << '\t' << field(row.record.class_) << '\t' << row.attempts << '\t'
            << field(row.lastReason) << '\n';
    }
    // For example, 5 rows with 2 refused print "3 waiting, 2 refused".
    out << QCoreApplication::translate("QueueCommands", "%1 waiting, %2 refused (%3)")
               .arg(rows.size() - refused)
               .arg(refused)
               .arg(QDir::toNativeSeparators(store.filePath()))
        << '\n';
    return 0;
}

int retry(OfflineStore& store, const QString& configPath, QTextStream& out, QTextStream& err) {
    // The retry runs before the connection attempt, so it has been asked for even when the server
    // then cannot be reached.
    const int again = store.retryRefused();
    RecordDatabase database(InstallationSettings::load(configPath).connection);
    if (!database.connectQuietly()) {
        err << "labcard-admin: "
            << QCoreApplication::translate("QueueCommands",
                                           "the database server cannot be reached; %1 "
                                           "registrations still wait")
                   .arg(store.waitingCount())
            << '\n';
        return 1;
    }
    const DeliveryRound round = deliverQueuedRegistrations(database, store);
    // The connection closes before the report; waitingCount is read after the delivery round.
    database.CloseConnection();
    out << QCoreApplication::translate("QueueCommands",
                                       "%1 delivered, %2 refused, %3 still waiting "
                                       "(%4 refused before were tried again)")
               .arg(round.delivered)
               .arg(round.refused)
               .arg(store.waitingCount())
               .arg(again)
        << '\n';
    // Exit 1 when the round stopped early or refused any row, so a calling script can tell that
    // the queue was not fully delivered.
    return round.stopped || round.refused > 0 ? 1 : 0;
}

} // namespace

int runQueueCommand(const QStringList& args, const QString& configPath, QTextStream& out,
                    QTextStream& err) {
    const QString command = args.value(0);
    // show and retry take no argument, and drop takes exactly one id; anything else, including a
    // bare "drop", gets the usage text.
    const bool known = (command == QLatin1String("show") && args.size() == 1) ||
                       (command == QLatin1String("retry") && args.size() == 1) ||
                       (command == QLatin1String("drop") && args.size() == 2);
    if (!known) {
        // kUsage is only marked with QT_TRANSLATE_NOOP, so its translation happens here, when it
        // is printed.
        err << QCoreApplication::translate("QueueCommands", kUsage);
        return 2;
    }
    // A Failure raised while opening or using the store ends as exit code 1 with its message.
    try {
        // Looking never creates the file.
        OfflineStore store(OfflineStore::defaultPath(), command != QLatin1String("show"));
        if (command == QLatin1String("show"))
            return show(store, out);
        if (command == QLatin1String("retry"))
            return retry(store, configPath, out, err);
        // Only drop reaches this point, since the check above admits no other command.
        if (!store.drop(args.at(1))) {
            err << "labcard-admin: "
                << QCoreApplication::translate("QueueCommands",
                                               "no queued registration has the id \"%1\"")
                       .arg(args.at(1))
                << '\n';
            return 1;
        }
        out << QCoreApplication::translate("QueueCommands", "dropped %1").arg(args.at(1)) << '\n';
        return 0;
    } catch (const Failure& failure) {
        err << "labcard-admin: " << failure.message() << '\n';
        return 1;
    }
}
