#pragma once

#include "services/CustomFields.h"
#include "services/database/RecordDatabase.h"
#include "workflow/WorkflowState.h"

#include <QString>
#include <QStringList>

class TForm1;
class TForm2;

struct UnitProfile {
    QString UnitName;
    QStringList ClassList;
    CustomFields Fields;

    static UnitProfile fromRow(const UnitRow& row);
};

// Heading, custom field captions and visibility, the status bar's link caption and the class list.
void ApplyUnitProfile(const UnitProfile& profile, WorkflowState& state, TForm1& form1,
                      TForm2& form2);
