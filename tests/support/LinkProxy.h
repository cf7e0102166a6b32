#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

// A TCP relay on loopback between a client under test and its server. It counts connections and
// round trips (a turn from the client's bytes to the server's), and it can slow every byte, refuse
// connections, or cut or stall one link at a chosen protocol step: the first client message that
// holds a marker (before the server sees it) or the first server answer that holds one (after
// the server acted on it). A fault strikes once; later links pass unharmed.
class LinkProxy {
public:
    enum class Fault {
        None,
        CutBefore,   // the client's message never arrives; the link is closed
        StallBefore, // the client's message never arrives; the link stays open, silent
        CutAfter,    // the server's answer never arrives; the link is closed
        StallAfter,  // the server's answer never arrives; the link stays open, silent
    };

    struct Counts {
        int connections = 0;
        int roundTrips = 0; // each connection's handshake counts as one
    };

    explicit LinkProxy(quint16 targetPort) : m_targetPort(targetPort) {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address = loopback(0);
        socklen_t length = sizeof address;
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listen, 512) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            ::pipe(m_wake) != 0)
            qFatal("link proxy: cannot listen");
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~LinkProxy() {
        m_stop = true;
        poke();
        m_thread.join();
        for (Link& link : m_links)
            link.closeBoth();
        ::close(m_listen);
        ::close(m_wake[0]);
        ::close(m_wake[1]);
    }
    LinkProxy(const LinkProxy&) = delete;
    LinkProxy& operator=(const LinkProxy&) = delete;

    quint16 port() const { return m_port; }

    void arm(Fault fault, const QByteArray& marker) {
        std::lock_guard lock(m_mutex);
        m_fault = fault;
        m_marker = marker;
        m_struck = false;
    }
    bool struck() const {
        std::lock_guard lock(m_mutex);
        return m_struck;
    }
    // Every byte waits this long in each direction.
    void setDelay(std::chrono::milliseconds oneWay) {
        std::lock_guard lock(m_mutex);
        m_delay = oneWay;
    }
    // New connections are closed as soon as they are accepted.
    void setRefusing(bool refusing) {
        std::lock_guard lock(m_mutex);
        m_refusing = refusing;
    }
    // The next `count` new connections are closed as soon as they are accepted; later ones pass.
    void refuseNext(int count) {
        std::lock_guard lock(m_mutex);
        m_refuseNext = count;
    }
    int refused() const {
        std::lock_guard lock(m_mutex);
        return m_refused;
    }
    // Ends the stalled links, as a network that comes back and finds them gone.
    void releaseStalls() {
        m_release = true;
        poke();
        while (m_release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // What the client sent at the start of each round trip, readable bytes only (for a benchmark
    // that shows where its round trips go).
    QList<QByteArray> turns() const {
        std::lock_guard lock(m_mutex);
        return m_turns;
    }
    // Links whose client has not hung up yet.
    int openLinks() const { return m_openLinks; }
    Counts counts() const {
        std::lock_guard lock(m_mutex);
        return m_counts;
    }
    void resetCounts() {
        std::lock_guard lock(m_mutex);
        m_counts = {};
        m_turns.clear();
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Pending {
        Clock::time_point due;
        QByteArray bytes;
    };
    struct Link {
        int client = -1;
        int server = -1;
        bool stalled = false;
        bool stallClient = false; // the client's bytes are held back
        bool stallServer = false; // the server's bytes are held back
        bool cutOnServerBytes = false;
        bool lastFromClient = false;
        std::deque<Pending> toServer;
        std::deque<Pending> toClient;
        void closeBoth() {
            if (client >= 0)
                ::close(client);
            if (server >= 0)
                ::close(server);
            client = server = -1;
        }
    };

    static sockaddr_in loopback(quint16 port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        return address;
    }
    static QByteArray readable(const QByteArray& bytes) {
        // A PostgreSQL password or SASL message is never shown, whatever the server asked for.
        if (bytes.startsWith('p'))
            return QByteArrayLiteral("p (password message)");
        QByteArray text;
        for (const char c : bytes.left(400))
            text += (c >= 32 && c < 127) ? c : '.';
        return text;
    }
    void poke() {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &byte, 1);
    }

    void accept() {
        const int client = ::accept(m_listen, nullptr, nullptr);
        if (client < 0)
            return;
        std::lock_guard lock(m_mutex);
        if (m_refusing || m_refuseNext > 0) {
            if (m_refuseNext > 0)
                --m_refuseNext;
            ++m_refused;
            ::close(client);
            return;
        }
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in target = loopback(m_targetPort);
        if (::connect(server, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
            ::close(server);
            ::close(client);
            return;
        }
        Link link;
        link.client = client;
        link.server = server;
        m_links.push_back(std::move(link));
        ++m_counts.connections;
        ++m_counts.roundTrips;
    }

    // Reads what `from` sent and queues it for the other side, unless a fault says otherwise.
    // False when the link is to be closed.
    bool relay(Link& link, bool fromClient) {
        char buffer[65536];
        const ssize_t n = ::recv(fromClient ? link.client : link.server, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        const QByteArray bytes(buffer, int(n));
        std::lock_guard lock(m_mutex);
        if (fromClient ? link.stallClient : link.stallServer)
            return true;
        if (!fromClient && link.cutOnServerBytes)
            return false;
        const bool before = m_fault == Fault::CutBefore || m_fault == Fault::StallBefore;
        if (!m_struck && m_fault != Fault::None && before == fromClient &&
            bytes.contains(m_marker)) {
            m_struck = true;
            switch (m_fault) {
            case Fault::CutBefore:
                return false;
            case Fault::StallBefore:
                link.stalled = link.stallClient = true;
                return true;
            case Fault::CutAfter:
                return false;
            case Fault::StallAfter:
                link.stalled = link.stallServer = true;
                return true;
            case Fault::None:
                break;
            }
        }
        if (!fromClient && link.lastFromClient)
            ++m_counts.roundTrips;
        if (fromClient && !link.lastFromClient)
            m_turns.append(readable(bytes));
        link.lastFromClient = fromClient;
        (fromClient ? link.toServer : link.toClient).push_back({Clock::now() + m_delay, bytes});
        return true;
    }

    // Sends what is due; gives the time until the next piece is.
    static int flush(std::deque<Pending>& queue, int to) {
        const Clock::time_point now = Clock::now();
        while (!queue.empty() && queue.front().due <= now) {
            const QByteArray& bytes = queue.front().bytes;
            qsizetype sent = 0;
            while (sent < bytes.size()) {
                const ssize_t n =
                    ::send(to, bytes.constData() + sent, bytes.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += n;
            }
            queue.pop_front();
        }
        if (queue.empty())
            return -1;
        return int(std::chrono::duration_cast<std::chrono::milliseconds>(queue.front().due - now)
                       .count()) +
               1;
    }

    void serve() {
        while (!m_stop) {
            if (m_release) {
                for (Link& link : m_links)
                    if (link.stalled)
                        link.closeBoth();
                m_release = false;
            }
            m_links.remove_if([](const Link& link) { return link.client < 0; });
            m_openLinks = int(m_links.size());
            int timeout = -1;
            for (Link& link : m_links) {
                for (const auto& [queue, to] : {std::pair{&link.toServer, link.server},
                                                std::pair{&link.toClient, link.client}}) {
                    const int wait = flush(*queue, to);
                    if (wait >= 0 && (timeout < 0 || wait < timeout))
                        timeout = wait;
                }
            }
            std::vector<pollfd> fds = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            for (const Link& link : m_links) {
                fds.push_back({link.client, POLLIN, 0});
                fds.push_back({link.server, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), timeout) < 0)
                continue;
            if (fds[1].revents) {
                char drain[64];
                [[maybe_unused]] const ssize_t n = ::read(m_wake[0], drain, sizeof drain);
            }
            size_t i = 2;
            for (Link& link : m_links) {
                const bool clientReady = fds[i++].revents != 0;
                const bool serverReady = fds[i++].revents != 0;
                if ((clientReady && !relay(link, true)) || (serverReady && !relay(link, false)))
                    link.closeBoth();
            }
            if (fds[0].revents)
                accept();
        }
    }

    quint16 m_targetPort;
    quint16 m_port = 0;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_release{false};
    std::atomic<int> m_openLinks{0};
    mutable std::mutex m_mutex;
    Fault m_fault = Fault::None;
    QByteArray m_marker;
    bool m_struck = false;
    bool m_refusing = false;
    int m_refuseNext = 0;
    int m_refused = 0;
    std::chrono::milliseconds m_delay{0};
    Counts m_counts;
    QList<QByteArray> m_turns;
    std::list<Link> m_links; // the serving thread's own
};
