/*
 * Carries out the Linux half of the drop box by running the drop helper once per step with the
 * command put, count or kick. runHelper starts it, writes the input to its standard input and
 * closes it, then waits in a local event loop until it ends or the deadline passes; a late helper
 * is killed, and an abnormal end or a non-zero exit becomes Failure, worded from the helper's
 * standard error when it wrote any.
 */
#include "services/offline/OfflineDropBox.h"

#include "services/Failure.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

namespace {

// exitCode is 0 in any answer returned, since other codes throw.
struct HelperAnswer {
    int exitCode = 0;
    QByteArray output;
};

[[noreturn]] void helperFailed(const QString& reason) {
    throw Failure(
        QCoreApplication::translate("OfflineDropBox", "the offline queue: %1").arg(reason));
}

// Runs the drop helper with `input` on its standard input, waiting at most `limitMs` with the
// events flowing (no user input: the lock screen stays as it is meanwhile).
HelperAnswer runHelper(const QString& helper, const QString& command, const QByteArray& input,
                       int limitMs) {
    QProcess process;
    process.setProgram(helper);
    process.setArguments({command});
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Started before the process so start-up counts against the same limit.
    deadline.start(limitMs);
    process.start();
    if (!process.waitForStarted(limitMs))
        helperFailed(QCoreApplication::translate("OfflineDropBox", "%1 cannot be started: %2")
                         .arg(helper, process.errorString()));
    process.write(input);
    // Closing the input gives the helper end of file; for count and kick it reads nothing.
    process.closeWriteChannel();
    // errorOccurred can end the loop while the helper still runs, so the wait resumes until it
    // stops or the deadline passes.
    while (process.state() != QProcess::NotRunning && deadline.isActive())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        // Up to one second to reap the killed process.
        process.waitForFinished(1000);
        helperFailed(
            QCoreApplication::translate("OfflineDropBox", "%1 did not finish within %2 seconds")
                .arg(helper)
                .arg(limitMs / 1000));
    }
    const QString complaint = QString::fromUtf8(process.readAllStandardError()).trimmed();
    if (process.exitStatus() != QProcess::NormalExit)
        helperFailed(
            QCoreApplication::translate("OfflineDropBox", "%1 ended abnormally").arg(helper));
    if (process.exitCode() != 0)
        helperFailed(complaint.isEmpty()
                         ? QCoreApplication::translate("OfflineDropBox", "%1 failed (exit %2)")
                               .arg(helper)
                               .arg(process.exitCode())
                         : complaint);
    return {process.exitCode(), process.readAllStandardOutput()};
}

} // namespace

void OfflineDropBox::handText(const QByteArray& text) {
    runHelper(m_layout.dropHelper, QStringLiteral("put"), text, kStepMilliseconds);
}

int OfflineDropBox::handedCount() {
    const HelperAnswer answer =
        runHelper(m_layout.dropHelper, QStringLiteral("count"), {}, kStepMilliseconds);
    bool ok = false;
    // Standard output such as " 3\n" gives 3.
    const int count = answer.output.trimmed().toInt(&ok);
    if (!ok)
        helperFailed(QCoreApplication::translate("OfflineDropBox", "%1 gave no count")
                         .arg(m_layout.dropHelper));
    return count;
}

void OfflineDropBox::kick() {
    runHelper(m_layout.dropHelper, QStringLiteral("kick"), {}, kStepMilliseconds);
}
