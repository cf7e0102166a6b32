#pragma once

#include "services/CustomFields.h"
#include "services/database/RecordDatabase.h"
#include "workflow/WorkflowState.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TForm1;
class TForm2;
struct WorkflowContext;

struct UnitProfile {
    QString UnitName;
    QStringList ClassList;
    CustomFields Fields;

    static UnitProfile fromRow(const UnitRow& row);
};

// Heading, custom field captions and visibility, the status bar's link caption and the class list.
void ApplyUnitProfile(const UnitProfile& profile, WorkflowState& state, TForm1& form1,
                      TForm2& form2);

// Shows the registration panel for a unit's row (the server's, or the one the offline queue
// kept): the row's unit becomes the workflow's, the computer number field takes the stored number
// when there is one (read by `storedComputerNo` once the unit is taken), the profile is applied,
// the enrolment panel goes and the class field takes the focus.
void showRegistrationPanel(WorkflowContext& context, const UnitRow& row,
                           const std::function<std::optional<QString>()>& storedComputerNo);
