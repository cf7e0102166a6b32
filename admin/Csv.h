#pragma once

#include <QString>
#include <QStringList>

// One CSV line (RFC 4180): a field is quoted when it holds a comma, a quote, a line break or
// blanks at either end; a quote inside is doubled. No line ending is added.
QString csvLine(const QStringList& fields);
