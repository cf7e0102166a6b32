#pragma once

#include <QByteArray>
#include <QString>

// Files a test writes for the program under test and reads back from it.

// Writes `bytes` as the whole file at `path` and returns `path`. A file the test cannot write is
// a broken fixture, not a test result: it ends the test program.
QString writeFile(const QString& path, const QByteArray& bytes);

// The whole file at `path`; empty when it cannot be read.
QByteArray readFile(const QString& path);
