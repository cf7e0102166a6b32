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
QStringList SplitCommaText(const QString& text);
