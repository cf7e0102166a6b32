// The end of a session (SessionEnd=on) through the real windows, on SQLite and on PostgreSQL as
// the computers' own login: one end per registration, under the registration's id, for each way
// a session ends; nothing where the setting is off; and an end that cannot be written neither
// stops the program nor stays unsaid.
#include "AppTestSupport.h"
#include "TestEnvironment.h"

#include "screens/FlatButton.h"
#include "screens/TForm1.h"
#include "screens/TForm2.h"
#include "services/database/RecordDatabase.h"

#include <QDir>
#include <QRegularExpression>
#include <QtTest>

namespace {

// One row of jlend: the registration it ends and how.
struct EndRow {
    QString djid;
    QString how;
    bool operator==(const EndRow&) const = default;
};

char* toString(const EndRow& row) {
    return QTest::toString(QStringLiteral("%1 %2").arg(row.djid, row.how));
}

} // namespace

class TestSessionEnd : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestDatabase> m_db;
    ConnectionSettings m_computers; // the login the program uses

    bool prepare(TestDatabase::Backend backend) {
        m_db = std::make_unique<TestDatabase>(backend, m_dir->path(), QStringLiteral("ends"));
        StandardUnit::enrol(*m_db);
        m_computers =
            backend == TestDatabase::Postgres ? m_db->stationConnection() : m_db->connection();
        return true;
    }
    std::unique_ptr<ProgramHarness> started(bool sessionEnd) {
        auto harness = std::make_unique<ProgramHarness>(
            m_computers, m_dir->path(), std::nullopt,
            [sessionEnd](InstallationSettings& settings) { settings.sessionEnd = sessionEnd; });
        if (!harness->start())
            qFatal("the program ended at start");
        return harness;
    }
    static void registerAs(Program& p, const QString& name) {
        Typed typed;
        typed.name = name;
        type(p.form1(), typed);
        submit(p.form1());
        QVERIFY(p.form2().isVisible());
    }
    QStringList registrationIds() {
        Inspector db(m_db->connection());
        QSqlQuery query;
        QStringList ids;
        if (db.run(query, QStringLiteral("select djid from jl order by id")))
            while (query.next())
                ids << query.value(0).toString();
        return ids;
    }
    QList<EndRow> ends() {
        Inspector db(m_db->connection());
        QSqlQuery query;
        QList<EndRow> rows;
        if (db.run(query, QStringLiteral("select djid, how from jlend order by id")))
            while (query.next())
                rows.append({query.value(0).toString(), query.value(1).toString()});
        return rows;
    }
    void requireBackend(TestDatabase::Backend backend) {
        if (backend == TestDatabase::Postgres && !TestDatabase::postgresAvailable()) {
            if (qEnvironmentVariableIsSet("LABCARD_TEST_REQUIRE_SERVICES"))
                QFAIL("missing test service: PostgreSQL test server (LABCARD_TEST_PG_ODBC)");
            QSKIP("no PostgreSQL test server (LABCARD_TEST_PG_ODBC)");
        }
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        useMachineStore(m_dir->filePath(QStringLiteral("machine.reg")));
    }
    void cleanup() {
        m_db.reset();
        m_dir.reset();
    }

    // Registering anew ends the first session, the program's end the second; a second end of
    // the same session writes nothing.
    void oneEndPerSession_data() {
        QTest::addColumn<TestDatabase::Backend>("backend");
        QTest::newRow("sqlite") << TestDatabase::Sqlite;
        QTest::newRow("postgresql") << TestDatabase::Postgres;
    }
    void oneEndPerSession() {
        QFETCH(TestDatabase::Backend, backend);
        requireBackend(backend);
        prepare(backend);
        auto h = started(true);
        Program& p = h->program();
        registerAs(p, QStringLiteral("张三"));
        QVERIFY(ends().isEmpty());

        QTest::mouseClick(p.form2().SpeedButton1, Qt::LeftButton);
        QVERIFY(p.form1().Panel1->isVisible());
        const QStringList ids = registrationIds();
        QCOMPARE(ids.size(), 1);
        QCOMPARE(ends(), (QList<EndRow>{{ids[0], QStringLiteral("reregister")}}));

        registerAs(p, QStringLiteral("李四"));
        p.endSession(SessionEndKind::Closed);
        p.endSession(SessionEndKind::LogOff); // the same session: nothing more
        const QStringList both = registrationIds();
        QCOMPARE(both.size(), 2);
        QVERIFY(both[0] != both[1]);
        QCOMPARE(ends(), (QList<EndRow>{{both[0], QStringLiteral("reregister")},
                                        {both[1], QStringLiteral("closed")}}));
        // The lock screen and no session: an end now has nothing to record.
        QTest::mouseClick(p.form2().SpeedButton1, Qt::LeftButton);
        p.endSession(SessionEndKind::LogOff);
        QCOMPARE(ends().size(), 2);
    }

    // Without the setting a database is never asked to take an end.
    void offWritesNothing() {
        prepare(TestDatabase::Sqlite);
        auto h = started(false);
        Program& p = h->program();
        registerAs(p, QStringLiteral("张三"));
        QTest::mouseClick(p.form2().SpeedButton1, Qt::LeftButton);
        QCOMPARE(p.database().lastStatementText(),
                 QStringLiteral("select bzid,name,bjlist,zdy from dw where bzid=1001"));
        registerAs(p, QStringLiteral("李四"));
        p.endSession(SessionEndKind::Closed);
        QVERIFY(ends().isEmpty());
    }

    // A database without jlend (not upgraded) and a server that is gone: the end is said in the
    // system log, and registering anew goes on as without the setting.
    void endNotWritten_data() {
        QTest::addColumn<TestDatabase::Backend>("backend");
        QTest::addColumn<bool>("serverAway");
        QTest::newRow("sqlite, no table jlend") << TestDatabase::Sqlite << false;
        QTest::newRow("postgresql, no table jlend") << TestDatabase::Postgres << false;
        QTest::newRow("sqlite, the file gone") << TestDatabase::Sqlite << true;
    }
    void endNotWritten() {
        QFETCH(TestDatabase::Backend, backend);
        QFETCH(bool, serverAway);
        requireBackend(backend);
        prepare(backend);
        auto h = started(true);
        Program& p = h->program();
        registerAs(p, QStringLiteral("张三"));
        if (serverAway) {
            const QString folder = QDir(m_dir->path()).filePath(QStringLiteral("db"));
            QVERIFY(QDir().rename(folder, folder + QStringLiteral(".away")));
        } else {
            m_db->exec(QStringLiteral("drop table jlend"));
        }
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral(
                                 "^the end of session [0-9a-f-]{36} \\(reregister\\) was not "
                                 "recorded: .+")));
        if (serverAway) {
            // Then the start-up finds no server either: the connection box, and the end.
            DialogLog log;
            QTest::mouseClick(p.form2().SpeedButton1, Qt::LeftButton);
            QVERIFY(p.form1().isClosed());
            return;
        }
        QTest::mouseClick(p.form2().SpeedButton1, Qt::LeftButton);
        QVERIFY(p.form1().Panel1->isVisible());
        registerAs(p, QStringLiteral("李四"));
        QCOMPARE(registrationIds().size(), 2);
    }
};

QTEST_MAIN(TestSessionEnd)
#include "tst_app_session_end.moc"
