#include "admin/QueueCommands.h"

#include "admin/CommandLine.h"
#include "admin/MachineCommands.h"
#include "services/Failure.h"
#include "services/StoredTime.h"
#include "services/database/RecordDatabase.h"
#include "services/offline/OfflineLayout.h"
#include "services/offline/OfflineStore.h"
#include "services/offline/OfflineSystemRound.h"
#include "services/settings/InstallationSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QtDebug>

namespace {

int show(OfflineStore& store, QTextStream& out) {
    const QList<QueuedRegistration> rows = store.all();
    out << "state\tid\ttime\tdwid\tjsjbh\tname\tclass\tattempts\treason\n";
    int refused = 0;
    for (const QueuedRegistration& row : rows) {
        refused += row.refused ? 1 : 0;
        out << (row.refused ? QCoreApplication::translate("QueueCommands", "refused")
                            : QCoreApplication::translate("QueueCommands", "waiting"))
            << '\t' << row.id << '\t' << row.clientTime.toString(kStoredTimeFormat) << '\t'
            << row.record.dwid << '\t' << listingField(row.record.jsjbh) << '\t'
            << listingField(row.record.name) << '\t' << listingField(row.record.class_) << '\t'
            << row.attempts << '\t' << listingField(row.lastReason) << '\n';
    }
    out << QCoreApplication::translate("QueueCommands", "%1 waiting, %2 refused (%3)")
               .arg(rows.size() - refused)
               .arg(refused)
               .arg(QDir::toNativeSeparators(store.filePath()))
        << '\n';
    return 0;
}

// The computer's unit, for the kept profile; a store that cannot be read keeps none.
std::optional<qint32> unitForTheProfile() {
    const StoredUnit unit = readStoredUnit();
    if (!unit.failure.isEmpty())
        qWarning().noquote() << "the unit profile is not kept:" << unit.failure;
    return unit.id;
}

// One round of the delivery part: what the system runs at start, on its timer and when a
// user's labcard asks. A server that is away is no failure of the round (the rows wait for the
// next); `strict` (the administrator's retry) makes anything undelivered exit status 1.
int deliver(const OfflineLayout& layout, OfflineStore& store, const QString& configPath,
            QTextStream& out, bool strict) {
    RecordDatabase database(InstallationSettings::load(configPath).connection);
    const SystemRound round = runSystemRound(layout, store, database, unitForTheProfile());
    out << QCoreApplication::translate("QueueCommands", "%1 picked up, %2 not registrations")
               .arg(round.pickup.pickedUp)
               .arg(round.pickup.malformed)
        << '\n';
    if (round.pickup.leftForShare > 0)
        out << QCoreApplication::translate("QueueCommands",
                                           "%1 left in the drop folder: their user's share of the "
                                           "queue is full")
                   .arg(round.pickup.leftForShare)
            << '\n';
    if (!round.serverReached)
        out << QCoreApplication::translate(
                   "QueueCommands",
                   "the database server cannot be reached; %n registration(s) wait", nullptr,
                   round.waiting)
            << '\n';
    else
        out << QCoreApplication::translate("QueueCommands",
                                           "%1 delivered, %2 refused, %3 still waiting")
                   .arg(round.delivery.delivered)
                   .arg(round.delivery.refused)
                   .arg(round.waiting)
            << '\n';
    const bool undelivered =
        !round.serverReached || round.delivery.stopped || round.delivery.refused > 0;
    return strict && undelivered ? 1 : 0;
}

// Whether the settings give the system's rounds work of their own: standalone mode, or an
// embedded database that users may reach only through the delivery part.
bool roundNeeded(const QString& configPath) {
    const InstallationSettings settings = InstallationSettings::load(configPath);
    return settings.offlineQueue || (settings.connection.kind == DatabaseKind::Sqlite &&
                                     QFileInfo::exists(settings.connection.sqlitePath));
}

// Where standalone mode is off, no embedded database takes registrations through the delivery
// part and nothing was ever queued, a round has nothing to do.
bool nothingToDeliver(const OfflineLayout& layout, const QString& configPath) {
    return !roundNeeded(configPath) && !QFileInfo::exists(layout.queueFile()) &&
           QDir(layout.dropFolder())
               .entryList({QStringLiteral("*.reg")}, QDir::Files | QDir::System)
               .isEmpty();
}

// Failures go to the dispatcher, which reports them with exit code 1.
int runQueue(const CommandArguments& args, QTextStream& out, QTextStream& err) {
    const QStringList& words = args.words;
    const QString command = words.value(0);
    const bool known = (command == QLatin1String("show") && words.size() == 1) ||
                       (command == QLatin1String("retry") && words.size() == 1) ||
                       (command == QLatin1String("deliver") && words.size() == 1) ||
                       (command == QLatin1String("drop") && words.size() == 2);
    if (!known)
        throw UsageError{QCoreApplication::translate(
            "QueueCommands", "queue takes show, deliver, retry or drop ID")};
    const OfflineLayout layout = OfflineLayout::standard();
    // Nothing was ever queued on this computer: an answer, not a failure.
    if (command == QLatin1String("show") && !QFileInfo::exists(layout.queueFile())) {
        out << QCoreApplication::translate("QueueCommands", "nothing queued (no queue file %1)")
                   .arg(QDir::toNativeSeparators(layout.queueFile()))
            << '\n';
        return 0;
    }
    // The system runs a round every few minutes on every computer with the package; with
    // nothing to do it asks the server nothing.
    if (command == QLatin1String("deliver") && nothingToDeliver(layout, args.configPath)) {
        out << QCoreApplication::translate("QueueCommands",
                                           "standalone mode is off and nothing waits")
            << '\n';
        return 0;
    }
    // Looking never creates the file.
    OfflineStore store(layout.queueFile(), command != QLatin1String("show"));
    if (command == QLatin1String("show"))
        return show(store, out);
    if (command == QLatin1String("deliver"))
        return deliver(layout, store, args.configPath, out, false);
    if (command == QLatin1String("retry")) {
        out << QCoreApplication::translate("QueueCommands", "%1 refused rows put back in line")
                   .arg(store.retryRefused())
            << '\n';
        return deliver(layout, store, args.configPath, out, true);
    }
    if (!store.drop(words.at(1))) {
        err << "labcard-admin: "
            << QCoreApplication::translate("QueueCommands",
                                           "no queued registration has the id \"%1\"")
                   .arg(words.at(1))
            << '\n';
        return 1;
    }
    writeWaitingCount(layout.waitingFile(), store.waitingCount());
    out << QCoreApplication::translate("QueueCommands", "dropped %1").arg(words.at(1)) << '\n';
    return 0;
}

} // namespace

const AdminCommand kQueueCommand = {
    "queue",
    QT_TRANSLATE_NOOP("AdminCommands",
                      "  queue show | deliver | retry | drop ID\n"
                      "                                   the registrations waiting for the "
                      "server (as root)\n"),
    runQueue};
