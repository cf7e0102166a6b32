/*
 * Hands the arguments after "machine" to runMachineCommand, with stdout and stderr; any other
 * command line prints usage and returns 2.
 */
#include "tools/MachineCommands.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = app.arguments().mid(1);
    if (!args.isEmpty() && args.first() == QLatin1String("machine"))
        return runMachineCommand(args.mid(1), out, err);
    err << "usage: labcard-admin machine ...\n";
    return 2;
}
