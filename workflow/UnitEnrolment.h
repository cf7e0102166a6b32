#pragma once

struct WorkflowContext;

// The enrolment panel's three actions. Failures that leave them go to the error box and the
// panel stays.

// The focus entered the enrolment panel: pre-fill the unit code from id.txt. The content read in
// this run is kept in the hidden Memo1; without one the field is emptied.
void prefillUnitCode(WorkflowContext& context);

// OK: verify the typed unit code against the database and store it as the computer's unit; the
// program then ends and the next start uses it.
void confirmUnitCode(WorkflowContext& context);

// The link: open the registration page, where a unit obtains its code, and end the program.
void openRegistrationPage(WorkflowContext& context);
