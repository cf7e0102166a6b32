#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

// What one run of labcard-admin left.
struct AdminRun {
    int exitCode = -1; // -1: the tool did not end normally (err says why)
    QString out;
    QString err;
    QByteArray rawOut;
};

// Runs the labcard-admin under test (LABCARD_ADMIN) as an administrator would, with the test's
// environment plus `environment` and `input` on its standard input (which then ends), and waits
// at most two minutes for it.
AdminRun runAdmin(const QStringList& args, const QHash<QString, QString>& environment = {},
                  const QByteArray& input = {});
