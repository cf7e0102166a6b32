// What labcard writes for an administrator reaches syslog's socket, /dev/log, as a log daemon
// (or journald) receives it: tagged "labcard" with the process id, at the severity given, the
// text whole in UTF-8. The test takes the daemon's place where none runs (as root, on a machine
// without /dev/log, as CI is).
#include "TestEnvironment.h"

#include "services/SystemLog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr char kLogSocket[] = "/dev/log";

// The receiving end of /dev/log for the test's run.
class LogDaemonStandIn {
public:
    LogDaemonStandIn() {
        m_socket = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, kLogSocket, sizeof(address.sun_path) - 1);
        if (m_socket >= 0 &&
            bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
            m_bound = true;
        else
            m_error = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~LogDaemonStandIn() {
        if (m_bound)
            unlink(kLogSocket);
        if (m_socket >= 0)
            close(m_socket);
    }
    LogDaemonStandIn(const LogDaemonStandIn&) = delete;
    LogDaemonStandIn& operator=(const LogDaemonStandIn&) = delete;

    bool bound() const { return m_bound; }
    QString error() const { return m_error; }

    // The first datagram that holds `needle`, waiting up to five seconds; empty when none came.
    QByteArray receive(const QByteArray& needle) {
        const QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired()) {
            char buffer[8192];
            const ssize_t got = recv(m_socket, buffer, sizeof(buffer), 0);
            if (got > 0) {
                const QByteArray message(buffer, got);
                if (message.contains(needle))
                    return message;
                continue;
            }
            QThread::msleep(20);
        }
        return {};
    }

private:
    int m_socket = -1;
    bool m_bound = false;
    QString m_error;
};

} // namespace

class TestSystemLog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        m_logDaemonRuns = QFile::exists(QString::fromLatin1(kLogSocket));
        if (!m_logDaemonRuns)
            m_daemon = std::make_unique<LogDaemonStandIn>();
    }
    void reachesTheLogDaemon_data() {
        QTest::addColumn<bool>("error");
        QTest::addColumn<int>("priority"); // facility user (1) * 8 + severity
        QTest::newRow("error") << true << (1 * 8 + 3);
        QTest::newRow("warning") << false << (1 * 8 + 4);
    }
    void reachesTheLogDaemon() {
        QFETCH(bool, error);
        QFETCH(int, priority);
        if (m_logDaemonRuns)
            QSKIP("a log daemon runs here; the test takes its place only where none does");
        LABCARD_REQUIRE_SERVICE(m_daemon->bound(), "the right to bind /dev/log (root)");

        const QString text = QStringLiteral("labcard ends: 无法写入登记 %1 (x'; 100%)")
                                 .arg(QLatin1String(QTest::currentDataTag()));
        if (error)
            SystemLog::error(text);
        else
            SystemLog::warning(text);

        const QByteArray message = m_daemon->receive(text.toUtf8());
        QVERIFY2(!message.isEmpty(), "nothing reached /dev/log");
        QVERIFY2(message.startsWith('<' + QByteArray::number(priority) + '>'), message.constData());
        const QByteArray tag =
            "labcard[" + QByteArray::number(QCoreApplication::applicationPid()) + "]: ";
        QVERIFY2(message.contains(tag + text.toUtf8()), message.constData());
    }
    void cleanupTestCase() { m_daemon.reset(); }

private:
    bool m_logDaemonRuns = false;
    std::unique_ptr<LogDaemonStandIn> m_daemon;
};

QTEST_GUILESS_MAIN(TestSystemLog)
#include "tst_system_log.moc"
