#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <utility>

// What a page of labcard-admin report says, read back as XML by the ids of its elements, as a
// test checks it: an unescaped text would break the reading.
struct ReportPage {
    QString xmlError;                         // empty when the page reads as XML
    QString language;                         // the html element's lang
    bool saysEmpty = false;                   // the note that the period has no registrations
    QMap<QString, QString> facts;             // the cards at the top, by id
    QMap<QString, QList<QStringList>> tables; // by id: the rows' cell texts, the header row first
    QList<std::pair<QString, QString>> seats; // the room grid's cells in page order: id, state
};

ReportPage readReportPage(const QByteArray& html);
