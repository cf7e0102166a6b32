#include "admin/InstallCommand.h"

#include "admin/CommandLine.h"
#include "admin/InstallWindowsSteps.h"
#include "admin/MachineCommands.h"
#include "services/Failure.h"
#include "services/machine/MachineSettings.h"
#include "services/settings/InstallationSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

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
            // Not quoted back: a value cut in two on the command line leaves pieces of itself
            // (of a password, it may be) as words of their own.
            throw UsageError{QCoreApplication::translate("InstallCommand",
                                                         "word %1 is neither --option value nor "
                                                         "Key=Value")
                                 .arg(i + 1)};
        // A line break would smuggle a line of its own into the file.
        if (line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r')))
            throw UsageError{
                QCoreApplication::translate("InstallCommand", "word %1 holds a line break")
                    .arg(i + 1)};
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

// New settings, written beside labcard.conf and checked as labcard will read them: a mistake
// fails the installation instead of every start of labcard. They take the old file's place only
// once every other step has succeeded, so a failed installation leaves no labcard.conf of its
// own behind (which the next attempt would keep); until then they are removed on the way out.
class PendingSettings {
public:
    PendingSettings(const QString& path, const QByteArray& text)
        : m_path(path), m_trial(path + QStringLiteral(".new")) {
        QFile file(m_trial);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(text) != text.size())
            throw Failure(QCoreApplication::translate("InstallCommand", "%1 cannot be written: %2")
                              .arg(QDir::toNativeSeparators(m_trial), file.errorString()));
        file.close();
        try {
            m_settings = InstallationSettings::load(m_trial);
        } catch (const SettingsError&) {
            QFile::remove(m_trial);
            throw;
        }
    }
    ~PendingSettings() {
        if (!m_committed)
            QFile::remove(m_trial);
    }
    PendingSettings(const PendingSettings&) = delete;
    PendingSettings& operator=(const PendingSettings&) = delete;

    const InstallationSettings& settings() const { return m_settings; }

    void commit() {
        QFile::remove(m_path);
        if (!QFile::rename(m_trial, m_path))
            throw Failure(QCoreApplication::translate("InstallCommand", "%1 cannot be replaced")
                              .arg(QDir::toNativeSeparators(m_path)));
        m_committed = true;
    }

private:
    QString m_path;
    QString m_trial;
    InstallationSettings m_settings;
    bool m_committed = false;
};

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

// An edited labcard.conf outlives every upgrade: it is replaced only when asked to. Null when
// nothing is to be written.
std::unique_ptr<PendingSettings> newSettings(const ApplyRequest& request, const QString& path,
                                             QTextStream& out) {
    const QString shown = QDir::toNativeSeparators(path);
    const bool given = !request.settingsFile.isEmpty() || !request.settingsLines.isEmpty();
    if (QFileInfo::exists(path) && !request.replaceSettings) {
        out << QCoreApplication::translate("InstallCommand", "kept %1").arg(shown) << '\n';
        return nullptr;
    }
    if (!given) {
        out << QCoreApplication::translate("InstallCommand",
                                           "no settings given: %1 not written (labcard.conf.sample "
                                           "shows what it holds)")
                   .arg(shown)
            << '\n';
        return nullptr;
    }
    return std::make_unique<PendingSettings>(path, request.settingsFile.isEmpty()
                                                       ? settingsText(request.settingsLines)
                                                       : settingsFileText(request.settingsFile));
}

void enrol(const QString& unitText, QTextStream& out) {
    const qint32 unit = parseUnitId(unitText);
    const std::unique_ptr<MachineSettings> store = openMachineKeyForWriting();
    store->WriteInteger(kUnitIdValue, unit);
    store->CloseKey();
    out << QCoreApplication::translate("InstallCommand", "unit %1 enrolled").arg(unit) << '\n';
}

// The delivery tasks serve the offline queue, and the embedded database too: a user who may not
// write its file hands each registration over to them.
bool needsDeliveryTasks(const InstallationSettings& settings) {
    return settings.offlineQueue || settings.connection.kind == DatabaseKind::Sqlite;
}

// A kept labcard.conf that labcard cannot read does not stop an upgrade; it is named instead.
bool keptNeedsDeliveryTasks(const QString& settingsPath, QTextStream& out) {
    if (!QFileInfo::exists(settingsPath))
        return false;
    try {
        return needsDeliveryTasks(InstallationSettings::load(settingsPath));
    } catch (const SettingsError& error) {
        out << error.message() << '\n';
        return false;
    }
}

int apply(const CommandArguments& args, QTextStream& out) {
    const ApplyRequest request = parseApply(args.words.mid(1));
    const std::unique_ptr<PendingSettings> pending = newSettings(request, args.configPath, out);
    if (!request.unit.isEmpty())
        enrol(request.unit, out);
    installsteps::prepareOfflineFolders(out);
    const bool deliveryTasks = pending ? needsDeliveryTasks(pending->settings())
                                       : keptNeedsDeliveryTasks(args.configPath, out);
    if (deliveryTasks)
        installsteps::createDeliveryTasks(out);
    else
        out << QCoreApplication::translate(
                   "InstallCommand",
                   "OfflineQueue is not on and the database is a server: no delivery tasks")
            << '\n';
    if (!request.keyGroup.isEmpty())
        installsteps::grantMachineKey(request.keyGroup, out);
    if (pending) {
        pending->commit();
        out << QCoreApplication::translate("InstallCommand", "wrote %1")
                   .arg(QDir::toNativeSeparators(args.configPath))
            << '\n';
    }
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
