/*
 * Reads a report page once as an XML stream into a ReportPage: the html lang, each row of a table
 * with an id, the empty-period note, seat cells and value cards by id. Parsing stops at the first
 * XML error; what was read until then stays, and xmlError holds the reader's message.
 */
#include "ReportPage.h"

#include <QXmlStreamReader>

ReportPage readReportPage(const QByteArray& html) {
    ReportPage page;
    QXmlStreamReader xml(html);
    QString table;
    QStringList row;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QString id = xml.attributes().value(QLatin1String("id")).toString();
            const QString classes = xml.attributes().value(QLatin1String("class")).toString();
            // Element names are checked before ids, so a td or th inside a table counts as a cell
            // even when it has an id. A seat's state is the second word of its class: class "seat
            // free" gives "free", and a single word gives an empty state.
            if (xml.name() == QLatin1String("html"))
                page.language = xml.attributes().value(QLatin1String("lang")).toString();
            else if (xml.name() == QLatin1String("table"))
                table = id;
            else if (xml.name() == QLatin1String("tr"))
                row.clear();
            else if (!table.isEmpty() &&
                     (xml.name() == QLatin1String("td") || xml.name() == QLatin1String("th")))
                row << xml.readElementText(QXmlStreamReader::IncludeChildElements);
            else if (id == QLatin1String("no-registrations"))
                page.saysEmpty = true;
            else if (id.startsWith(QLatin1String("seat-")))
                page.seats.append({id, classes.split(QLatin1Char(' ')).value(1)});
            else if (!id.isEmpty() && classes == QLatin1String("value"))
                page.facts.insert(id, xml.readElementText());
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("table"))
                table.clear();
            else if (xml.name() == QLatin1String("tr") && !table.isEmpty())
                page.tables[table] << row;
        }
    }
    if (xml.hasError())
        page.xmlError = xml.errorString();
    return page;
}
