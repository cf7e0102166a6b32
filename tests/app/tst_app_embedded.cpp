// The embedded database of a lab computer belongs to the system: a user who may not write the
// SQLite file registers through the system's delivery part. The program shows the panel from the
// profile that part keeps, hands each registration over through the real drop helper and asks
// for a round; the round (as labcard-admin queue deliver runs it) makes each one a row. Run as
// root the test may write every file, so there the program is told which way it takes; the
// desktop test runs it as an ordinary user against a file that user may not write.
#include "AppTestSupport.h"
#include "TestEnvironment.h"

#include "screens/TForm1.h"
#include "screens/TForm2.h"
#include "services/database/EmbeddedDatabase.h"
#include "services/database/RecordDatabase.h"
#include "services/offline/OfflineLayout.h"
#include "services/offline/OfflineStore.h"
#include "services/offline/OfflineSystemRound.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <unistd.h>

namespace {

int handedOverCount() {
    return QDir(OfflineLayout::standard().dropFolder())
        .entryList({QStringLiteral("*.reg")}, QDir::Files)
        .size();
}

// Whether a labcard asked the delivery part for a round (and forgets the request).
bool roundAsked() {
    const QDir drop(OfflineLayout::standard().dropFolder());
    const QStringList kicks = drop.entryList({QStringLiteral("kick-*")}, QDir::Files);
    for (const QString& kick : kicks)
        QFile::remove(drop.filePath(kick));
    return !kicks.isEmpty();
}

} // namespace

class TestEmbeddedThroughSystem : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestDatabase> m_db;

    // One round of the system's delivery part on the embedded file.
    SystemRound deliverAsTheSystem() {
        const OfflineLayout layout = OfflineLayout::standard();
        OfflineStore store(layout.queueFile());
        RecordDatabase database(m_db->connection());
        return runSystemRound(layout, store, database, 1001);
    }

    std::unique_ptr<Program> program() {
        ProgramParts parts;
        parts.host = std::make_unique<FixedHost>();
        parts.browser = std::make_unique<RecordingBrowser>();
        parts.startUpPatience = noStartUpWait();
        parts.throughSystemPart = true;
        return makeProgram(m_db->connection(), m_dir->path(), std::move(parts));
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("offline/drop"))));
        qputenv("LABCARD_OFFLINE_DIR", m_dir->filePath(QStringLiteral("offline")).toLocal8Bit());
        qputenv("LABCARD_DROP_HELPER",
                (qEnvironmentVariable("LABCARD_BINARY_DIR") + QStringLiteral("/labcard-drop"))
                    .toLocal8Bit());
        m_db = StandardUnit::enrolledDatabase(TestDatabase::Sqlite, m_dir->path(),
                                              QStringLiteral("embedded"),
                                              StandardUnit::kCustomFieldsAndLinkCaption);
        storeString(kComputerNoValue, QStringLiteral("A7"));
    }
    void cleanup() {
        m_db.reset();
        m_dir.reset();
        qunsetenv("LABCARD_OFFLINE_DIR");
        qunsetenv("LABCARD_DROP_HELPER");
    }

    // Which way a user's labcard takes: only the embedded file the user may not write, with the
    // hand-over installed, goes through the system.
    void wayChosen_data() {
        QTest::addColumn<QString>("database");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<bool>("helper");
        QTest::addColumn<bool>("throughSystem");
        QTest::newRow("embedded file the user may write") << "sqlite" << true << true << false;
        QTest::newRow("embedded file the user may not write") << "sqlite" << false << true << true;
        QTest::newRow("no hand-over installed") << "sqlite" << false << false << false;
        QTest::newRow("no such file: the direct way names it")
            << "missing" << true << true << false;
        QTest::newRow("a server") << "odbc" << true << true << false;
    }
    void wayChosen() {
        QFETCH(QString, database);
        QFETCH(bool, writable);
        QFETCH(bool, helper);
        QFETCH(bool, throughSystem);
        ConnectionSettings connection = m_db->connection();
        if (database == QLatin1String("missing"))
            connection.sqlitePath = m_dir->filePath(QStringLiteral("none.db"));
        if (database == QLatin1String("odbc")) {
            connection.kind = DatabaseKind::Odbc;
            connection.odbcConnectionString = QStringLiteral("DRIVER={none}");
        }
        if (!writable) {
            if (geteuid() == 0)
                QSKIP("root may write every file (the desktop test runs this as a lab user)");
            QVERIFY(QFile::setPermissions(connection.sqlitePath, QFileDevice::ReadOwner));
        }
        OfflineLayout layout = OfflineLayout::standard();
        if (!helper)
            layout.dropHelper = m_dir->filePath(QStringLiteral("no-helper"));
        QCOMPARE(registersThroughSystemPart(connection, layout), throughSystem);
    }

    // Start-up, registration and re-registration through the system: the row arrives with the
    // round, once, with what the user typed; the user sees no trace of the way it took.
    void registersThroughTheDeliveryPart() {
        {
            // Nothing kept yet (a fresh installation): a round is asked for, and without one
            // the start-up ends as without a server, saying so.
            DialogLog log;
            auto p = program();
            QVERIFY(!p->start());
            QCOMPARE(log.count(DialogKind::ConnectionFailure), 1);
            QVERIFY(roundAsked());
        }
        QVERIFY(deliverAsTheSystem().profileKept);

        DialogLog log;
        auto p = program();
        QVERIFY(p->start());
        TForm1& f1 = p->form1();
        QVERIFY(f1.Panel1->isVisible());
        QCOMPARE(f1.Label3->text(), QStringLiteral("第一中学"));
        QCOMPARE(f1.Edit1->text(), QStringLiteral("A7"));
        QVERIFY(!f1.isServerAwayShown());
        QVERIFY(roundAsked());

        for (const QString& name : {QStringLiteral("张三"), QStringLiteral("李四")}) {
            f1.Edit6->setText(QStringLiteral("一班"));
            f1.Edit2->setText(name);
            f1.Edit4->setText(QStringLiteral("s1"));
            f1.SpeedButton2Click();
            QVERIFY(p->form2().isVisible());
            QVERIFY(!f1.isVisible());
            QVERIFY(!p->form2().isWaitingMarkShown());
            QCOMPARE(handedOverCount(), 1);
            QVERIFY(roundAsked());
            QVERIFY(m_db->rows().isEmpty() || m_db->rows().last().name.toString() != name);

            const SystemRound round = deliverAsTheSystem();
            QCOMPARE(round.delivery.delivered, 1);
            QCOMPARE(handedOverCount(), 0);
            const JlRow row = m_db->rows().last();
            QCOMPARE(row.name.toString(), name);
            QCOMPARE(row.klass.toString(), QStringLiteral("一班"));
            QCOMPARE(row.jsjbh.toString(), QStringLiteral("A7"));
            QCOMPARE(row.zdy1.toString(), QStringLiteral("s1"));
            QCOMPARE(row.dwid.toInt(), 1001);

            p->form2().SpeedButton1Click();
            QVERIFY(f1.isVisible());
            QVERIFY(f1.Panel1->isVisible());
        }
        QCOMPARE(m_db->rows().size(), 2);
        QVERIFY2(log.boxes.isEmpty(), qPrintable(log.texts().join(QLatin1Char('\n'))));
    }

    // A hand-over that fails (the helper gone) leaves the user at the lock screen with
    // everything typed, told as when the server cannot be reached; nothing is written.
    void failedHandOverIsTold() {
        QVERIFY(deliverAsTheSystem().profileKept);
        DialogLog log;
        qputenv("LABCARD_DROP_HELPER", m_dir->filePath(QStringLiteral("gone")).toLocal8Bit());
        auto q = program();
        QVERIFY(q->start());
        TForm1& f1 = q->form1();
        f1.Edit6->setText(QStringLiteral("一班"));
        f1.Edit2->setText(QStringLiteral("张三"));
        f1.SpeedButton2Click();
        QVERIFY(f1.isVisible());
        QVERIFY(!q->form2().isVisible());
        QCOMPARE(f1.Edit2->text(), QStringLiteral("张三"));
        QCOMPARE(log.count(DialogKind::ConnectionFailure), 1);
        QCOMPARE(handedOverCount(), 0);
        QVERIFY(m_db->rows().isEmpty());
    }
};

QTEST_MAIN(TestEmbeddedThroughSystem)
#include "tst_app_embedded.moc"
