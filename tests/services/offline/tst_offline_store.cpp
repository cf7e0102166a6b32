// The delivery part's files: the system queue keeps registrations in order with everything their
// delivery needs, survives a writer killed at any point, keeps refused rows aside, runs nothing a
// file brings, and two deliverers at once write every row once; the pick-up takes each handed-over
// file once and nothing else; the kept profile holds one unit's row and is believed only from
// the delivery part.
#include "AppTestSupport.h"
#include "TestEnvironment.h"
#include "support/UnreadableFile.h"

#include "services/Failure.h"
#include "services/database/RecordDatabase.h"
#include "services/database/SqlSession.h"
#include "services/offline/KeptProfile.h"
#include "services/offline/OfflineDelivery.h"
#include "services/offline/OfflineDropBox.h"
#include "services/offline/OfflinePickup.h"
#include "services/offline/OfflineStore.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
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
        // Every user's registrations: nobody else may read the file, whatever the umask.
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteGroup | QFileDevice::WriteOther;
        QVERIFY(!(QFileInfo(file).permissions() & others));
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
        // The same id twice is one registration (a pick-up repeated after a kill): the row
        // queued first stays as it is, not a double.
        store.append(ids[0], record(QStringLiteral("x")), at(9));
        QCOMPARE(store.waitingCount(), 3);
        QCOMPARE(store.waiting().first().record.name, QStringLiteral("学生0"));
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

    void keptProfileIsBelievedOnlyFromTheDeliveryPart_data() {
        QTest::addColumn<qint32>("asked");
        QTest::addColumn<QString>("tampering");
        QTest::addColumn<int>("outcome"); // 0 the row, 1 none, 2 refused
        QTest::newRow("the kept unit") << 1002 << QString() << 0;
        QTest::newRow("the unit kept before it") << 1001 << QString() << 1;
        QTest::newRow("another unit") << 77 << QString() << 1;
        QTest::newRow("writable by everyone") << 1002 << QStringLiteral("chmod") << 2;
        QTest::newRow("a link to another file") << 1002 << QStringLiteral("link") << 2;
        QTest::newRow("not JSON") << 1002 << QStringLiteral("garbage") << 2;
        QTest::newRow("too large") << 1002 << QStringLiteral("huge") << 2;
    }
    void keptProfileIsBelievedOnlyFromTheDeliveryPart() {
        QFETCH(qint32, asked);
        QFETCH(QString, tampering);
        QFETCH(int, outcome);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("profile"));
        writeKeptProfile(file, {1001, QStringLiteral("第一中学"), QStringLiteral("一班"), {}});
        writeKeptProfile(file, {1002, QStringLiteral("第二中学"), QStringLiteral("一班,二班"),
                                QStringLiteral("z!学号z@z#z$z%z&")});
        QVERIFY(QFileInfo(file).permissions().testFlag(QFileDevice::ReadOther));
        if (tampering == QLatin1String("chmod")) {
            QVERIFY(::chmod(QFile::encodeName(file).constData(), 0666) == 0);
        } else if (tampering == QLatin1String("link")) {
            QVERIFY(QFile::rename(file, dir.filePath(QStringLiteral("elsewhere"))));
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere")), file));
        } else if (!tampering.isEmpty()) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(tampering == QLatin1String("huge") ? QByteArray(70000, ' ') + "{}"
                                                       : QByteArray("{\"bzid\": 10"));
        }
        try {
            const std::optional<UnitRow> row = readKeptProfile(file, asked);
            QCOMPARE(row.has_value(), outcome == 0);
            QVERIFY(outcome != 2);
            if (row) {
                QCOMPARE(row->name, QStringLiteral("第二中学"));
                QCOMPARE(row->bjlist, QStringLiteral("一班,二班"));
                QCOMPARE(row->zdy, QStringLiteral("z!学号z@z#z$z%z&"));
            }
        } catch (const Failure& failure) {
            QVERIFY2(outcome == 2, qPrintable(failure.message()));
            QVERIFY2(failure.message().contains(file), qPrintable(failure.message()));
        }
        QVERIFY(!readKeptProfile(dir.filePath(QStringLiteral("none")), 1002));
    }

    // A queue file from the days when every user could write it, with what a hostile user
    // added: triggers that refuse or delete rows, a view that never ends, a row without an id.
    // The delivery part opening it runs none of it, keeps the registrations, and sets the row
    // without an id aside instead of sending it in every round.
    void queueFileRunsNothingItBrings() {
        const QString file = path(QStringLiteral("hostile.db"));
        const QString id = newId();
        {
            OfflineStore store(file);
            store.append(id, record(QStringLiteral("受害者")), at(1));
        }
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("h"));
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QSqlQuery q(db);
            for (const char* statement :
                 {"create trigger refuse before insert on queue begin "
                  "select raise(abort, 'database or disk is full'); end",
                  "create trigger vanish after update on queue begin delete from queue; end",
                  "create view forever as with recursive n(i) as (select 1 union all "
                  "select i + 1 from n) select i from n",
                  "create trigger stall before delete on queue begin "
                  "select count(*) from forever; end"})
                QVERIFY2(q.exec(QString::fromLatin1(statement)), qPrintable(q.lastError().text()));
            QVERIFY(q.exec(QStringLiteral("drop trigger refuse")));
            QVERIFY(q.exec(QStringLiteral(
                "insert into queue (djid,dwid,ip,mac,class,jsjbh,name,zdy1,zdy2,sj) values "
                "('', 1001, '', '', '', '', 'forged', '', '', '2001-01-01 00:00:00')")));
            QVERIFY(q.exec(QStringLiteral("create trigger refuse before insert on queue begin "
                                          "select raise(abort, 'database or disk is full'); end")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("h"));

        OfflineStore store(file);
        const QString next = newId();
        store.append(next, record(QStringLiteral("下一个")), at(2));
        store.noteAttempt(id, QStringLiteral("away"));
        QCOMPARE(store.waitingCount(), 2);
        const QList<QueuedRegistration> all = store.all();
        QCOMPARE(all.size(), 3);
        QVERIFY(all[1].refused);
        QCOMPARE(all[1].lastReason, QStringLiteral("no registration id"));
        QVERIFY(store.drop(id));
        QVERIFY(store.drop(next));
        QCOMPARE(store.waitingCount(), 0);
    }

    // The pick-up: each handed-over file once into the queue, then gone; a half-written file
    // left alone while it may still be written; everything else that is not a registration
    // removed without being read through (a link) or waited on (a FIFO); a user's share kept.
    void pickUpTakesEachHandedRegistrationOnce() {
        QTemporaryDir dir;
        const QString drop = dir.filePath(QStringLiteral("drop"));
        QVERIFY(QDir().mkpath(drop));
        auto put = [&](const QString& name, const QByteArray& bytes) {
            QFile f(drop + QLatin1Char('/') + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        QStringList ids;
        for (int i = 0; i < 3; ++i) {
            ids.append(newId());
            put(QStringLiteral("%1.reg").arg(i),
                OfflineDropBox::dropText(ids[i], record(QStringLiteral("学生%1").arg(i)), at(i)));
        }
        put(QStringLiteral("half.tmp"), "labcard-drop 1\nid ");
        put(QStringLiteral("bad.reg"), "labcard-drop 1\nid x\nend\n");
        put(QStringLiteral("kick-1000"), {});
        put(QStringLiteral("other"), "whatever");
        const QString secret = dir.filePath(QStringLiteral("secret"));
        put(QStringLiteral("../secret"),
            OfflineDropBox::dropText(newId(), record(QStringLiteral("别人")), at(9)));
        QVERIFY(QFile::link(secret, drop + QStringLiteral("/link.reg")));
        QVERIFY(::mkfifo(QFile::encodeName(drop + QStringLiteral("/fifo.reg")).constData(), 0600) ==
                0);

        OfflineStore store(dir.filePath(QStringLiteral("queue.db")));
        // A pick-up killed after it queued the first file, before it removed it.
        store.append(ids[0], record(QStringLiteral("学生0")), at(0), QStringLiteral("earlier"));
        const PickupRound round = pickUpHandedRegistrations(drop, store);
        QCOMPARE(round.pickedUp, 3);
        QCOMPARE(round.malformed, 3); // bad.reg, link.reg, fifo.reg
        QCOMPARE(QDir(drop).entryList(QDir::Files | QDir::System | QDir::Hidden),
                 QStringList{QStringLiteral("half.tmp")});
        QVERIFY(QFile::exists(secret));
        QHash<QString, QueuedRegistration> rows;
        for (const QueuedRegistration& row : store.waiting())
            rows.insert(row.id, row);
        QCOMPARE(rows.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(rows.contains(ids[i]));
            QCOMPARE(rows[ids[i]].record.name, QStringLiteral("学生%1").arg(i));
            QCOMPARE(rows[ids[i]].clientTime, at(i));
        }
        QCOMPARE(rows[ids[1]].owner, QString::number(::getuid()));
        QCOMPARE(rows[ids[0]].owner, QStringLiteral("earlier"));

        // One user's share: the rest waits in the folder, counted against that user.
        for (int i = 0; i < kShare; ++i)
            put(QStringLiteral("s%1.reg").arg(i),
                OfflineDropBox::dropText(newId(), record(QStringLiteral("多")), at(i % 60)));
        const PickupRound full = pickUpHandedRegistrations(drop, store);
        QCOMPARE(full.pickedUp, kShare - 2);
        QCOMPARE(full.leftForShare, 2);
        QCOMPARE(store.waitingCountOf(QString::number(::getuid())), kShare);
    }

    void damagedOrUnreadableFileIsNamed() {
        const QString garbage = path(QStringLiteral("garbage.db"));
        QFile file(garbage);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
        file.close();
        try {
            OfflineStore store(garbage);
            store.waitingCount();
            QFAIL("a file that is no database was taken");
        } catch (const Failure& failure) {
            QVERIFY2(failure.message().contains(garbage), qPrintable(failure.message()));
        }

        // Looking (labcard-admin queue show) never makes a file.
        QVERIFY_THROWS_EXCEPTION(Failure, OfflineStore(path(QStringLiteral("none.db")), false));
        QVERIFY(!QFile::exists(path(QStringLiteral("none.db"))));

        const QString locked = path(QStringLiteral("locked.db"));
        {
            OfflineStore store(locked);
            store.append(newId(), record(QStringLiteral("张三")), at(1));
        }
        // The store reads its file on a thread of its own, and root's right to read anything is
        // the calling thread's: a child process, with no database thread yet, gives that right
        // up before its store makes one, which then inherits the loss.
        enum { Named = 0, Read = 1, Unnamed = 2, Readable = 77 };
        const pid_t child = ::fork();
        if (child == 0) {
            const UnreadableFile unreadable(locked);
            if (!unreadable.active())
                ::_exit(Readable);
            try {
                OfflineStore(locked).waitingCount();
            } catch (const Failure& failure) {
                ::_exit(failure.message().contains(locked) ? Named : Unnamed);
            }
            ::_exit(Read);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        if (WEXITSTATUS(status) == Readable)
            QSKIP("the platform left the file readable");
        QCOMPARE(WEXITSTATUS(status), int(Named));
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
            QCOMPARE(rows.value(it.key()), it.value().toString(kStoredTimeFormat));
        }
    }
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
