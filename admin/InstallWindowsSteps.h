#pragma once

#include <QString>
#include <QTextStream>

// The Windows side of `labcard-admin install`, run by the installer as SYSTEM. Each step can be
// repeated (repair, upgrade) and prints one line saying what it did; each throws Failure when the
// system refuses. Elsewhere the steps that prepare the computer say they are for Windows only.
namespace installsteps {

// %ProgramData%\labcard\offline and its drop folder, with rights of their own: users may read
// the offline folder and add files to drop, nothing more (no listing, reading or removing of
// another user's registration); SYSTEM and administrators have full control.
void prepareOfflineFolders(QTextStream& out);

// The two tasks that run `labcard-admin queue deliver` as SYSTEM: every 5 minutes, and when
// labcard asks for a delivery (event 100 of the source labcard in the Application log).
void createDeliveryTasks(QTextStream& out);
// Removes both tasks; one that is gone already is reported on err and is no failure.
void removeDeliveryTasks(QTextStream& out, QTextStream& err);

// Gives the group (a name such as labcard or BUILTIN\Users, or a SID S-1-…) full control of the
// machine key in the registry's 32-bit view, creating the key if need be.
void grantMachineKey(const QString& group, QTextStream& out);

// One line per thing the installer sets: each folder's and the machine key's rights (SDDL).
void showRights(QTextStream& out);

} // namespace installsteps
