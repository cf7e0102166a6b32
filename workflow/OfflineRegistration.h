#pragma once

#include "services/RecordDatabase.h"

#include <QDateTime>
#include <QString>

struct WorkflowContext;

// The workflow's side of the offline queue (OfflineQueue=on). Each step is called only when the
// context has an offline drop box. The system's delivery part sends what waits and keeps the
// unit's profile; the program hands registrations over and asks for a delivery.

// The server cannot be reached at start-up: shows the registration panel from the kept profile
// of the stored unit, with the line saying that the server is away. False, with nothing changed,
// when there is no kept profile for that unit (or it cannot be read).
bool ShowRegistrationPanelFromCache(WorkflowContext& context);

// The server answered (a start-up or a submission): the line about the server goes, the
// delivery part is asked to send what waits (and to keep the unit's profile), and the status
// bar's mark is brought up to date.
void AskForDelivery(WorkflowContext& context);

// Keeps a registration that could not reach the server. False (logged) when the queue cannot
// take it either.
bool QueueRegistration(WorkflowContext& context, const RegistrationRecord& record,
                       const QString& id, const QDateTime& clientTime);

// The status bar's mark: how many registrations wait.
void UpdateWaitingMark(WorkflowContext& context);
