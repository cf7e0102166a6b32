// Network round trips of one start-up and one registration on PostgreSQL through psqlODBC, and of
// the FreeTDS login, counted by a relay between client and server (each connection's TCP
// handshake counts as one). Needs the PostgreSQL test server of scripts/test
// (LABCARD_TEST_PG_ODBC). --turns lists what the client sent at the start of each round trip.
#include "services/database/FakeTdsServer.h"
#include "support/LinkProxy.h"
#include "support/TestDatabase.h"

#include "admin/AdminDatabase.h"
#include "screens/Dialogs.h"
#include "services/database/RecordDatabase.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QUuid>
#include <cstdio>

namespace {

// What one registration cost before labcard cut its round trips: two connections, 16 statements.
constexpr int kRoundTripsBefore = 24;

void report(const char* what, const LinkProxy& proxy, bool showTurns) {
    const LinkProxy::Counts counts = proxy.counts();
    std::printf("%-34s %2d round trips, %d connection(s)\n", what, counts.roundTrips,
                counts.connections);
    if (showTurns) {
        for (const QByteArray& turn : proxy.turns())
            std::printf("    %s\n", turn.left(110).constData());
    }
}

quint16 portOf(const QString& odbc) {
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("Port=(\\d+)")).match(odbc);
    return match.hasMatch() ? quint16(match.captured(1).toUInt()) : 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const bool showTurns = app.arguments().contains(QStringLiteral("--turns"));
    Dialogs::setObserver(
        [](const DialogRecord& box) { std::fprintf(stderr, "box: %s\n", qPrintable(box.text)); });
    OwnPostgresDatabase postgres(QStringLiteral("labcard_roundtrips"));
    if (!postgres.available()) {
        std::fprintf(stderr, "no PostgreSQL test server (LABCARD_TEST_PG_ODBC)\n");
        return 1;
    }
    {
        AdminDatabase admin(postgres.settings());
        admin.initSchema(true);
        admin.addUnit(
            {1001, QStringLiteral("示范学校"), QStringLiteral("一班,二班"), {}, {}, {}, {}, {}});
    }
    LinkProxy proxy(portOf(postgres.odbc()));
    ConnectionSettings settings = postgres.settings();
    settings.odbcConnectionString.replace(QRegularExpression(QStringLiteral("Port=\\d+")),
                                          QStringLiteral("Port=%1").arg(proxy.port()));
    RecordDatabase database(settings);

    std::printf("PostgreSQL (psqlODBC):\n");
    proxy.resetCounts();
    if (!database.CheckConnection() || database.FindUnit(1001).rowCount != 1)
        return 1;
    database.CloseConnection();
    const int startUp = proxy.counts().roundTrips;
    report("  start-up (connect, unit lookup)", proxy, showTurns);

    proxy.resetCounts();
    if (!database.CheckConnection())
        return 1;
    database.InsertRegistration({1001,
                                 QStringLiteral("10.0.0.1"),
                                 QStringLiteral("00-11-22-33-44-55"),
                                 QStringLiteral("一班"),
                                 QStringLiteral("A1"),
                                 QStringLiteral("张三"),
                                 {},
                                 {}},
                                QUuid::createUuid().toString(QUuid::WithoutBraces));
    database.CloseConnection();
    const int registration = proxy.counts().roundTrips;
    report("  registration (connect, insert)", proxy, showTurns);
    std::printf("  one registration with its start-up: %d round trips (before: %d)\n",
                startUp + registration, kRoundTripsBefore);

    // The FreeTDS login against a stand-in that answers the pre-login, reads the login packet and
    // hangs up: the login's own round trips up to the server's login answer.
    FakeTdsServer tds;
    LinkProxy tdsProxy(tds.port());
    ConnectionSettings sqlServer;
    sqlServer.kind = DatabaseKind::SqlServer;
    sqlServer.odbcDriver = QStringLiteral("FreeTDS");
    sqlServer.connectTimeoutSeconds = 5;
    sqlServer.oleDbConnectionString =
        QStringLiteral("Provider=SQLOLEDB.1;Password=pw;User ID=labcard;Initial Catalog=sjdj;"
                       "Network Address=127.0.0.1,%1")
            .arg(tdsProxy.port());
    Dialogs::setObserver([](const DialogRecord&) {});
    RecordDatabase tdsDatabase(sqlServer);
    tdsDatabase.CheckConnection();
    std::printf("SQL Server (FreeTDS) against the stand-in server:\n");
    report("  login up to the login packet", tdsProxy, showTurns);
    return 0;
}
