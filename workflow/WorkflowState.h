#pragma once

#include <QString>
#include <QtGlobal>

// Program-wide values of the registration workflow. They start empty and are not reset when the
// start-up sequence takes the enrolment branch. (LinkUrl and StartPageUrl live on TForm1.)
struct WorkflowState {
    qint32 UnitId = 0;
    QString RegisteredComputerNo;
    QString Custom1Caption;
    QString Custom2Caption;
    QString LinkCaption;
};
