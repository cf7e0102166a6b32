/*
 * Builds and drives a Program for application tests. makeProgram fills the installation settings
 * with the connection, a fixed registration page and a browser command, then lets the caller
 * adjust them. Unless a start-up patience is given, makeProgram makes start-up give up at once.
 * ProgramHarness supplies a recording browser and a fixed host, keeps pointers to both, and counts
 * full machine-settings accesses in a counter it shares with the program. The free helpers reroute
 * a connection, activate windows, and fill and submit TForm1.
 */
#include "AppTestSupport.h"

#include "screens/FlatButton.h"
#include "screens/TForm1.h"
#include "services/Failure.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QWidget>
#include <QtTest>

std::unique_ptr<Program> makeProgram(const ConnectionSettings& connection, const QString& idFolder,
                                     ProgramParts parts, const QString& browserCommand,
                                     const std::function<void(InstallationSettings&)>& adjust) {
    InstallationSettings settings;
    settings.connection = connection;
    settings.registrationPageUrl = ProgramHarness::kRegistrationPage;
    settings.browserCommand = browserCommand;
    // The adjust callback runs last, so it can override the connection, registration page and
    // browser command.
    if (adjust)
        adjust(settings);
    parts.idFileFolder = idFolder;
    // Tests of other things want a start-up that gives up at the first failure, as labcard
    // without StartUpWait would; those of the waiting pass limits of their own.
    if (!parts.startUpPatience)
        parts.startUpPatience = noStartUpWait();
    return std::make_unique<Program>(settings, std::move(parts));
}

ConnectionSettings throughRelay(const ConnectionSettings& direct, quint16 port,
                                int timeoutSeconds) {
    ConnectionSettings settings = direct;
    // Every "Port=<digits>" is rewritten, e.g. "Port=5432" with port 6000 becomes "Port=6000"; a
    // string without "Port=" is left unchanged and stays direct.
    settings.odbcConnectionString.replace(QRegularExpression(QStringLiteral("Port=\\d+")),
                                          QStringLiteral("Port=%1").arg(port));
    settings.connectTimeoutSeconds = timeoutSeconds;
    settings.commandTimeoutSeconds = timeoutSeconds;
    return settings;
}

RetryBackoff::Limits noStartUpWait() {
    RetryBackoff::Limits limits;
    // The other limit fields keep their defaults.
    limits.bound = std::chrono::milliseconds(0);
    return limits;
}

ProgramHarness::ProgramHarness(const ConnectionSettings& connection, const QString& idFolder,
                               std::optional<RetryBackoff::Limits> startUpPatience,
                               const std::function<void(InstallationSettings&)>& adjust) {
    ProgramParts parts;
    parts.startUpPatience = startUpPatience;
    auto browser = std::make_unique<RecordingBrowser>();
    auto host = std::make_unique<FixedHost>();
    // The pointers are taken before the moves below, which leave browser and host empty.
    m_browser = browser.get();
    m_host = host.get();
    parts.browser = std::move(browser);
    parts.host = std::move(host);
    // The lambda captures its own copy of the pointer, so harness and program count into the same
    // integer.
    std::shared_ptr<int> writes = m_writeAccessors;
    parts.machineSettings = [writes](SettingsAccess access) {
        if (access == SettingsAccess::Full)
            ++*writes;
        return createMachineSettings(access);
    };
    // An empty browser command is passed.
    m_program = makeProgram(connection, idFolder, std::move(parts), {}, adjust);
}

ProgramHarness::~ProgramHarness() = default;

bool activate(QWidget& window) {
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

std::unique_ptr<ProgramHarness> startedProgram(const ConnectionSettings& connection,
                                               const QString& idFolder) {
    auto harness = std::make_unique<ProgramHarness>(connection, idFolder);
    // qFatal ends the whole test process rather than failing one test.
    if (!harness->start())
        qFatal("the program ended at start");
    return harness;
}

void type(TForm1& f1, const Typed& typed) {
    // Edit6, not Edit3, receives the class field.
    f1.Edit1->setText(typed.computerNo);
    f1.Edit2->setText(typed.name);
    f1.Edit6->setText(typed.klass);
    f1.Edit4->setText(typed.custom1);
    f1.Edit5->setText(typed.custom2);
}

void submit(TForm1& f1) {
    QTest::mouseClick(f1.SpeedButton2, Qt::LeftButton);
}
