#include "app/EndSignals.h"
#include "app/Program.h"
#include "app/WaylandSession.h"
#include "screens/Dialogs.h"
#include "screens/DisplayServer.h"
#include "screens/TForm1.h"
#include "services/Failure.h"
#include "services/Language.h"
#include "services/SystemLog.h"
#include "services/database/DatabaseThread.h"
#include "services/settings/InstallationSettings.h"

#include <QApplication>
#include <QLocale>
#include <QSessionManager>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

int main(int argc, char* argv[]) {
    // Asked before the application object picks its platform: on a Wayland session Qt would take
    // its Wayland platform, or abort without a word where it has none.
    const SessionEnvironment session = SessionEnvironment::current();
    const bool waylandSession = isWaylandSession(session);
    if (waylandSession)
        qputenv("QT_QPA_PLATFORM", noticePlatforms(session));
    QApplication app(argc, argv);
    // The title is the caption of the program's own boxes. It is not made the display name: Qt
    // would append that to every window title, so a box's caption would no longer read as given.
    QApplication::setApplicationName(applicationTitle());
    // An X server a compositor runs is not one labcard can lock either, whatever the environment
    // says.
    const bool onWayland = waylandSession || runsOnXwayland();

    std::unique_ptr<Program> program;
    try {
        // The settings' language from the start, so that a fault anywhere in them is told in the
        // language they ask for. Where they cannot tell (no file, or a wrong Language line), the
        // one reading the fault is the administrator: the system's language, as labcard-admin.
        const QString path = InstallationSettings::defaultPath();
        applyLanguage(
            InstallationSettings::languageIn(path).value_or(languageForLocale(QLocale::system())));
        InstallationSettings settings = InstallationSettings::load(path);
        if (onWayland)
            return refuseWaylandSession();
        program = std::make_unique<Program>(std::move(settings));
    } catch (const std::exception& error) {
        // Told to the user, and kept where an administrator finds it.
        const QString reason = failureText(error);
        SystemLog::error(QCoreApplication::translate("main", "labcard ends: %1").arg(reason));
        // On a Wayland session, the session is what the administrator must change first.
        if (onWayland)
            return refuseWaylandSession();
        Dialogs::showError(reason);
        return 1;
    }

    // Closing the lock screen ends the program, once the handler that closed it has returned.
    QObject::connect(&program->form1(), &TForm1::closed, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // The session the status bar shows ends with the desktop session, or with labcard.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                     [&program](QSessionManager&) { program->endSession(SessionEndKind::LogOff); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app,
                     [&program] { program->endSession(SessionEndKind::Closed); });
    const EndSignals endSignals([&program](SessionEndKind kind) { program->endSession(kind); });
    const int code = program->start() ? app.exec() : 0;
    program.reset();
    // A database call that never came back is still inside its driver on a thread of its own.
    // The SQL library's clean-up at the end would pull that connection away from under it, and
    // nothing is left to save: the program ends here instead.
    if (DatabaseThread::stuckThreads() > 0) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
