#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtGlobal>
#include <atomic>
#include <future>
#include <memory>
#include <thread>

// What a SQL Server learns from a client's login packet (TDS LOGIN7).
struct TdsLogin {
    bool received = false;
    quint32 tdsVersion = 0;
    quint32 packetSize = 0;
    QString workstation;
    QString user;
    QString password;
    QString application;
    QString database;
};

// Stands in for a SQL Server on loopback for one connection: answers the pre-login, reads the
// login packet and hangs up (or, with `stallAfterLogin`, keeps the connection open and says no
// more until it goes), so a test sees exactly what the ODBC driver made of its connection
// string. Serves on a thread of its own because the client under test blocks the test's thread.
class FakeTdsServer {
public:
    explicit FakeTdsServer(bool stallAfterLogin = false) : m_stallAfterLogin(stallAfterLogin) {
        std::promise<quint16> listening;
        std::future<quint16> port = listening.get_future();
        // The listener and the connection are made, used and closed on the serving thread: Qt's
        // sockets belong to the thread that made them.
        m_thread =
            std::thread([this, promise = std::move(listening)]() mutable { serve(promise); });
        m_port = port.get();
        if (m_port == 0)
            qFatal("fake TDS server: cannot listen");
    }
    ~FakeTdsServer() {
        m_stopping = true;
        finish();
    }
    quint16 port() const { return m_port; }
    // Waits for the one connection to end and gives what it carried.
    const TdsLogin& finish() {
        if (m_thread.joinable())
            m_thread.join();
        return m_login;
    }

private:
    static constexpr int kWaitMs = 20000;

    static bool readFully(QTcpSocket& socket, char* buffer, qint64 size) {
        qint64 done = 0;
        while (done < size) {
            if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(kWaitMs))
                return false;
            const qint64 n = socket.read(buffer + done, size - done);
            if (n < 0)
                return false;
            done += n;
        }
        return true;
    }
    static QByteArray readPacket(QTcpSocket& socket) {
        char header[8];
        if (!readFully(socket, header, 8))
            return {};
        const int length = (quint8(header[2]) << 8) | quint8(header[3]);
        if (length < 8)
            return {};
        QByteArray body(length - 8, '\0');
        if (!readFully(socket, body.data(), body.size()))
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

    void serve(std::promise<quint16>& listening) {
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost)) {
            listening.set_value(0);
            return;
        }
        listening.set_value(server.serverPort());
        if (!server.waitForNewConnection(kWaitMs))
            return;
        const std::unique_ptr<QTcpSocket> connection(server.nextPendingConnection());
        QTcpSocket& socket = *connection;
        const QByteArray prelogin = readPacket(socket);
        if (prelogin.size() > 8 && prelogin[0] == 0x12) {
            // VERSION and ENCRYPTION (not supported), then the data they point at.
            static const unsigned char reply[] = {
                0x04, 0x01, 0x00, 0x1a, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x0b, 0x00, 0x06,
                0x01, 0x00, 0x11, 0x00, 0x01, 0xff, 0x0f, 0x00, 0x07, 0xd0, 0x00, 0x00, 0x02};
            socket.write(reinterpret_cast<const char*>(reply), sizeof reply);
            socket.waitForBytesWritten(kWaitMs);
            const QByteArray packet = readPacket(socket);
            if (packet.size() > 8 + 72 && packet[0] == 0x10) {
                const QByteArray body = packet.mid(8);
                m_login.received = true;
                m_login.tdsVersion = le32(body, 4);
                m_login.packetSize = le32(body, 8);
                m_login.workstation = field(body, 0);
                m_login.user = field(body, 1);
                m_login.password = field(body, 2, true);
                m_login.application = field(body, 3);
                m_login.database = field(body, 8);
            }
        }
        if (m_stallAfterLogin) {
            while (!m_stopping && socket.state() == QAbstractSocket::ConnectedState) {
                if (socket.waitForReadyRead(100))
                    socket.readAll();
            }
        }
        socket.close();
    }

    bool m_stallAfterLogin = false;
    std::atomic<bool> m_stopping = false;
    quint16 m_port = 0;
    std::thread m_thread;
    TdsLogin m_login;
};
