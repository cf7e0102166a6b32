#pragma once

#include <QString>
#include <QStringList>

// One CSV line (RFC 4180): a field is quoted when it holds a comma, a quote, a line break or
// blanks at either end; a quote inside is doubled. A field a spreadsheet would take for a formula
// (beginning with = + - @, a tab or a carriage return, and not a plain number) is written with an
// apostrophe before it. No line ending is added.
QString csvLine(const QStringList& fields);
