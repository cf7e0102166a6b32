#include "workflow/UnitEnrolment.h"

#include "screens/Dialogs.h"
#include "screens/TForm1.h"
#include "services/Failure.h"
#include "services/SystemLog.h"
#include "services/browser/WebPageOpener.h"
#include "services/database/RecordDatabase.h"
#include "workflow/IdFile.h"
#include "workflow/MachineKey.h"
#include "workflow/UnitCode.h"
#include "workflow/WorkflowContext.h"
#include "workflow/WorkflowState.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>

namespace {

// The notices are made when shown, in the language in force then.
QString notANumber() {
    return QCoreApplication::translate("UnitEnrolment", "单位标识码必须为数字，请检查！");
}
QString unknownUnit() {
    return QCoreApplication::translate("UnitEnrolment",
                                       "单位标识码不存在，请先完成注册以获取标识码！");
}
QString unitStored() {
    return QCoreApplication::translate("UnitEnrolment",
                                       "单位标识码已确认，请重新运行软件完成记录！");
}

// Writes the verified code as the computer's unit. The accessor is gone when this returns, also
// when a step failed.
void storeUnitCode(WorkflowContext& context, qint32 code) {
    MachineKey key(context.machineSettings, SettingsAccess::Full);
    key.storeUnitId(code);
    key.close();
}

// The server cannot be reached: the user has been told by the connection box; the program ends,
// with the reason where an administrator finds it.
void endWithoutServer(TForm1& form1, const QString& reason) {
    SystemLog::error(QCoreApplication::translate("UnitEnrolment",
                                                 "labcard ends: the database cannot be reached: %1")
                         .arg(reason));
    form1.Close();
}

} // namespace

void prefillUnitCode(WorkflowContext& context) {
    TForm1& form1 = context.form1;
    const QString path = QDir(context.idFileFolder).filePath(QStringLiteral("id.txt"));
    if (const std::optional<QString> content = readIdFile(path)) {
        context.state.loadedIdContent = *content;
        form1.Memo1->setPlainText(*content);
    }
    form1.Edit3->setText(context.state.loadedIdContent);
}

void confirmUnitCode(WorkflowContext& context) {
    TForm1& form1 = context.form1;
    const std::optional<qint32> code = parseUnitCode(form1.Edit3->text());
    if (!code) {
        Dialogs::showNotice(notANumber());
        return;
    }
    RecordDatabase& database = context.database;
    const auto bound = database.boundAction(database.actionLimit());
    if (!database.CheckConnection()) {
        endWithoutServer(form1, database.lastConnectionFailure());
        return;
    }
    // A failing query (also one the server cancelled for its time-out) leaves the connection open
    // and the panel up; the next try reconnects. A server that stops answering ends the enrolment
    // as one that cannot be reached does.
    bool exists = false;
    try {
        exists = database.UnitExists(*code);
    } catch (const ConnectionLost& lost) {
        database.CloseConnection();
        Dialogs::showConnectionFailure();
        endWithoutServer(form1, lost.message());
        return;
    }
    if (!exists) {
        Dialogs::showNotice(unknownUnit());
        database.CloseConnection();
        form1.Close();
        return;
    }

    {
        // The connection is closed whether or not the store took the code.
        const auto closeConnection = qScopeGuard([&database] { database.CloseConnection(); });
        storeUnitCode(context, *code);
    }
    Dialogs::showNotice(unitStored());
    form1.Close();
}

void openRegistrationPage(WorkflowContext& context) {
    context.browser.OpenUrlInBrowser(context.registrationPageUrl);
    context.form1.Close();
}
