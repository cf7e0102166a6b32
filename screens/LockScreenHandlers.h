#pragma once

// The workflow's side of the lock screen's and the status bar's events. The windows own the
// widgets and call these; a failure that leaves one is shown in the error box by the window.
class LockScreenHandlers {
public:
    virtual ~LockScreenHandlers() = default;
    virtual void FormShow() = 0;          // the start-up sequence
    virtual void Panel2Enter() = 0;       // the focus entered the enrolment panel
    virtual void Label8Click() = 0;       // registration page link
    virtual void SpeedButton1Click() = 0; // enrolment OK
    virtual void SpeedButton2Click() = 0; // registration submit
};

class StatusBarHandlers {
public:
    virtual ~StatusBarHandlers() = default;
    virtual void FormShow() = 0;          // opens the start page
    virtual void Label5Click() = 0;       // opens the link page
    virtual void SpeedButton1Click() = 0; // register anew
};
