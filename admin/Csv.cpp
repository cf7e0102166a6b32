#include "admin/Csv.h"

#include <QRegularExpression>

namespace {

// A spreadsheet takes a cell that begins with = + - or @ (or a tab or a carriage return) as a
// formula, and these fields hold what students typed: =HYPERLINK(...) would be live in the file
// the administrator opens. Such a cell gets a leading apostrophe, which spreadsheets show as text.
// Plain numbers, a negative unit id among them, stay numbers.
QString defused(const QString& field) {
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]+)?$"));
    if (field.isEmpty() || !QStringLiteral("=+-@\t\r").contains(field.front()) ||
        number.match(field).hasMatch())
        return field;
    return QLatin1Char('\'') + field;
}

} // namespace

QString csvLine(const QStringList& fields) {
    QStringList quoted;
    for (const QString& text : fields) {
        const QString field = defused(text);
        const bool needsQuotes = field.contains(QLatin1Char(',')) ||
                                 field.contains(QLatin1Char('"')) ||
                                 field.contains(QLatin1Char('\n')) ||
                                 field.contains(QLatin1Char('\r')) || field != field.trimmed();
        if (needsQuotes)
            quoted << QLatin1Char('"') +
                          QString(field).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
                          QLatin1Char('"');
        else
            quoted << field;
    }
    return quoted.join(QLatin1Char(','));
}
