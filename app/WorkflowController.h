#pragma once

#include "screens/LockScreenHandlers.h"
#include "workflow/WorkflowContext.h"

// The program's spine: answers the lock screen's and the status bar's events with the workflow's
// steps. It owns nothing but the handlers' wiring; the windows, the state and the services are
// handed in and outlive it.
class WorkflowController : public LockScreenHandlers {
public:
    explicit WorkflowController(WorkflowContext context);
    ~WorkflowController() override;
    WorkflowController(const WorkflowController&) = delete;
    WorkflowController& operator=(const WorkflowController&) = delete;

    // Lock screen
    void FormShow() override;
    void Panel2Enter() override;
    void Label8Click() override;
    void SpeedButton1Click() override;
    void SpeedButton2Click() override;

    // The status bar's side.
    StatusBarHandlers& statusBar() { return m_statusBar; }

    WorkflowContext& context() { return m_context; }

private:
    class StatusBar : public StatusBarHandlers {
    public:
        explicit StatusBar(WorkflowContext& context) : m_context(context) {}
        void FormShow() override;
        void Label5Click() override;
        void SpeedButton1Click() override;

    private:
        WorkflowContext& m_context;
    };

    WorkflowContext m_context;
    StatusBar m_statusBar;
};
