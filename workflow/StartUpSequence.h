#pragma once

struct WorkflowContext;

// Runs each time the lock screen is about to be shown: checks the database connection (ending the
// program when it cannot be reached), takes the backdrop, centres the panels, looks up the unit
// stored in the machine settings and shows either its registration panel or the enrolment panel.
// A failure after the connection check leaves with the settings key closed; the panels stay as
// they were. The connection is closed again before the sequence returns, in every case.
void runStartUpSequence(WorkflowContext& context);
