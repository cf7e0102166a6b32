/*
 * Runs labcard-admin once as a child process and gathers what it left. The program comes from
 * LABCARD_ADMIN, and its environment is the system's with the caller's entries laid over it. The
 * input is written and then closed before the wait.
 */
#include "AdminTool.h"

#include <QProcess>
#include <QProcessEnvironment>

AdminRun runAdmin(const QStringList& args, const QHash<QString, QString>& environment,
                  const QByteArray& input) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An entry the caller gives replaces a system variable of the same name.
    for (auto it = environment.begin(); it != environment.end(); ++it)
        env.insert(it.key(), it.value());
    process.setProcessEnvironment(env);
    process.start(qEnvironmentVariable("LABCARD_ADMIN"), args);
    // A question the tool asks is answered by `input`, or by its end: never by a wait.
    if (process.waitForStarted()) {
        process.write(input);
        process.closeWriteChannel();
    }
    AdminRun run;
    // On timeout the tool is killed and then reaped, so it does not outlive the test. In that case
    // exitCode stays -1 and only err is set.
    if (!process.waitForFinished(120000)) {
        run.err = QStringLiteral("labcard-admin did not finish: ") + process.errorString();
        process.kill();
        process.waitForFinished();
        return run;
    }
    if (process.exitStatus() != QProcess::NormalExit) {
        run.err = QStringLiteral("labcard-admin crashed: ") + process.errorString();
        return run;
    }
    run.exitCode = process.exitCode();
    run.rawOut = process.readAllStandardOutput();
    run.out = QString::fromUtf8(run.rawOut);
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}
