/*
 * Implements labcard-admin check: it loads the installation settings and then tests, step by step,
 * whether a computer with them can register. When this user must register through the system's
 * delivery part, only the kept unit profile is checked; otherwise the computers' own connection is
 * opened and dw, jl's version, the trial inserts and the session end are tried in turn, then the
 * file rights on SQLite. Each check writes its lines to one Report, whose failure flag becomes the
 * exit status. ClientConnection runs every database question on a DatabaseThread within the
 * computers' time-outs. A ConnectionLost from any step passes through the checks' own handlers and
 * is caught once, which ends the remaining database checks.
 */
#include "admin/CheckCommand.h"

#include "admin/AdminDatabase.h"
#include "admin/MachineCommands.h"
#include "services/Failure.h"
#include "services/database/DatabaseThread.h"
#include "services/database/EmbeddedDatabase.h"
#include "services/database/RecordDatabase.h"
#include "services/machine/MachineSettings.h"
#include "services/offline/KeptProfile.h"
#include "services/offline/OfflineLayout.h"
#include "services/offline/OfflineStore.h"
#include "services/settings/InstallationSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace {

// The lines of the report: each begins with its verdict (ok, warn or FAIL, the same in every
// language, for scripts), and a problem's line is followed by what to do about it.
class Report {
public:
    // The stream is held by reference, so it must outlive the report.
    explicit Report(QTextStream& out) : m_out(out) {}

    // The verdict "ok" is padded to four characters so that the text lines up after warn and FAIL.
    void ok(const QString& text) { line("ok  ", text); }
    void warn(const QString& text, const QString& todo) {
        line("warn", text);
        hint(todo);
    }
    // Only a failure sets the flag; warnings never change the exit status.
    void fail(const QString& text, const QString& todo) {
        line("FAIL", text);
        hint(todo);
        m_failed = true;
    }
    bool failed() const { return m_failed; }

private:
    // A driver's text may run over several lines; the report keeps one line per check.
    void line(const char* verdict, const QString& text) {
        // simplified() turns newlines and runs of blanks into single spaces and trims the ends, so
        // a multi-line driver message stays on the verdict's line.
        m_out << verdict << ' ' << text.simplified() << '\n';
    }
    void hint(const QString& todo) {
        if (!todo.isEmpty())
            m_out << "     " << todo << '\n';
    }

    QTextStream& m_out;
    bool m_failed = false;
};

// A driver that keeps its own time-outs answers just after them, as in the computers' client.
constexpr std::chrono::milliseconds kDriverGrace{1000};

// The computers' connection: opened with their settings and used on a database thread, so each
// step ends within their time-outs however the server or the network behaves (a step that
// overruns raises ConnectionLost, and the connection is given up).
class ClientConnection {
public:
    // The database lives in a shared Held, so a lambda still running after a time-out keeps it
    // alive. The clean-up resets it on the thread, with the same limit as a command.
    explicit ClientConnection(ConnectionSettings settings)
        : m_settings(std::move(settings)), m_held(std::make_shared<Held>()) {
        m_thread.setCleanUp([held = m_held] { held->db.reset(); }, commandLimit());
    }

    // The limit is the connect time-out plus the grace: ConnectTimeout 5 gives 6000 ms. The
    // AdminDatabase is constructed inside the lambda, on the database thread, from a copy of the
    // settings.
    void open() {
        m_thread.run(
            [held = m_held, settings = m_settings] {
                held->db = std::make_unique<AdminDatabase>(settings);
            },
            std::chrono::seconds(m_settings.connectTimeoutSeconds) + kDriverGrace);
    }

    // Runs `question` on the connection's thread. It must hold nothing of the caller's by
    // reference: after a time-out it may still run when the caller has gone on.
    template <typename Answer> Answer ask(std::function<Answer(AdminDatabase&)> question) {
        // The answer sits in shared storage that the lambda holds too, so a question that finishes
        // after a time-out writes there and not into the caller's frame. The final dereference
        // relies on run having returned normally only once the question set the answer.
        auto answer = std::make_shared<std::optional<Answer>>();
        m_thread.run([held = m_held, question = std::move(question),
                      answer] { answer->emplace(question(*held->db)); },
                     commandLimit());
        return std::move(**answer);
    }

private:
    // This is shared by the connection and every queued lambda; db stays null until open has
    // succeeded.
    struct Held {
        std::unique_ptr<AdminDatabase> db;
    };
    // For example, CommandTimeout 30 gives 31000 ms, the limit for each question and for the
    // clean-up.
    std::chrono::milliseconds commandLimit() const {
        return std::chrono::seconds(m_settings.commandTimeoutSeconds) + kDriverGrace;
    }

    ConnectionSettings m_settings;
    std::shared_ptr<Held> m_held;
    DatabaseThread m_thread;
};

QString upgradeHint() {
    return QCoreApplication::translate("CheckCommand",
                                       "run labcard-admin upgrade as the database owner");
}

// dw readable, and this computer's unit in it.
void checkUnit(ClientConnection& db, const StoredUnit& unit, Report& report) {
    UnitLookup lookup;
    try {
        // With no stored unit, id 0 is looked up anyway, so the readability of dw is tested even
        // on a computer that has not been enrolled.
        lookup = db.ask<UnitLookup>(
            [id = unit.id.value_or(0)](AdminDatabase& d) { return d.findUnit(id); });
    } catch (const ConnectionLost&) {
        // A lost connection is rethrown before the Failure handler can report it as an unreadable
        // dw; checkDatabase reports it once and stops.
        throw;
    } catch (const Failure& failure) {
        report.fail(QCoreApplication::translate("CheckCommand", "table dw is not readable: %1")
                        .arg(failure.message()),
                    QCoreApplication::translate(
                        "CheckCommand",
                        "the server's reason is above: the computers' login needs the right to "
                        "read dw (the schema scripts give it to the role labcard_client), and a "
                        "new database needs labcard-admin init as its owner"));
        return;
    }
    report.ok(QCoreApplication::translate("CheckCommand", "table dw readable"));
    // The stored unit's own error is checked only after dw proved readable, so the report shows
    // both facts.
    if (!unit.failure.isEmpty()) {
        report.fail(
            QCoreApplication::translate("CheckCommand", "this computer's unit cannot be read: %1")
                .arg(unit.failure),
            QCoreApplication::translate("CheckCommand",
                                        "labcard stops with the same error on this computer; "
                                        "labcard-admin machine show shows the store"));
        return;
    }
    if (!unit.id) {
        report.warn(
            QCoreApplication::translate(
                "CheckCommand", "this computer has no unit (dwid) yet: labcard will show the "
                                "enrolment panel, where the unit's code is typed once"),
            QCoreApplication::translate(
                "CheckCommand",
                "or enrol it now, as an administrator: labcard-admin machine set-unit CODE"));
        return;
    }
    // A lookup with no rows, or with a count but no first row, counts as a missing unit.
    if (lookup.rowCount <= 0 || !lookup.firstRow) {
        report.fail(QCoreApplication::translate(
                        "CheckCommand", "unit %1 of this computer is not in table dw: labcard "
                                        "will show the enrolment panel instead of registering")
                        .arg(*unit.id),
                    QCoreApplication::translate(
                        "CheckCommand", "add the unit (labcard-admin unit add %1 --name NAME) or "
                                        "enrol this computer in a unit that exists "
                                        "(labcard-admin machine set-unit CODE)")
                        .arg(*unit.id));
        return;
    }
    // Duplicate rows give only a warning and return, so no ok line for the unit follows.
    if (lookup.rowCount > 1) {
        report.warn(QCoreApplication::translate(
                        "CheckCommand",
                        "unit %1 has %2 rows in table dw; labcard takes the first the server "
                        "returns")
                        .arg(*unit.id)
                        .arg(lookup.rowCount),
                    QCoreApplication::translate("CheckCommand", "keep one row per unit"));
        return;
    }
    report.ok(QCoreApplication::translate("CheckCommand", "unit %1 of this computer is in dw: %2")
                  .arg(*unit.id)
                  .arg(lookup.firstRow->name));
}

// The version of jl. Returns whether the computers write djid (true when it cannot be told:
// the current client's form).
bool checkSchema(ClientConnection& db, Report& report) {
    // The column defaults to true, so that a failed lookup still returns the current client's
    // form.
    bool column = true;
    std::optional<bool> uniqueIndex;
    try {
        column = db.ask<bool>([](AdminDatabase& d) { return d.hasRegistrationIdColumn(); });
        // The index is asked for only when the column exists. Without the column, uniqueIndex
        // stays empty, but the first branch below reports that case.
        if (column)
            uniqueIndex = db.ask<std::optional<bool>>(
                [](AdminDatabase& d) { return d.registrationIdIndexIsUnique(); });
    } catch (const ConnectionLost&) {
        throw;
    } catch (const Failure& failure) {
        report.warn(QCoreApplication::translate("CheckCommand",
                                                "the version of table jl cannot be told: %1")
                        .arg(failure.message()),
                    QString());
        return true;
    }
    if (!column)
        report.warn(QCoreApplication::translate(
                        "CheckCommand",
                        "table jl has no registration id column djid (the tables of an earlier "
                        "labcard): registrations still work, but a retry after a lost answer may "
                        "write a registration twice"),
                    upgradeHint());
    else if (!uniqueIndex)
        report.warn(QCoreApplication::translate(
                        "CheckCommand",
                        "table jl has the registration id djid but not its unique index jl_djid: "
                        "a retry after a lost answer may write a registration twice"),
                    upgradeHint());
    else if (!*uniqueIndex)
        report.warn(QCoreApplication::translate(
                        "CheckCommand", "the index jl_djid is not unique: a retry after a lost "
                                        "answer may write a registration twice"),
                    QCoreApplication::translate("CheckCommand",
                                                "as the database owner, drop the index jl_djid "
                                                "and run labcard-admin upgrade"));
    else
        report.ok(QCoreApplication::translate(
            "CheckCommand", "table jl has the registration id djid and its unique index jl_djid"));
    // The column alone decides whether the trial insert writes djid, whatever the state of the
    // index.
    return column;
}

// Tries the computers' insert in a transaction that is rolled back. Returns whether it went in.
bool checkInsert(ClientConnection& db, qint32 unitId, bool registrationId, bool clientTime,
                 bool sqlite, Report& report) {
    try {
        // The bool answer only fits ask's template; success means tryRegistration threw nothing.
        db.ask<bool>([unitId, registrationId, clientTime](AdminDatabase& d) {
            d.tryRegistration(unitId, registrationId, clientTime);
            return true;
        });
    } catch (const ConnectionLost&) {
        throw;
    } catch (const Failure& refused) {
        // These are the same columns the trial insert used, so any missing rights name exactly
        // what the computers write.
        const QStringList columns = registrationColumns(registrationId, clientTime);
        QStringList missing;
        QString reason = refused.message();
        try {
            // This second question explains the refusal. If it fails too, missing stays empty, and
            // the extended reason appears in the generic message below.
            missing = db.ask<QStringList>(
                [columns](AdminDatabase& d) { return d.columnsWithoutInsertRight(columns); });
        } catch (const ConnectionLost&) {
            throw;
        } catch (const Failure& unknown) {
            reason += QCoreApplication::translate(
                          "CheckCommand", " (the login's rights could not be read either: %1)")
                          .arg(unknown.message());
        }
        // Missing rights are listed with their table, for example "jl.djid, jl.sj".
        if (!missing.isEmpty()) {
            for (QString& column : missing)
                column.prepend(QStringLiteral("jl."));
            const QString what =
                clientTime
                    ? QCoreApplication::translate("CheckCommand",
                                                  "registrations from the offline queue cannot be "
                                                  "written: this login has no insert right on %1")
                    : QCoreApplication::translate(
                          "CheckCommand",
                          "a registration cannot be written: this login has no insert "
                          "right on %1");
            report.fail(what.arg(missing.join(QLatin1String(", "))),
                        QCoreApplication::translate(
                            "CheckCommand",
                            "as the database owner, grant the computers' login (or its role "
                            "labcard_client) insert on these columns of jl; labcard-admin upgrade "
                            "gives labcard_client djid and sj"));
        } else {
            const QString what =
                clientTime ? QCoreApplication::translate(
                                 "CheckCommand",
                                 "registrations from the offline queue cannot be written to jl: %1")
                           : QCoreApplication::translate(
                                 "CheckCommand", "a registration cannot be written to jl: %1");
            // On SQLite a refused row usually comes down to file access, because SQLite has no
            // rights to grant.
            report.fail(
                what.arg(reason),
                sqlite ? QCoreApplication::translate("CheckCommand",
                                                     "every user who registers needs write access "
                                                     "to the database file and its folder")
                       : QCoreApplication::translate(
                             "CheckCommand", "the server refuses the row the computers "
                                             "write, for the reason above; mend the table "
                                             "or the login's rights as the database owner"));
        }
        // Returning false lets checkDatabase skip the offline-queue insert, which would fail in
        // the same way.
        return false;
    }
    report.ok(clientTime
                  ? QCoreApplication::translate("CheckCommand",
                                                "registrations from the offline queue can be "
                                                "written to jl with their time sj (tried, then "
                                                "rolled back)")
                  : QCoreApplication::translate("CheckCommand",
                                                "a registration can be written to jl (tried in a "
                                                "transaction that was rolled back: no row stays)"));
    return true;
}

// SessionEnd=on: the end of a session, tried as the computers write it and rolled back.
void checkSessionEnd(ClientConnection& db, Report& report) {
    try {
        // The trial row is rolled back inside trySessionEnd, so a passing check leaves jlend
        // unchanged.
        db.ask<bool>([](AdminDatabase& d) {
            d.trySessionEnd();
            return true;
        });
    } catch (const ConnectionLost&) {
        throw;
    } catch (const Failure& refused) {
        report.fail(QCoreApplication::translate("CheckCommand",
                                                "SessionEnd=on, but the end of a session cannot be "
                                                "written to jlend: %1")
                        .arg(refused.message()),
                    QCoreApplication::translate(
                        "CheckCommand", "as the database owner, run labcard-admin upgrade, which "
                                        "adds jlend and gives labcard_client its right; or set "
                                        "SessionEnd=off"));
        return;
    }
    report.ok(QCoreApplication::translate("CheckCommand",
                                          "the end of a session can be written to jlend (tried, "
                                          "then rolled back)"));
}

// SQLite writes a journal beside the file, so the user needs the folder as well.
void checkFileRights(const QString& path, Report& report) {
    // absolutePath() names the folder that holds the file. isWritable() is also false for a file
    // that does not exist, which then reports a failure.
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    if (file.isWritable() && folder.isWritable())
        report.ok(QCoreApplication::translate(
            "CheckCommand", "the database file and its folder are writable for this user; every "
                            "user who registers needs that"));
    else
        report.fail(QCoreApplication::translate(
                        "CheckCommand",
                        "the database file %1 or its folder is not writable for this user, who "
                        "therefore cannot register")
                        .arg(QDir::toNativeSeparators(path)),
                    QCoreApplication::translate("CheckCommand",
                                                "every user who registers needs write access to "
                                                "the database file and its folder"));
}

void checkDatabase(const InstallationSettings& settings, const StoredUnit& unit, Report& report) {
    const bool sqlite = settings.connection.kind == DatabaseKind::Sqlite;
    // The connection uses the computers' settings and login, so every check sees what labcard sees
    // and not the administrator's rights.
    ClientConnection db(settings.connection);
    try {
        // When the open fails, every database check is skipped, the file-rights check among them.
        db.open();
    } catch (const Failure& failure) {
        report.fail(failure.message(),
                    sqlite ? QCoreApplication::translate(
                                 "CheckCommand", "check SqlitePath in the settings; labcard-admin "
                                                 "init makes the database file")
                           : QCoreApplication::translate(
                                 "CheckCommand",
                                 "the server was not reached or refused the login: check the "
                                 "server's address and port in the settings, that it runs and "
                                 "this computer may reach it, and the login's name and password"));
        return;
    }
    // On a server, one successful open proves both that the server was reached and that the login
    // was accepted.
    if (sqlite) {
        report.ok(QCoreApplication::translate("CheckCommand", "database file opened: %1")
                      .arg(QDir::toNativeSeparators(settings.connection.sqlitePath)));
    } else {
        report.ok(QCoreApplication::translate("CheckCommand", "server reached"));
        report.ok(QCoreApplication::translate("CheckCommand", "login accepted"));
    }
    try {
        checkUnit(db, unit, report);
        const bool registrationId = checkSchema(db, report);
        // Without a unit, the trial insert still runs with unit 0, so write rights are tested
        // before enrolment.
        const qint32 unitId = unit.id.value_or(0);
        // The offline-queue form, with the client time sj, is tried only after the plain insert
        // went in and only when the queue is on.
        if (checkInsert(db, unitId, registrationId, false, sqlite, report) && settings.offlineQueue)
            checkInsert(db, unitId, registrationId, true, sqlite, report);
        if (settings.sessionEnd)
            checkSessionEnd(db, report);
    } catch (const ConnectionLost& lost) {
        // This ends the checks that remained. The file-rights check below still runs, because it
        // needs no connection.
        report.fail(
            QCoreApplication::translate(
                "CheckCommand", "the server did not answer in time, or the link to it broke: %1")
                .arg(lost.message()),
            QCoreApplication::translate("CheckCommand",
                                        "labcard meets the same on this computer: look at the "
                                        "server's load and locks, the network, and the "
                                        "ConnectTimeout and CommandTimeout settings"));
    }
    if (sqlite)
        checkFileRights(settings.connection.sqlitePath, report);
}

// What labcard-admin queue show knows about this computer's queue, and whether users can hand
// registrations over to it.
void checkOfflineQueue(Report& report) {
    // The standard layout names the system's queue file and, on Unix, the drop helper.
    const OfflineLayout layout = OfflineLayout::standard();
    const QString path = layout.queueFile();
    const QString shown = QDir::toNativeSeparators(path);
#ifdef Q_OS_UNIX
    const QFileInfo helper(layout.dropHelper);
    // The helper must be a regular file that others may execute, because the users who register do
    // not own it.
    if (!helper.isFile() || !(helper.permissions() & QFileDevice::ExeOther))
        report.warn(QCoreApplication::translate("CheckCommand",
                                                "offline queue: the drop helper %1 is missing or "
                                                "not set up")
                        .arg(layout.dropHelper),
                    QCoreApplication::translate("CheckCommand",
                                                "labcard cannot keep a registration without it: "
                                                "reinstall the package (README, standalone mode)"));
#endif
    // A missing queue file is a normal state, so the store is not opened.
    if (!QFileInfo::exists(path)) {
        report.ok(
            QCoreApplication::translate("CheckCommand", "offline queue: nothing queued yet (%1)")
                .arg(shown));
        return;
    }
    try {
        OfflineStore store(path, false);
        const QList<QueuedRegistration> rows = store.all();
        // Waiting is the total minus the refused: 5 rows with 2 refused read "3 waiting, 2
        // refused".
        const auto refused = std::count_if(
            rows.begin(), rows.end(), [](const QueuedRegistration& row) { return row.refused; });
        const QString state = QCoreApplication::translate(
                                  "CheckCommand", "offline queue: %1 waiting, %2 refused (%3)")
                                  .arg(rows.size() - refused)
                                  .arg(refused)
                                  .arg(shown);
        if (refused > 0)
            report.warn(state, QCoreApplication::translate(
                                   "CheckCommand", "the server refused those rows: see them with "
                                                   "labcard-admin queue show, then queue retry "
                                                   "once the cause is mended, or queue drop ID"));
        else
            report.ok(state);
    } catch (const Failure& failure) {
        // An unreadable queue gives only a warning, since an ordinary user is not allowed to read
        // the system queue.
        report.warn(
            QCoreApplication::translate("CheckCommand", "offline queue: %1").arg(failure.message()),
            QCoreApplication::translate("CheckCommand",
                                        "the system queue can be read only as root (or as an "
                                        "administrator on Windows)"));
    }
}

// A user who may not write the embedded database registers through the system's delivery part:
// the start-up needs the unit's profile that part keeps.
void checkThroughSystemPart(const InstallationSettings& settings, const OfflineLayout& layout,
                            const StoredUnit& unit, Report& report) {
    // This route is a supported way to register, so it is reported as ok and not as a missing
    // right.
    report.ok(QCoreApplication::translate("CheckCommand",
                                          "this user may not write the database file %1: labcard "
                                          "hands the registrations to the system's delivery part")
                  .arg(QDir::toNativeSeparators(settings.connection.sqlitePath)));
    if (!unit.id) {
        // The stored unit's error is shown when there is one; otherwise the generic text about a
        // missing unit is used.
        report.fail(unit.failure.isEmpty()
                        ? QCoreApplication::translate("CheckCommand",
                                                      "this computer has no unit (dwid) yet")
                        : unit.failure,
                    QCoreApplication::translate("CheckCommand",
                                                "as root: labcard-admin machine set-unit UNIT-ID"));
        return;
    }
    std::optional<UnitRow> kept;
    QString reason;
    try {
        // A Failure while reading fills reason. A profile that is simply absent leaves both empty,
        // which selects the generic message below.
        kept = readKeptProfile(layout.profileFile(), *unit.id);
    } catch (const Failure& failure) {
        reason = failure.message();
    }
    if (kept)
        report.ok(QCoreApplication::translate("CheckCommand",
                                              "the delivery part keeps the profile of unit %1 (%2)")
                      .arg(*unit.id)
                      .arg(kept->name));
    else
        report.fail(reason.isEmpty()
                        ? QCoreApplication::translate(
                              "CheckCommand", "the delivery part keeps no profile of unit %1 yet")
                              .arg(*unit.id)
                        : reason,
                    QCoreApplication::translate(
                        "CheckCommand", "as root: labcard-admin queue deliver (the system runs it "
                                        "every few minutes and whenever a user asks)"));
}

int runCheck(const QString& configPath, QTextStream& out) {
    Report report(out);
    InstallationSettings settings;
    try {
        // Without settings nothing else can be checked, so this failure returns 1 at once.
        settings = InstallationSettings::load(configPath);
    } catch (const Failure& failure) {
        report.fail(failure.message(),
                    QCoreApplication::translate("CheckCommand",
                                                "mend the settings file: labcard stops with the "
                                                "same error on this computer"));
        return 1;
    }
    report.ok(QCoreApplication::translate("CheckCommand", "settings read: %1")
                  .arg(QDir::toNativeSeparators(configPath)));
    const OfflineLayout layout = OfflineLayout::standard();
    // Which route applies depends on the settings and the layout; the stored unit is read fresh
    // for either route.
    if (registersThroughSystemPart(settings.connection, layout))
        checkThroughSystemPart(settings, layout, readStoredUnit(), report);
    else
        checkDatabase(settings, readStoredUnit(), report);
    // The queue is checked after either route, whenever the settings turn the offline queue on.
    if (settings.offlineQueue)
        checkOfflineQueue(report);
    // The status is 1 if any check failed, even when every later check passed; warnings alone give
    // 0.
    return report.failed() ? 1 : 0;
}

int runCheckCommand(const CommandArguments& args, QTextStream& out, QTextStream& /*err*/) {
    // Any extra word is a usage error; the error stream is not used.
    if (!args.words.isEmpty())
        throw UsageError{QCoreApplication::translate("AdminCommands", "check takes no arguments")};
    return runCheck(args.configPath, out);
}

} // namespace

// The help text is only marked for translation here, and the command's table translates it in the
// AdminCommands context when the help is shown.
const AdminCommand kCheckCommand = {
    "check",
    QT_TRANSLATE_NOOP("AdminCommands", "  check                            whether a computer "
                                       "with these settings can register\n"),
    runCheckCommand};
