/*
 * Rejects every machine command: it prints a notice to err and returns exit code 2.
 */
#include "tools/MachineCommands.h"

int runMachineCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    Q_UNUSED(args);
    Q_UNUSED(out);
    err << "machine commands are not built yet\n";
    return 2;
}
