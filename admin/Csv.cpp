#include "admin/Csv.h"

QString csvLine(const QStringList& fields) {
    QStringList quoted;
    for (const QString& field : fields) {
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
