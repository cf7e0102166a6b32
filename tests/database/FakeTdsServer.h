#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// What a SQL Server learns from a client's login packet (TDS LOGIN7).
struct TdsLogin {
    bool received = false;
    quint32 tdsVersion = 0;
    quint32 packetSize = 0;
    QString workstation;
    QString user;
    QString password;
    QString database;
};

// Stands in for a SQL Server on loopback for one connection: answers the pre-login, reads the
// login packet and hangs up, so a test sees exactly what the ODBC driver made of its connection
// string. Serves on a thread of its own because the client under test blocks the test's thread.
class FakeTdsServer {
public:
    FakeTdsServer() {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listen, 1) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            qFatal("fake TDS server: cannot listen");
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~FakeTdsServer() {
        finish();
        ::close(m_listen);
    }
    quint16 port() const { return m_port; }
    // Waits for the one connection to end and gives what it carried.
    const TdsLogin& finish() {
        if (m_thread.joinable())
            m_thread.join();
        return m_login;
    }

private:
    static bool readFully(int fd, char* buffer, int size) {
        int done = 0;
        while (done < size) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20000) <= 0)
                return false;
            const ssize_t n = ::recv(fd, buffer + done, size - done, 0);
            if (n <= 0)
                return false;
            done += int(n);
        }
        return true;
    }
    static QByteArray readPacket(int fd) {
        char header[8];
        if (!readFully(fd, header, 8))
            return {};
        const int length = (quint8(header[2]) << 8) | quint8(header[3]);
        QByteArray body(length - 8, '\0');
        if (length < 8 || !readFully(fd, body.data(), body.size()))
            return {};
        return QByteArray(header, 8) + body;
    }
    static quint32 le32(const QByteArray& b, int at) {
        return quint8(b[at]) | (quint8(b[at + 1]) << 8) | (quint8(b[at + 2]) << 16) |
               (quint32(quint8(b[at + 3])) << 24);
    }
    static QString field(const QByteArray& body, int index, bool password = false) {
        const int at = 36 + 4 * index;
        const int offset = quint8(body[at]) | (quint8(body[at + 1]) << 8);
        const int chars = quint8(body[at + 2]) | (quint8(body[at + 3]) << 8);
        QByteArray raw = body.mid(offset, chars * 2);
        if (password) {
            for (char& c : raw) {
                const quint8 x = quint8(c) ^ 0xA5;
                c = char(quint8((x >> 4) | (x << 4)));
            }
        }
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), chars);
    }

    void serve() {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, 20000) <= 0)
            return;
        const int fd = ::accept(m_listen, nullptr, nullptr);
        if (fd < 0)
            return;
        const QByteArray prelogin = readPacket(fd);
        if (prelogin.size() > 8 && prelogin[0] == 0x12) {
            // VERSION and ENCRYPTION (not supported), then the data they point at.
            static const unsigned char reply[] = {
                0x04, 0x01, 0x00, 0x1a, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x0b, 0x00, 0x06,
                0x01, 0x00, 0x11, 0x00, 0x01, 0xff, 0x0f, 0x00, 0x07, 0xd0, 0x00, 0x00, 0x02};
            ::send(fd, reply, sizeof reply, MSG_NOSIGNAL);
            const QByteArray packet = readPacket(fd);
            if (packet.size() > 8 + 72 && packet[0] == 0x10) {
                const QByteArray body = packet.mid(8);
                m_login.received = true;
                m_login.tdsVersion = le32(body, 4);
                m_login.packetSize = le32(body, 8);
                m_login.workstation = field(body, 0);
                m_login.user = field(body, 1);
                m_login.password = field(body, 2, true);
                m_login.database = field(body, 8);
            }
        }
        ::close(fd);
    }

    int m_listen = -1;
    quint16 m_port = 0;
    std::thread m_thread;
    TdsLogin m_login;
};
