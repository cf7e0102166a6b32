/*
 * Turns SIGTERM, SIGINT and SIGHUP into calls of the handler on the Qt event loop. The signal
 * handler writes the signal number as one byte into a socket pair. A notifier on the other end
 * reads each byte, reports SIGHUP as a log-off and the rest as a closing, then quits the
 * application. The destructor restores default handling and closes both ends.
 */
#include "app/EndSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <array>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The write end of the pair the signal handler reports through: writing a byte is all a signal
// handler may safely do.
int g_signalWriteEnd = -1;

void onSignal(int number) {
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(g_signalWriteEnd, &byte, 1);
}

} // namespace

EndSignals::EndSignals(Handler handler) : m_handler(std::move(handler)) {
    std::array<int, 2> pair{-1, -1};
    // Non-blocking ends mean a full socket drops the byte instead of stalling the handler, and the
    // read loop stops at an empty socket instead of waiting.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair.data()) != 0)
        return; // the defaults stay: the program ends without recording
    g_signalWriteEnd = pair[0];
    m_notifier = new QSocketNotifier(pair[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        while (::read(static_cast<int>(m_notifier->socket()), &byte, 1) == 1) {
            m_handler(byte == SIGHUP ? SessionEndKind::LogOff : SessionEndKind::Closed);
            QCoreApplication::quit();
        }
    });
    struct sigaction action = {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(number, &action, nullptr);
}

EndSignals::~EndSignals() {
    // Default handling goes back first, so that no handler writes to an end that is about to be
    // closed.
    for (const int number : {SIGTERM, SIGINT, SIGHUP})
        std::signal(number, SIG_DFL);
    if (m_notifier) {
        ::close(static_cast<int>(m_notifier->socket()));
        ::close(g_signalWriteEnd);
        g_signalWriteEnd = -1;
    }
}
