#pragma once

#include "DialogLog.h"
#include "FakeParts.h"
#include "StandardUnit.h"
#include "TestDatabase.h"
#include "TestFiles.h"
#include "TestMachineStore.h"
#include "app/Program.h"
#include "services/browser/WebPageOpener.h"
#include "services/host/HostIdentity.h"
#include "services/machine/MachineSettings.h"
#include "services/settings/InstallationSettings.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

// `direct` pointed at the relay on `port` (the tests' LinkProxy), with both time-outs set to
// `timeoutSeconds`.
ConnectionSettings throughRelay(const ConnectionSettings& direct, quint16 port, int timeoutSeconds);

// A start-up that gives up at its first failure.
RetryBackoff::Limits noStartUpWait();

// One program with fakes at the browser and host seams and the machine store behind a recording
// factory (it counts accessors opened for writing).
class ProgramHarness {
public:
    // `adjust` changes the installation settings the program gets (e.g. SessionEnd=on).
    ProgramHarness(const ConnectionSettings& connection, const QString& idFolder,
                   std::optional<RetryBackoff::Limits> startUpPatience = std::nullopt,
                   const std::function<void(InstallationSettings&)>& adjust = {});
    ~ProgramHarness();
    Program& program() { return *m_program; }
    RecordingBrowser& browser() { return *m_browser; }
    FixedHost& host() { return *m_host; }
    int writeAccessors() const { return *m_writeAccessors; }
    bool start() { return m_program->start(); }

    static inline const QString kRegistrationPage =
        QStringLiteral("http://platform.example/reg?a=1&b=2");

private:
    RecordingBrowser* m_browser = nullptr;
    FixedHost* m_host = nullptr;
    std::shared_ptr<int> m_writeAccessors = std::make_shared<int>(0);
    std::unique_ptr<Program> m_program;
};

// A harnessed program whose start-up has run and left the lock screen up; a program that ended
// at start is a broken fixture, not a test result.
std::unique_ptr<ProgramHarness> startedProgram(const ConnectionSettings& connection,
                                               const QString& idFolder);

// Builds a program with the given parts left to the platform (a real browser or host identity).
std::unique_ptr<Program> makeProgram(const ConnectionSettings& connection, const QString& idFolder,
                                     ProgramParts parts, const QString& browserCommand = {},
                                     const std::function<void(InstallationSettings&)>& adjust = {});

// Waits until the window is active, so focus events arrive as they do for a user.
bool activate(QWidget& window);

// What a student types into the registration panel.
struct Typed {
    QString computerNo = QStringLiteral("A7");
    QString name = QStringLiteral("张三");
    QString klass = QStringLiteral("一班");
    QString custom1 = QStringLiteral("x1");
    QString custom2 = QStringLiteral("x2");
};

// Fills the lock screen's fields: computer number, name, class and the two custom fields.
void type(TForm1& f1, const Typed& typed = {});

// Clicks the registration button.
void submit(TForm1& f1);
