// How long recording the end of a session holds up the end of labcard (and so a log-off): one
// connection, one insert into jlend, the connection closed, on an SQLite file, on the PostgreSQL
// test server (LABCARD_TEST_PG_ODBC; left out without it) and on a server that takes the
// connection and never answers, where the bound of 2 s ends it.
#include "support/TestDatabase.h"

#include "admin/AdminDatabase.h"
#include "services/database/RecordDatabase.h"
#include "workflow/SessionEnd.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QString newId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void recordEnds(benchmark::State& state, const ConnectionSettings& settings) {
    RecordDatabase database(settings);
    for (auto _ : state)
        writeSessionEnd(database, newId(), SessionEndKind::LogOff);
}

void BM_SessionEndSqlite(benchmark::State& state) {
    QTemporaryDir dir;
    ConnectionSettings settings;
    settings.kind = DatabaseKind::Sqlite;
    settings.sqlitePath = dir.filePath(QStringLiteral("labcard.db"));
    AdminDatabase(settings, SqliteFileMode::CreateIfMissing).initSchema(true);
    recordEnds(state, settings);
}
BENCHMARK(BM_SessionEndSqlite)->Unit(benchmark::kMillisecond);

void BM_SessionEndPostgres(benchmark::State& state) {
    OwnPostgresDatabase postgres(QStringLiteral("labcard_bench_ends"));
    if (!postgres.available()) {
        state.SkipWithError("no PostgreSQL test server (LABCARD_TEST_PG_ODBC)");
        return;
    }
    AdminDatabase(postgres.settings()).initSchema(true);
    recordEnds(state, postgres.settings());
}
BENCHMARK(BM_SessionEndPostgres)->Unit(benchmark::kMillisecond);

// A port whose connections the kernel takes and nobody ever answers.
class SilentServer {
public:
    SilentServer() {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            ::listen(m_socket, 64) == 0 &&
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~SilentServer() { ::close(m_socket); }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    quint16 port() const { return m_port; }

private:
    int m_socket = -1;
    quint16 m_port = 0;
};

void BM_SessionEndSilentServer(benchmark::State& state) {
    OwnPostgresDatabase postgres(QStringLiteral("labcard_bench_silent"));
    if (!postgres.available()) {
        state.SkipWithError("no PostgreSQL test server (LABCARD_TEST_PG_ODBC)");
        return;
    }
    const SilentServer silent;
    ConnectionSettings settings = postgres.settings();
    settings.odbcConnectionString.replace(QRegularExpression(QStringLiteral("Port=\\d+")),
                                          QStringLiteral("Port=%1").arg(silent.port()));
    settings.connectTimeoutSeconds = 30; // longer than the bound: the bound must end it
    RecordDatabase database(settings);
    for (auto _ : state) {
        try {
            writeSessionEnd(database, newId(), SessionEndKind::LogOff);
            state.SkipWithError("a server that never answers took the end");
            return;
        } catch (const std::exception&) {
            database.CloseConnection();
        }
    }
}
BENCHMARK(BM_SessionEndSilentServer)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
