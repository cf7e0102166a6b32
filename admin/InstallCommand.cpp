#include "admin/InstallCommand.h"

#include "admin/CommandLine.h"
#include "admin/InstallWindowsSteps.h"
#include "services/Failure.h"
#include "services/machine/MachineSettings.h"
#include "services/settings/InstallationSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const char* const kUsage = QT_TRANSLATE_NOOP(
    "InstallCommand",
    "usage: labcard-admin install apply [--settings-file FILE] [--replace-settings 0|1]\n"
    "           [--unit N] [--key-group GROUP] [Key=Value ...]\n"
    "       labcard-admin install show\n"
    "       labcard-admin install remove\n");

// Each option comes from an installer property, which is empty when the administrator left it
// out: an empty value counts as not given.
struct ApplyRequest {
    QString settingsFile;
    bool replaceSettings = false;
    QString unit;
    QString keyGroup;
    QStringList settingsLines; // Key=Value, the empty ones left out
};

ApplyRequest parseApply(const QStringList& words) {
    static const QStringList options = {QStringLiteral("--settings-file"),
                                        QStringLiteral("--replace-settings"),
                                        QStringLiteral("--unit"), QStringLiteral("--key-group")};
    ApplyRequest request;
    QStringList optionWords;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (options.contains(words[i])) {
            optionWords << words[i] << words.value(i + 1);
            ++i;
            continue;
        }
        const QString& line = words[i];
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            throw UsageError{QCoreApplication::translate("InstallCommand",
                                                         "expected --option value or Key=Value, "
                                                         "not \"%1\"")
                                 .arg(line.left(40))};
        // A line break would smuggle a line of its own into the file. The value itself is
        // never quoted back: it may be a connection string with its password.
        if (line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r')))
            throw UsageError{
                QCoreApplication::translate("InstallCommand", "the value of %1 holds a line break")
                    .arg(line.left(equals))};
        if (equals + 1 < line.size())
            request.settingsLines << line;
    }
    const QHash<QString, QString> given = parseOptions(optionWords, options);
    request.settingsFile = given.value(QStringLiteral("--settings-file"));
    request.replaceSettings =
        given.value(QStringLiteral("--replace-settings")) == QLatin1String("1");
    request.unit = given.value(QStringLiteral("--unit"));
    request.keyGroup = given.value(QStringLiteral("--key-group"));
    if (!request.settingsFile.isEmpty() && !request.settingsLines.isEmpty())
        throw UsageError{QCoreApplication::translate(
            "InstallCommand", "give either a settings file or settings, not both")};
    if (!request.unit.isEmpty())
        parseUnitId(request.unit);
    return request;
}

// The new settings, written beside the old file and checked as labcard will read them before
// they take its place: a mistake fails the installation instead of every start of labcard.
void replaceSettingsFile(const QString& path, const QByteArray& text) {
    const QString trial = path + QStringLiteral(".new");
    {
        QFile file(trial);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(text) != text.size())
            throw Failure(QCoreApplication::translate("InstallCommand", "%1 cannot be written: %2")
                              .arg(trial, file.errorString()));
    }
    try {
        InstallationSettings::load(trial);
    } catch (const SettingsError&) {
        QFile::remove(trial);
        throw;
    }
    QFile::remove(path);
    if (!QFile::rename(trial, path))
        throw Failure(QCoreApplication::translate("InstallCommand", "%1 cannot be replaced")
                          .arg(QDir::toNativeSeparators(path)));
}

QByteArray settingsFileText(const QString& source) {
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QCoreApplication::translate("InstallCommand", "%1 cannot be read: %2")
                          .arg(source, file.errorString()));
    return file.readAll();
}

QByteArray settingsText(const QStringList& lines) {
    QString text = QStringLiteral(
        "# labcard installation settings, written at installation. Every key is described in\n"
        "# schema\\README.md; labcard.conf.sample shows them all.\n");
    for (const QString& line : lines)
        text += line + QLatin1Char('\n');
    return text.toUtf8();
}

// An edited labcard.conf outlives every upgrade: it is replaced only when asked to.
void writeSettings(const ApplyRequest& request, const QString& path, QTextStream& out) {
    const QString shown = QDir::toNativeSeparators(path);
    const bool given = !request.settingsFile.isEmpty() || !request.settingsLines.isEmpty();
    if (QFileInfo::exists(path) && !request.replaceSettings) {
        out << QCoreApplication::translate("InstallCommand", "kept %1").arg(shown) << '\n';
        return;
    }
    if (!given) {
        out << QCoreApplication::translate("InstallCommand",
                                           "no settings given: %1 not written (labcard.conf.sample "
                                           "shows what it holds)")
                   .arg(shown)
            << '\n';
        return;
    }
    replaceSettingsFile(path, request.settingsFile.isEmpty()
                                  ? settingsText(request.settingsLines)
                                  : settingsFileText(request.settingsFile));
    out << QCoreApplication::translate("InstallCommand", "wrote %1").arg(shown) << '\n';
}

void enrol(const QString& unitText, QTextStream& out) {
    const qint32 unit = parseUnitId(unitText);
    auto store = createMachineSettings(SettingsAccess::Full);
    if (!store->OpenKey(kMachineKeyPath, true))
        throw Failure(QCoreApplication::translate("InstallCommand",
                                                  "cannot open the machine settings (%1) for "
                                                  "writing: %2")
                          .arg(kMachineKeyPath, store->refusalReason()));
    store->WriteInteger(kUnitIdValue, unit);
    store->CloseKey();
    out << QCoreApplication::translate("InstallCommand", "unit %1 enrolled").arg(unit) << '\n';
}

// A kept labcard.conf that labcard cannot read does not stop an upgrade; it is named instead.
bool wantsOfflineQueue(const QString& settingsPath, QTextStream& out) {
    if (!QFileInfo::exists(settingsPath))
        return false;
    try {
        return InstallationSettings::load(settingsPath).offlineQueue;
    } catch (const SettingsError& error) {
        out << error.message() << '\n';
        return false;
    }
}

int apply(const CommandArguments& args, QTextStream& out) {
    const ApplyRequest request = parseApply(args.words.mid(1));
    writeSettings(request, args.configPath, out);
    if (!request.unit.isEmpty())
        enrol(request.unit, out);
    installsteps::prepareOfflineFolders(out);
    if (wantsOfflineQueue(args.configPath, out))
        installsteps::createDeliveryTasks(out);
    else
        out << QCoreApplication::translate("InstallCommand",
                                           "OfflineQueue is not on: no delivery tasks")
            << '\n';
    if (!request.keyGroup.isEmpty())
        installsteps::grantMachineKey(request.keyGroup, out);
    return 0;
}

int runInstall(const CommandArguments& args, QTextStream& out, QTextStream& err) {
    const QString command = args.words.value(0);
    if (command == QLatin1String("apply"))
        return apply(args, out);
    if (command == QLatin1String("show") && args.words.size() == 1) {
        installsteps::showRights(out);
        return 0;
    }
    if (command == QLatin1String("remove") && args.words.size() == 1) {
        installsteps::removeDeliveryTasks(out, err);
        return 0;
    }
    err << QCoreApplication::translate("InstallCommand", kUsage);
    return 2;
}

} // namespace

const AdminCommand kInstallCommand = {
    "install",
    QT_TRANSLATE_NOOP("AdminCommands",
                      "  install apply [OPTIONS] [Key=Value ...] | show | remove\n"),
    runInstall};
