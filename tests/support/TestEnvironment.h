#pragma once

#include <QString>
#include <QtTest>

// Tests that need a service scripts/test starts (the PostgreSQL server, the X server) skip when
// run by hand without it, and fail under scripts/test, where LABCARD_TEST_REQUIRE_SERVICES is set.
#define LABCARD_REQUIRE_SERVICE(available, what)                                                   \
    do {                                                                                           \
        if (!(available)) {                                                                        \
            if (qEnvironmentVariableIsSet("LABCARD_TEST_REQUIRE_SERVICES"))                        \
                QFAIL(                                                                             \
                    qPrintable(QStringLiteral("missing test service: ") + QStringLiteral(what)));  \
            QSKIP(qPrintable(QStringLiteral("no ") + QStringLiteral(what)));                       \
        }                                                                                          \
    } while (false)

inline QString sourceDir() {
    return qEnvironmentVariable("LABCARD_SOURCE_DIR");
}
