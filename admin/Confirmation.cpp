/*
 * Prompts on the error stream and reads one line of standard input; it returns only on an accepted
 * yes and throws Failure otherwise.
 */
#include "admin/Confirmation.h"

#include "services/Failure.h"

#include <QCoreApplication>
#include <QFile>

void askToGoOn(const QString& question, QTextStream& err) {
    err << question << ' ' << QCoreApplication::translate("AdminCommands", "Type yes to go on:")
        << ' ';
    // Flushed before reading, so the prompt shows while the read waits.
    err.flush();
    QFile in;
    QString answer;
    // If standard input cannot be opened, the answer stays empty, which refuses.
    if (in.open(stdin, QIODevice::ReadOnly))
        answer = QString::fromLocal8Bit(in.readLine(256)).trimmed();
    const QString yes = QCoreApplication::translate("AdminCommands", "yes", "the answer typed");
    if (answer.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 ||
        answer.compare(QLatin1String("y"), Qt::CaseInsensitive) == 0 ||
        answer.compare(yes, Qt::CaseInsensitive) == 0)
        return;
    err << "\n"; // the line the refusal goes on, after a prompt that may have had no answer
    throw Failure(QCoreApplication::translate(
        "AdminCommands", "nothing was changed (answer yes to go on, or give --yes in advance)"));
}
