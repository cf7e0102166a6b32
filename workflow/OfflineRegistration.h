#pragma once

#include "services/database/RecordDatabase.h"

#include <QDateTime>
#include <QString>

struct WorkflowContext;

// The workflow's side of the offline queue (OfflineQueue=on). Each step is called only when the
// context has an offline drop box. The system's delivery part sends what waits and keeps the
// unit's profile; the program hands registrations over and asks for a delivery.

enum class KeptPanel {
    Shown,
    NoStoredUnit,  // the computer knows no unit
    NoKeptProfile, // none kept for the stored unit, or it cannot be read
};

// Shows the registration panel from the kept profile of the stored unit: when the server cannot
// be reached at start-up (with the line saying that the server is away), and on the way through
// the system's delivery part. Nothing changes unless it is Shown.
KeptPanel showKeptRegistrationPanel(WorkflowContext& context, bool serverAway);

// The server answered (a start-up or a submission), or a registration was handed to the system:
// the line about the server goes, the delivery part is asked to send what waits (and to keep the
// unit's profile), and the status bar's mark is brought up to date.
void askForDelivery(WorkflowContext& context);

// Keeps a registration that could not reach the server. False (logged) when the queue cannot
// take it either.
bool queueRegistration(WorkflowContext& context, const RegistrationRecord& record,
                       const QString& id, const QDateTime& clientTime);

// The status bar's mark: how many registrations wait (none is shown on the way through the
// system's delivery part, where waiting is its normal course of a second).
void updateWaitingMark(WorkflowContext& context);
