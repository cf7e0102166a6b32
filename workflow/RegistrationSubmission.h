#pragma once

struct WorkflowContext;

// The registration panel's submit: checks the name and the computer number's length, writes one
// registration row, fills the status bar, remembers a changed computer number and hands over from
// the lock screen to the status bar. A failure once the database is involved ends the program.
void submitRegistration(WorkflowContext& context);
