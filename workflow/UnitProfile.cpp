#include "workflow/UnitProfile.h"

#include "screens/CaptionLabel.h"
#include "screens/TForm1.h"
#include "screens/TForm2.h"
#include "services/TextRules.h"
#include "workflow/WorkflowContext.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <initializer_list>

UnitProfile UnitProfile::fromRow(const UnitRow& row) {
    UnitProfile profile;
    profile.UnitName = row.name;
    profile.ClassList = SplitCommaText(row.bjlist);
    profile.Fields = ParseCustomFields(row.zdy);
    return profile;
}

void ApplyUnitProfile(const UnitProfile& profile, WorkflowState& state, TForm1& form1,
                      TForm2& form2) {
    const CustomFields& fields = profile.Fields;

    // The unit's texts are shown as stored: markup in a name or caption is not formatting.
    for (QLabel* label : std::initializer_list<QLabel*>{form1.Label3, form1.Label6, form1.Label7})
        label->setTextFormat(Qt::PlainText);

    form1.Label3->setText(profile.UnitName);

    state.Custom1Caption = fields.Custom1Caption;
    state.Custom2Caption = fields.Custom2Caption;
    state.LinkCaption = fields.LinkCaption;
    form1.LinkUrl = fields.LinkUrl;
    form1.StartPageUrl = fields.StartPageUrl;

    const auto applyCustomField = [](const QString& caption, CaptionLabel* label, QLineEdit* edit) {
        // A hidden field keeps its text; only its caption and visibility change.
        label->setCaption(caption.isEmpty() ? QString() : caption + u'|');
        edit->setVisible(!caption.isEmpty());
    };
    applyCustomField(fields.Custom1Caption, form1.Label6, form1.Edit4);
    applyCustomField(fields.Custom2Caption, form1.Label7, form1.Edit5);

    // An empty link caption leaves the bar's link as it is.
    if (!fields.LinkCaption.isEmpty()) {
        form2.Label5->setText(fields.LinkCaption);
        form2.relayoutLabels();
    }

    form1.ListBox1->clear();
    form1.ListBox1->addItems(profile.ClassList);
}

void showRegistrationPanel(WorkflowContext& context, const UnitRow& row,
                           const std::function<std::optional<QString>()>& storedComputerNo) {
    TForm1& form1 = context.form1;
    context.state.UnitId = row.bzid;
    // The stored number is shown as it was stored; only the comparison value is trimmed.
    if (const std::optional<QString> computerNo = storedComputerNo())
        form1.Edit1->setText(*computerNo);
    context.state.RegisteredComputerNo = trimBlanks(form1.Edit1->text());
    ApplyUnitProfile(UnitProfile::fromRow(row), context.state, form1, context.form2);
    form1.Panel1->show();
    form1.Panel2->hide();
    form1.Edit6->setFocus();
}
