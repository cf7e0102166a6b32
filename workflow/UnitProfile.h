#pragma once

#include "services/RecordDatabase.h"
#include "workflow/WorkflowState.h"

#include <QString>
#include <QStringList>

class TForm1;
class TForm2;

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

struct UnitProfile {
    qint32 UnitId = 0;
    QString UnitName;
    QStringList ClassList;
    CustomFields Fields;

    static UnitProfile fromRow(const UnitRow& row);
};

// Heading, custom field captions and visibility, the status bar's link caption and the class list.
void ApplyUnitProfile(const UnitProfile& profile, WorkflowState& state, TForm1& form1,
                      TForm2& form2);
