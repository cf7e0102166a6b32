#pragma once

#include <QStringList>

#include <optional>
#include <sys/types.h>
#include <unistd.h>

// Who runs labcard on the test's desktop: the test's own user, or an ordinary one when the test
// runs as root (LABCARD_TEST_DESKTOP_USER, by default "nobody").
struct User {
    uid_t uid = getuid();
    gid_t gid = getgid();
    QStringList asUser; // the command words that start a program as this user
};

// None when the test runs as root and no ordinary user of that name exists.
std::optional<User> labUser();
