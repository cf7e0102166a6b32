#pragma once

#include "services/database/RecordDatabase.h"
#include <QString>

#include <QtGlobal>
#include <optional>

// Program-wide values of the registration workflow. They start empty and are not reset when the
// start-up sequence takes the enrolment branch. (LinkUrl and StartPageUrl live on TForm1.)
struct WorkflowState {
    qint32 UnitId = 0;
    QString RegisteredComputerNo;
    QString Custom1Caption;
    QString Custom2Caption;
    QString LinkCaption;

    // The text last read from id.txt in this run. The hidden Memo1 shows it too, but its document
    // turns paragraph separators and the like into line breaks, so the field takes it from here.
    QString loadedIdContent;

    // A registration whose row may or may not have been written (its answer was lost), with the id
    // it was sent under. Sent again unchanged, it goes under the same id, so it is written once.
    struct PendingRegistration {
        RegistrationRecord record;
        QString id;
    };
    std::optional<PendingRegistration> pendingRegistration;

    // The id of the registration the status bar shows, until its session's end is recorded.
    std::optional<QString> openSession;
};
