#pragma once

#include "workflow/SessionEnd.h"

#include <QObject>
#include <functional>

class QSocketNotifier;

// The ways the system ends labcard from outside its windows. On Linux the signals: SIGHUP (the
// terminal or the session went away) as the end of the desktop session, SIGTERM and SIGINT
// (ended at logout by the session's manager, or by hand) as labcard being closed. The handler
// runs on the GUI thread, after the signal has been caught; the program then quits as usual.
// On Windows the system ends a session through the windows' messages, which Qt's session
// management turns into commitDataRequest; this class does nothing there.
class EndSignals final : public QObject {
public:
    using Handler = std::function<void(SessionEndKind)>;
    explicit EndSignals(Handler handler);
    ~EndSignals() override;
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

private:
    Handler m_handler;
    QSocketNotifier* m_notifier = nullptr;
};
