#pragma once

class TForm1;
class TForm2;

// What the screens show of the offline queue. The marks are made on first use, so a program
// without the offline queue has none.

// The line above the registration panel saying that the server is away and the registration
// will be kept on the computer. Follows the panel when it moves; hidden with `away` false.
void showServerAway(TForm1& form1, bool away);
bool isServerAwayShown(const TForm1& form1);

// The status bar's mark for registrations that wait for the server, left of the link label;
// hidden when `waiting` is 0.
void showWaitingMark(TForm2& form2, int waiting);
bool isWaitingMarkShown(const TForm2& form2);
