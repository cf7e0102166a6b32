#include "LabUser.h"

#include <QString>

#include <pwd.h>

std::optional<User> labUser() {
    User user;
    if (getuid() != 0)
        return user;
    QString name = qEnvironmentVariable("LABCARD_TEST_DESKTOP_USER");
    if (name.isEmpty())
        name = QStringLiteral("nobody");
    const passwd* entry = getpwnam(name.toLocal8Bit().constData());
    if (!entry || entry->pw_uid == 0)
        return std::nullopt;
    user.uid = entry->pw_uid;
    user.gid = entry->pw_gid;
    // setpriv runs the program itself (no process in between), so the test can end it.
    user.asUser = {QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(user.uid),
                   QStringLiteral("--regid=%1").arg(user.gid), QStringLiteral("--clear-groups"),
                   QStringLiteral("--")};
    return user;
}
