#pragma once

#include "services/RecordDatabase.h"

#include <QDateTime>
#include <QString>

struct WorkflowContext;

// The workflow's side of the offline queue (OfflineQueue=on). Each step is called only when the
// context has an offline store.

// The server cannot be reached at start-up: shows the registration panel from the cached profile
// of the stored unit, with the line saying that the server is away. False, with nothing changed,
// when there is no cached profile for that unit (or it cannot be read).
bool ShowRegistrationPanelFromCache(WorkflowContext& context);

// A start-up that reached the server keeps the unit's row for the next one that does not. A cache
// that cannot be written is logged; the start-up goes on.
void KeepProfileForOffline(WorkflowContext& context, const UnitRow& row);

// On an open connection: delivers what waits in the queue and updates the status bar's mark.
void DeliverOfflineQueue(WorkflowContext& context);

// Keeps a registration that could not reach the server. False (logged) when the queue cannot
// take it either.
bool QueueRegistration(WorkflowContext& context, const RegistrationRecord& record,
                       const QString& id, const QDateTime& clientTime);

// The status bar's mark: how many registrations wait.
void UpdateWaitingMark(WorkflowContext& context);
