/*
 * Carries out the init and upgrade commands. init accepts only its two flags and opens the
 * database, creating an embedded file if needed. It refuses to touch existing tables unless both
 * --replace and --yes are given. With an embedded database it copies the file before initSchema
 * drops and recreates the tables, and it warns when the computers' role is missing. upgrade takes
 * no arguments and prints each change upgradeSchema reports, or that there was nothing to do.
 */
#include "admin/SetupCommands.h"

#include "admin/AdminDatabase.h"
#include "services/settings/InstallationSettings.h"

#include "services/Failure.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

namespace {

// A copy of an embedded database's file beside it, made before init --replace empties it.
QString keepCopy(const QString& file) {
    // The suffix is the local time to the second. QFile::copy does not overwrite, so a second copy
    // within the same second fails instead of replacing the first.
    QString copy = file + QStringLiteral(".before-replace-") +
                   QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (!QFile::copy(file, copy))
        throw Failure(QCoreApplication::translate("AdminCommands",
                                                  "%1 cannot be copied to %2 before it is emptied")
                          .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(copy)));
    return copy;
}

int runInit(const CommandArguments& args, QTextStream& out, QTextStream& /*err*/) {
    const QStringList allowed = {QStringLiteral("--replace"), QStringLiteral("--yes")};
    // Each word must be one of the two flags and appear only once, so "--replace --replace" is
    // refused.
    for (const QString& word : args.words) {
        if (!allowed.contains(word) || args.words.count(word) > 1)
            throw UsageError{
                QCoreApplication::translate("AdminCommands", "init takes only --replace [--yes]")};
    }
    const bool replace = args.words.contains(QStringLiteral("--replace"));
    const bool confirmed = args.words.contains(QStringLiteral("--yes"));
    const InstallationSettings settings = InstallationSettings::load(args.configPath);
    // CreateIfMissing lets init start from an embedded database file that does not exist yet.
    AdminDatabase db(settings.connection, SqliteFileMode::CreateIfMissing);
    // Tables already there are never dropped by a slip: init alone stops, --replace names what
    // it would drop and wants --yes.
    if (const auto existing = db.existingTables()) {
        // Two translations, each with its own %n, so both counts get correct plural forms.
        const QString what =
            QCoreApplication::translate("AdminCommands",
                                        "the tables dw and jl are there already, with %n "
                                        "registration(s)",
                                        nullptr, existing->registrations) +
            QCoreApplication::translate("AdminCommands", " and %n unit(s)", nullptr,
                                        existing->units);
        if (!replace)
            throw Failure(what + QCoreApplication::translate(
                                     "AdminCommands",
                                     ": init makes new tables only. labcard-admin upgrade brings "
                                     "tables of an earlier labcard up to date; init --replace "
                                     "drops these with every registration"));
        if (!confirmed)
            throw Failure(what + QCoreApplication::translate(
                                     "AdminCommands",
                                     ": init --replace --yes drops them (an embedded database's "
                                     "file is copied first; back a server's tables up yourself)"));
        // Only the embedded database is copied, and the copy is made before initSchema. A failed
        // copy throws, so nothing is dropped.
        if (settings.connection.kind == DatabaseKind::Sqlite)
            out << QCoreApplication::translate("AdminCommands",
                                               "kept a copy of the old tables in %1")
                       .arg(QDir::toNativeSeparators(keepCopy(settings.connection.sqlitePath)))
                << "\n";
    }
    db.initSchema(replace);
    out << QCoreApplication::translate("AdminCommands", "created the tables dw and jl (%1)")
               .arg(db.dialect())
        << "\n";
    // This is a warning only: the tables exist, and init still exits with 0.
    if (!db.clientRoleExists())
        out << QCoreApplication::translate(
                   "AdminCommands",
                   "the computers' role labcard_client is missing, and this login may not make "
                   "roles: the computers cannot register yet. A superuser (or a login with "
                   "CREATEROLE) runs once on this server:\n"
                   "    create role labcard_client nologin;\n"
                   "then run labcard-admin upgrade here, which gives the role its rights.")
            << "\n";
    return 0;
}

int runUpgrade(const CommandArguments& args, QTextStream& out, QTextStream& /*err*/) {
    if (!args.words.isEmpty())
        throw UsageError{
            QCoreApplication::translate("AdminCommands", "upgrade takes no arguments")};
    // Opened without CreateIfMissing, unlike init.
    AdminDatabase db(InstallationSettings::load(args.configPath).connection);
    const QStringList changes = db.upgradeSchema();
    for (const QString& change : changes)
        out << change << "\n";
    // An empty list from upgradeSchema is reported so the command never finishes silently.
    if (changes.isEmpty())
        out << QCoreApplication::translate("AdminCommands",
                                           "nothing to do: the tables are up to date")
            << "\n";
    return 0;
}

} // namespace

// Command table entries: name, help text marked for translation, handler.
const AdminCommand kInitCommand = {
    "init",
    QT_TRANSLATE_NOOP("AdminCommands", "  init [--replace --yes]           create the tables dw "
                                       "and jl (--replace --yes drops them first)\n"),
    runInit};

const AdminCommand kUpgradeCommand = {
    "upgrade",
    QT_TRANSLATE_NOOP("AdminCommands", "  upgrade                          bring tables of an "
                                       "earlier labcard up to date\n"),
    runUpgrade};
