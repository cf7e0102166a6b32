#include "admin/SetupCommands.h"

#include "admin/AdminDatabase.h"
#include "services/settings/InstallationSettings.h"

#include <QCoreApplication>

namespace {

int runInit(const CommandArguments& args, QTextStream& out, QTextStream& /*err*/) {
    if (!args.words.isEmpty() && args.words != QStringList{QStringLiteral("--replace")})
        throw UsageError{QCoreApplication::translate("AdminCommands", "init takes only --replace")};
    const InstallationSettings settings = InstallationSettings::load(args.configPath);
    AdminDatabase db(settings.connection, SqliteFileMode::CreateIfMissing);
    db.initSchema(!args.words.isEmpty());
    out << QCoreApplication::translate("AdminCommands", "created the tables dw and jl (%1)")
               .arg(db.dialect())
        << "\n";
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
    AdminDatabase db(InstallationSettings::load(args.configPath).connection);
    const QStringList changes = db.upgradeSchema();
    for (const QString& change : changes)
        out << change << "\n";
    if (changes.isEmpty())
        out << QCoreApplication::translate("AdminCommands",
                                           "nothing to do: the tables are up to date")
            << "\n";
    return 0;
}

} // namespace

const AdminCommand kInitCommand = {
    "init",
    QT_TRANSLATE_NOOP("AdminCommands", "  init [--replace]                 create the tables dw "
                                       "and jl (--replace drops them first)\n"),
    runInit};

const AdminCommand kUpgradeCommand = {
    "upgrade",
    QT_TRANSLATE_NOOP("AdminCommands", "  upgrade                          bring tables of an "
                                       "earlier labcard up to date\n"),
    runUpgrade};
