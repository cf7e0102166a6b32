// The offline store file: the queue keeps registrations in order with everything their delivery
// needs, survives a writer killed at any point, keeps refused rows aside, and two deliverers at
// once write every row once. The profile cache keeps one unit's row and ignores it for another.
#include "../app/AppTestSupport.h"
#include "TestEnvironment.h"
#include "support/UnreadableFile.h"

#include "services/Failure.h"
#include "services/OfflineDelivery.h"
#include "services/OfflineStore.h"
#include "services/RecordDatabase.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

RegistrationRecord record(const QString& name, qint32 unit = 1001) {
    RegistrationRecord r;
    r.dwid = unit;
    r.ip = QStringLiteral("192.0.2.7");
    r.mac = QStringLiteral("00-1B-2C-3D-4E-5F");
    r.class_ = QStringLiteral("一班");
    r.jsjbh = QStringLiteral("A7");
    r.name = name;
    r.zdy1 = QStringLiteral("x'1");
    r.zdy2 = QString();
    return r;
}

QString newId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A time a few days back, as the server's bound on a delivered row's time allows.
QDateTime at(int minute) {
    return QDateTime(QDate::currentDate().addDays(-3), QTime(8, minute, 15));
}

// The jl rows of an SQLite record database: djid -> sj.
QMultiHash<QString, QString> jlTimes(const QString& path) {
    QMultiHash<QString, QString> times;
    const QString name = newId();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("select djid, sj from jl"));
            while (q.next())
                times.insert(q.value(0).toString(), q.value(1).toString());
        }
    }
    QSqlDatabase::removeDatabase(name);
    return times;
}

} // namespace

class TestOfflineStore : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void queueKeepsOrderAndEveryValue() {
        const QString file = path(QStringLiteral("order.db"));
        QStringList ids;
        {
            OfflineStore store(file);
            for (int i = 0; i < 3; ++i) {
                ids << newId();
                store.append(ids.last(), record(QStringLiteral("学生%1").arg(i)), at(i));
            }
        }
        // A new process would open the file afresh: so does a new store.
        OfflineStore store(file);
        const QList<QueuedRegistration> rows = store.waiting();
        QCOMPARE(rows.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(rows[i].id, ids[i]);
            QCOMPARE(rows[i].clientTime, at(i));
            QCOMPARE(rows[i].record.name, QStringLiteral("学生%1").arg(i));
            QCOMPARE(rows[i].record.zdy1, QStringLiteral("x'1"));
            QVERIFY(!rows[i].record.zdy2.isNull());
            QCOMPARE(rows[i].record.dwid, 1001);
        }
        QCOMPARE(store.waitingCount(), 3);
        // The same id twice is one registration: the second append is refused, not a double.
        QVERIFY_THROWS_EXCEPTION(Failure, store.append(ids[0], record(QStringLiteral("x")), at(9)));
        QCOMPARE(store.waitingCount(), 3);
    }

    void refusedRowsStayAsideUntilRetried() {
        OfflineStore store(path(QStringLiteral("aside.db")));
        const QString a = newId(), b = newId();
        store.append(a, record(QStringLiteral("甲")), at(1));
        store.append(b, record(QStringLiteral("乙")), at(2));
        store.noteAttempt(a, QStringLiteral("server away"));
        store.setAside(b, QStringLiteral("value too long for type character varying(64)"));
        QCOMPARE(store.waitingCount(), 1);
        QCOMPARE(store.waiting().first().attempts, 1);
        const QList<QueuedRegistration> all = store.all();
        QCOMPARE(all.size(), 2);
        QVERIFY(all[1].refused);
        QVERIFY(all[1].lastReason.contains(QLatin1String("too long")));
        QCOMPARE(store.retryRefused(), 1);
        QCOMPARE(store.waitingCount(), 2);
        QVERIFY(store.drop(b));
        QVERIFY(!store.drop(b));
        QCOMPARE(store.all().size(), 1);
    }

    void profileCacheKeepsOneUnit_data() {
        QTest::addColumn<qint32>("asked");
        QTest::addColumn<bool>("found");
        QTest::newRow("the cached unit") << 1002 << true;
        QTest::newRow("the unit cached before it") << 1001 << false;
        QTest::newRow("another unit") << 77 << false;
    }
    void profileCacheKeepsOneUnit() {
        QFETCH(qint32, asked);
        QFETCH(bool, found);
        const QString file = path(QStringLiteral("profile-%1.db").arg(asked));
        {
            OfflineStore store(file);
            store.saveProfile({1001, QStringLiteral("第一中学"), QStringLiteral("一班"), {}});
            store.saveProfile({1002, QStringLiteral("第二中学"), QStringLiteral("一班,二班"),
                               QStringLiteral("z!学号z@z#z$z%z&")});
        }
        OfflineStore store(file);
        const std::optional<UnitRow> row = store.cachedProfile(asked);
        QCOMPARE(row.has_value(), found);
        if (found) {
            QCOMPARE(row->name, QStringLiteral("第二中学"));
            QCOMPARE(row->bjlist, QStringLiteral("一班,二班"));
            QCOMPARE(row->zdy, QStringLiteral("z!学号z@z#z$z%z&"));
        }
    }

    void damagedOrUnreadableFileIsNamed() {
        const QString garbage = path(QStringLiteral("garbage.db"));
        QFile file(garbage);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
        file.close();
        try {
            OfflineStore store(garbage);
            store.cachedProfile(1001);
            QFAIL("a file that is no database was taken");
        } catch (const Failure& failure) {
            QVERIFY2(failure.message().contains(garbage), qPrintable(failure.message()));
        }

        const QString locked = path(QStringLiteral("locked.db"));
        {
            OfflineStore store(locked);
            store.saveProfile({1001, QStringLiteral("第一中学"), {}, {}});
        }
        UnreadableFile unreadable(locked);
        if (!unreadable.active())
            QSKIP("the platform left the file readable");
        QVERIFY_THROWS_EXCEPTION(Failure, OfflineStore(locked).cachedProfile(1001));

        // Looking (labcard-admin queue show) never makes a file.
        QVERIFY_THROWS_EXCEPTION(Failure, OfflineStore(path(QStringLiteral("none.db")), false));
        QVERIFY(!QFile::exists(path(QStringLiteral("none.db"))));
    }

    // A process killed while it appends (a crash, a power cut): every row that was committed is
    // whole, the file is sound, and the next process goes on with it.
    void writerKilledWhileAppending() {
        const QString file = path(QStringLiteral("killed.db"));
        { OfflineStore store(file); }
        int fds[2];
        QCOMPARE(::pipe(fds), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            try {
                OfflineStore store(file);
                for (int i = 0;; ++i) {
                    store.append(newId(), record(QStringLiteral("学生%1").arg(i)), at(i % 60));
                    if (i == 20 && ::write(fds[1], "x", 1) != 1)
                        ::_exit(3);
                }
            } catch (...) {
            }
            ::_exit(2);
        }
        ::close(fds[1]);
        char ready = 0;
        const bool appending = ::read(fds[0], &ready, 1) == 1;
        ::close(fds[0]);
        ::usleep(30 * 1000);
        ::kill(pid, SIGKILL);
        int status = 0;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        QVERIFY(appending);
        QVERIFY(WIFSIGNALED(status));

        OfflineStore store(file);
        const QList<QueuedRegistration> rows = store.waiting();
        QVERIFY(rows.size() > 20);
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i].record.name, QStringLiteral("学生%1").arg(i));
            QVERIFY(rows[i].clientTime.isValid());
        }
        store.append(newId(), record(QStringLiteral("after")), at(1));
        QCOMPARE(store.waitingCount(), rows.size() + 1);
    }

    // Two deliverers at once (two labcard processes, or labcard and the administrator's retry)
    // over the same queue: every row reaches the server once, with its client time, and the
    // queue ends empty.
    void twoDeliverersWriteEachRowOnce() {
        TestDatabase server(TestDatabase::Sqlite, path(QStringLiteral("server")), QString());
        const QString file = path(QStringLiteral("two.db"));
        QHash<QString, QDateTime> queued;
        {
            OfflineStore store(file);
            for (int i = 0; i < 12; ++i) {
                const QString id = newId();
                store.append(id, record(QStringLiteral("学生%1").arg(i)), at(i));
                queued.insert(id, at(i));
            }
        }
        // Two processes, started together, each delivering the whole queue.
        pid_t children[2];
        for (pid_t& child : children) {
            child = ::fork();
            if (child == 0) {
                int code = 2;
                try {
                    OfflineStore store(file);
                    RecordDatabase db(server.connection());
                    if (db.connectQuietly()) {
                        const DeliveryRound round = deliverQueuedRegistrations(db, store);
                        code = round.refused == 0 && !round.stopped ? 0 : 1;
                    }
                } catch (...) {
                }
                ::_exit(code);
            }
        }
        for (pid_t child : children) {
            int status = 0;
            QCOMPARE(::waitpid(child, &status, 0), child);
            QVERIFY(WIFEXITED(status));
            QCOMPARE(WEXITSTATUS(status), 0);
        }
        QCOMPARE(OfflineStore(file).waitingCount(), 0);

        const QMultiHash<QString, QString> rows = jlTimes(server.connection().sqlitePath);
        QCOMPARE(rows.size(), 12);
        for (auto it = queued.cbegin(); it != queued.cend(); ++it) {
            QCOMPARE(rows.count(it.key()), 1);
            QCOMPARE(rows.value(it.key()),
                     it.value().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        }
    }
    // (After the tests that fork: a connection's thread, once started, stays in this process, and
    // a child forked after it would wait for that thread in vain.)
    // Delivery into the server's table, current or made by an earlier labcard (no djid; on
    // PostgreSQL the computers' login may write neither djid nor sj there): a row leaves the queue
    // only once the server has it, every queued registration arrives once, and one the server
    // refuses stays aside.
    void deliveryLeavesTheQueueOnlyWithARow_data() {
        QTest::addColumn<int>("backend");
        QTest::addColumn<int>("schema");
        for (const int backend : {int(TestDatabase::Sqlite), int(TestDatabase::Postgres)})
            for (const int schema :
                 {int(TestDatabase::Current), int(TestDatabase::BeforeRegistrationId)})
                QTest::newRow(qPrintable(
                    QLatin1String(backend == TestDatabase::Sqlite ? "sqlite" : "postgresql") +
                    QLatin1String(schema == TestDatabase::Current ? ", current table"
                                                                  : ", earlier table")))
                    << backend << schema;
    }
    void deliveryLeavesTheQueueOnlyWithARow() {
        QFETCH(int, backend);
        QFETCH(int, schema);
        LABCARD_REQUIRE_SERVICE(backend == TestDatabase::Sqlite ||
                                    TestDatabase::postgresAvailable(),
                                "PostgreSQL test server");
        QTemporaryDir dir;
        TestDatabase server(TestDatabase::Backend(backend), dir.path(), QStringLiteral("delivery"),
                            TestDatabase::Schema(schema));
        // A rule of the site's own refuses one name.
        server.exec(backend == TestDatabase::Sqlite
                        ? QStringLiteral("create trigger jl_site before insert on jl when "
                                         "new.name = '拒绝' begin select raise(abort, 'no'); end")
                        : QStringLiteral("alter table jl add constraint jl_site check (name <> "
                                         "'拒绝')"));
        OfflineStore store(dir.filePath(QStringLiteral("queue.db")));
        for (const QString& name : {QStringLiteral("甲"), QStringLiteral("拒绝"),
                                    QStringLiteral("乙"), QStringLiteral("丙")})
            store.append(newId(), record(name), at(5));

        RecordDatabase db(backend == TestDatabase::Postgres ? server.stationConnection()
                                                            : server.connection());
        QVERIFY(db.connectQuietly());
        const DeliveryRound round = deliverQueuedRegistrations(db, store);
        QCOMPARE(round.delivered, 3);
        QCOMPARE(round.refused, 1);
        QVERIFY(!round.stopped);
        QCOMPARE(store.waitingCount(), 0);
        const QList<QueuedRegistration> left = store.all();
        QCOMPARE(left.size(), 1);
        QCOMPARE(left[0].record.name, QStringLiteral("拒绝"));
        QVERIFY(left[0].refused);

        QStringList names;
        for (const JlRow& row : server.rows())
            names.append(row.name.toString());
        QCOMPARE(names,
                 (QStringList{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}));
    }
};

QTEST_MAIN(TestOfflineStore)
#include "tst_offline_store.moc"
