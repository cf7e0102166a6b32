#pragma once

#include <QString>
#include <QStringList>

// The five values cut out of a unit's zdy marker text.
struct CustomFields {
    QString Custom1Caption;
    QString Custom2Caption;
    QString LinkCaption;
    QString LinkUrl;
    QString StartPageUrl;
};

CustomFields ParseCustomFields(const QString& zdy);
// The inverse of ParseCustomFields: z!custom1z@custom2z#link captionz$link urlz%start pagez&.
// Throws Failure when a value holds a marker, which would cut the text in the wrong place; the
// message names the value by the labcard-admin option that sets it, as that tool is the one
// writer of these texts.
QString formatCustomFields(const CustomFields& fields);
QStringList SplitCommaText(const QString& text);
// The inverse of SplitCommaText: the items joined by commas, an item quoted (its quotes doubled)
// where it holds a blank, a comma or a quote, or is empty, so that SplitCommaText gives back
// exactly these items.
QString joinCommaText(const QStringList& items);
