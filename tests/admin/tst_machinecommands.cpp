/*
 * Tests the machine commands of labcard-admin by running the tool as a separate process against a
 * store file inside the test's own temporary folder. Each case can seed that file, runs one
 * command, and checks stderr, the exit code and the file. It then runs show as a second,
 * independent reading of what was stored. Shared state is the temporary folder and m_path, which
 * init() resets before every row. Rows that check the database or a refused write also build a
 * config file, mount namespaces or immutable files around the same path.
 */
#include "AdminTool.h"
#include "StoreFixture.h"

#include <QProcess>
#include <QtTest>
#include <unistd.h>

// How a refused write is brought about (refusalGivesTheSystemsReason).
enum class Refusal { FolderIsAFile, ReadOnlyMount, ImmutableFile };

// labcard-admin machine ..., run as the administrator runs it, on a store file of the test's own.
class TestMachineCommands : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The store path sits in a labcard subfolder that init() never creates, so the first write on
    // a new computer has to create that folder itself.
    QString m_path;

    using Run = AdminRun;

    // The before arguments, such as --config FILE, go ahead of "machine". LABCARD_MACHINE_STORE
    // points the tool at m_path, so no run touches a store outside the temporary folder.
    Run admin(const QStringList& args, const QStringList& before = {}) {
        return runAdmin(before + QStringList{QStringLiteral("machine")} + args,
                        {{QStringLiteral("LABCARD_MACHINE_STORE"), m_path}});
    }

private slots:
    void init() {
        QVERIFY(m_dir.isValid());
        // Emptying and recreating the folder before every row lets each row start with no store
        // file and no leftover config.
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        m_path = m_dir.filePath(QStringLiteral("labcard/machine.reg"));
    }

    void commands_data() {
        QTest::addColumn<QByteArray>("store"); // empty: no store file yet
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("err"); // %1 stands for the store file
        QTest::addColumn<QString>("shownAfter");

        // The output of show when neither value is stored; rows that start with no store compare
        // against it.
        const QString none = QStringLiteral("dwid: (not set)\nregjsjbh: (not set)\n");
        const QByteArray both = storeText(
            {QStringLiteral("\"dwid\"=dword:000003e9"), QStringLiteral("\"regjsjbh\"=\"A-12\"")});
        // The seeded dword 000003e9 is hexadecimal for 1001, so show prints it in decimal.
        const QString bothShown = QStringLiteral("dwid: 1001\nregjsjbh: \"A-12\"\n");
        // A wrong command line: one line, and where the commands are.
        const QString kSeeHelp = QStringLiteral("see labcard-admin --help for the commands\n");
        // The range is that of a signed 32-bit integer; %1 is filled with the rejected argument.
        const QString badUnit = QStringLiteral("labcard-admin: the unit must be a whole number "
                                               "from -2147483648 to 2147483647, not \"%1\"\n") +
                                kSeeHelp;

        QTest::newRow("show on a new computer")
            << QByteArray() << QStringList{QStringLiteral("show")} << 0 << QString() << none;
        QTest::newRow("show both")
            << both << QStringList{QStringLiteral("show")} << 0 << QString() << bothShown;
        QTest::newRow("set-unit on a new computer")
            << QByteArray() << QStringList{QStringLiteral("set-unit"), QStringLiteral("1001")} << 0
            << QString() << QStringLiteral("dwid: 1001\nregjsjbh: (not set)\n");
        QTest::newRow("set-unit keeps the computer number")
            << both << QStringList{QStringLiteral("set-unit"), QStringLiteral("-7")} << 0
            << QString() << QStringLiteral("dwid: -7\nregjsjbh: \"A-12\"\n");
        QTest::newRow("set-unit not a number")
            << both << QStringList{QStringLiteral("set-unit"), QStringLiteral("12ab")} << 2
            << badUnit.arg(QStringLiteral("12ab")) << bothShown;
        // 2147483648 is one past the largest allowed unit, so the tool refuses it with exit code
        // 2. Because the store was empty, commands() also checks that the refusal did not create
        // the file.
        QTest::newRow("set-unit beyond 32 bits")
            << QByteArray() << QStringList{QStringLiteral("set-unit"), QStringLiteral("2147483648")}
            << 2 << badUnit.arg(QStringLiteral("2147483648")) << none;
        QTest::newRow("set-computer-no trims blanks")
            << both << QStringList{QStringLiteral("set-computer-no"), QStringLiteral("  机房-01 ")}
            << 0 << QString() << QStringLiteral("dwid: 1001\nregjsjbh: \"机房-01\"\n");
        // What is written is read back the same, marks that look like a byte order mark included.
        QTest::newRow("set-computer-no starting with U+FEFF")
            << both << QStringList{QStringLiteral("set-computer-no"), QStringLiteral("\uFEFFA-17")}
            << 0 << QString() << QStringLiteral("dwid: 1001\nregjsjbh: \"\uFEFFA-17\"\n");
        QTest::newRow("set-computer-no starting with U+FFFE")
            << both << QStringList{QStringLiteral("set-computer-no"), QStringLiteral("\uFFFEA-17")}
            << 0 << QString() << QStringLiteral("dwid: 1001\nregjsjbh: \"\uFFFEA-17\"\n");
        // The lock screen refuses a number of more than 10 bytes at every submission.
        QTest::newRow("set-computer-no beyond 10 bytes")
            << both
            << QStringList{QStringLiteral("set-computer-no"), QStringLiteral("ABCDEFGHIJKL")} << 2
            << QStringLiteral("labcard-admin: the computer number \"ABCDEFGHIJKL\" takes 12 bytes "
                              "of the Chinese code page; the lock screen takes at most 10\n") +
                   kSeeHelp
            << bothShown;
        // Exactly at the limit: the two Chinese characters take two bytes each and the six others
        // one each, 10 in all, so the value is accepted.
        QTest::newRow("set-computer-no of 10 bytes")
            << both << QStringList{QStringLiteral("set-computer-no"), QStringLiteral("机房-01234")}
            << 0 << QString() << QStringLiteral("dwid: 1001\nregjsjbh: \"机房-01234\"\n");
        QTest::newRow("set-computer-no empty")
            << both << QStringList{QStringLiteral("set-computer-no"), QString()} << 0 << QString()
            << QStringLiteral("dwid: 1001\nregjsjbh: \"\"\n");
        QTest::newRow("show a unit of the wrong type")
            << storeText(
                   {QStringLiteral("\"dwid\"=\"1001\""), QStringLiteral("\"regjsjbh\"=\"A-12\"")})
            << QStringList{QStringLiteral("show")} << 1
            << QStringLiteral("labcard-admin: Invalid data type for 'dwid'\n")
            << QStringLiteral("dwid: (unreadable)\nregjsjbh: \"A-12\"\n");
        // %1 is replaced in commands() with m_path, the store file being read.
        const QString damaged =
            QStringLiteral("labcard-admin: Machine settings store \"%1\", line 4: "
                           "unknown value type \"dwrod\"\n");
        // The damaged store is refused with exit code 1 and left byte for byte as seeded. Show
        // then reports both values as unreadable, because the whole file fails to parse.
        QTest::newRow("set-unit on a damaged store")
            << storeText({QStringLiteral("\"dwid\"=dwrod:2a")})
            << QStringList{QStringLiteral("set-unit"), QStringLiteral("5")} << 1 << damaged
            << QStringLiteral("dwid: (unreadable)\nregjsjbh: (unreadable)\n");
        QTest::newRow("unknown command")
            << both << QStringList{QStringLiteral("set-dwid"), QStringLiteral("5")} << 2
            << QStringLiteral("labcard-admin: machine takes show, set-unit N or set-computer-no "
                              "TEXT\n") +
                   kSeeHelp
            << bothShown;
    }
    // An empty store column means no file is written, which models a computer that was never set
    // up.
    void commands() {
        QFETCH(QByteArray, store);
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, err);
        QFETCH(QString, shownAfter);
        if (!store.isEmpty()) {
            // The fixture creates the labcard subfolder only when it seeds a file, so rows with no
            // store still test that the tool creates it.
            QDir().mkpath(QFileInfo(m_path).path());
            writeFile(m_path, store);
        }

        const Run run = admin(args);
        // Only expectations containing %1 go through arg(), since arg() on a string without a
        // placeholder would print a warning.
        QCOMPARE(run.err, err.contains(QLatin1String("%1")) ? err.arg(m_path) : err);
        QCOMPARE(run.exitCode, exitCode);
        // A failed command must leave an existing store unchanged, not half-rewritten.
        if (exitCode != 0 && !store.isEmpty())
            QVERIFY(readFile(m_path) == store);

        const Run shown = admin({QStringLiteral("show")});
        QCOMPARE(shown.out, shownAfter);
        if (store.isEmpty() && (exitCode != 0 || args.first() == QLatin1String("show")))
            QVERIFY(!QFile::exists(m_path)); // showing and refusing never create the store
    }

    // set-unit says what it stored and whether the database knows the unit: one it does not know
    // puts the enrolment panel up at every start.
    void setUnitSaysWhatTheDatabaseKnows_data() {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<bool>("database");
        QTest::addColumn<QString>("said");
        QTest::newRow("a unit of the database")
            << "1001" << true
            << "this computer's unit is now 1001\nthe database knows it: 示范学校\n";
        QTest::newRow("no such unit")
            << "9999" << true
            << "this computer's unit is now 9999\nwarning: unit 9999 is not in the database's "
               "table dw (labcard-admin unit list shows the units): the lock screen shows the "
               "enrolment panel until it is\n";
        QTest::newRow("no database") << "1001" << false
                                     << "this computer's unit is now 1001\nnot checked against "
                                        "the database: ";
    }
    // The config points at an SQLite file that exists only when init has been run. That lets one
    // row see a missing database while the store itself stays in m_path.
    void setUnitSaysWhatTheDatabaseKnows() {
        QFETCH(QString, unit);
        QFETCH(bool, database);
        QFETCH(QString, said);
        const QString config = m_dir.filePath(QStringLiteral("labcard.conf"));
        // missing.db is never created, so the set-unit check against the database cannot run in
        // the third row.
        writeFile(config, database ? "Database=sqlite\nSqlitePath=units.db\n"
                                   : "Database=sqlite\nSqlitePath=missing.db\n");
        const QStringList withConfig = {QStringLiteral("--config"), config};
        if (database) {
            // init creates the database and unit add enters 1001, named 示范学校. That makes 1001
            // known and 9999 unknown to the table dw.
            QCOMPARE(runAdmin(withConfig + QStringList{QStringLiteral("init")}, {}).exitCode, 0);
            QCOMPARE(
                runAdmin(withConfig + QStringList{QStringLiteral("unit"), QStringLiteral("add"),
                                                  QStringLiteral("1001"), QStringLiteral("--name"),
                                                  QStringLiteral("示范学校")},
                         {})
                    .exitCode,
                0);
        }
        const Run run = admin({QStringLiteral("set-unit"), unit}, withConfig);
        QCOMPARE(run.exitCode, 0);
        // startsWith is used because the no-database row fixes only the prefix; the reason printed
        // after "not checked against the database: " is not compared.
        QVERIFY2(run.out.startsWith(said), qPrintable(run.out));
        // Show is run without --config and still sees the unit, so the value lives in the store,
        // not in the database.
        QCOMPARE(admin({QStringLiteral("show")}).out,
                 QStringLiteral("dwid: %1\nregjsjbh: (not set)\n").arg(unit));
    }

    // A refused write says the system's reason, not a guess at missing rights: the store's
    // folder is a file, the store lies on a read-only file system (a read-only bind mount in a
    // mount namespace of its own), or the store file is immutable (chattr +i). The last two need
    // root.
    void refusalGivesTheSystemsReason_data() {
        QTest::addColumn<int>("refusal");
        QTest::addColumn<QString>("reason");
        QTest::newRow("the folder is a file")
            << int(Refusal::FolderIsAFile) << QStringLiteral("Not a directory");
        QTest::newRow("read-only file system")
            << int(Refusal::ReadOnlyMount) << QStringLiteral("Read-only file system");
        QTest::newRow("immutable store file")
            << int(Refusal::ImmutableFile) << QStringLiteral("Operation not permitted");
    }
    // Each row makes the same set-unit 5 fail and expects the system's own error text after the
    // store path.
    void refusalGivesTheSystemsReason() {
        QFETCH(int, refusal);
        QFETCH(QString, reason);
        const QString folder = QFileInfo(m_path).path();
        if (refusal == int(Refusal::FolderIsAFile)) {
            // A plain file takes the place of the store's folder, so opening m_path fails with
            // "Not a directory" and no root is needed.
            writeFile(folder, "not a folder");
        } else {
            // A mount namespace and chattr both need root, so the other two rows are skipped for
            // an ordinary user.
            if (::geteuid() != 0)
                QSKIP("needs root");
            QDir().mkpath(folder);
            // A store file with dwid 1001 exists before the refused write, so the file being
            // written already exists.
            writeFile(m_path, storeText({QStringLiteral("\"dwid\"=dword:000003e9")}));
        }
        // chattr fails where the file system has no immutable attribute; the row is then skipped
        // instead of failing.
        if (refusal == int(Refusal::ImmutableFile) &&
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), m_path}) != 0)
            QSKIP("the file system has no immutable files");
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LABCARD_MACHINE_STORE"), m_path);
        env.insert(QStringLiteral("STORE_FOLDER"), folder);
        // The tool's path comes from LABCARD_ADMIN and reaches sh as $ADMIN, quoted in the
        // command, so a path with spaces still runs.
        env.insert(QStringLiteral("ADMIN"), qEnvironmentVariable("LABCARD_ADMIN"));
        process.setProcessEnvironment(env);
        const QString command = QStringLiteral("\"$ADMIN\" machine set-unit 5");
        // unshare --mount gives sh a mount namespace of its own. The folder is bound onto itself
        // and then remounted read-only, so only this process sees it read-only. The && chain runs
        // the tool only if both mounts succeed.
        if (refusal == int(Refusal::ReadOnlyMount))
            process.start(QStringLiteral("unshare"),
                          {QStringLiteral("--mount"), QStringLiteral("sh"), QStringLiteral("-c"),
                           QStringLiteral("mount --bind \"$STORE_FOLDER\" \"$STORE_FOLDER\" && "
                                          "mount -o remount,bind,ro \"$STORE_FOLDER\" && ") +
                               command});
        else
            process.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
        const bool finished = process.waitForFinished(60000);
        // The immutable flag is cleared before QVERIFY, so a failed or timed-out run does not
        // leave a file the temporary folder cannot delete.
        if (refusal == int(Refusal::ImmutableFile))
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_path});
        QVERIFY(finished);
        // The message names the registry-style key, the store path and the errno text from the
        // row, all compared exactly.
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
                 QStringLiteral("labcard-admin: cannot open the machine settings "
                                "(SOFTWARE\\quorin) for writing: %1: %2\n")
                     .arg(m_path, reason));
        QCOMPARE(process.exitCode(), 1);
    }

    // The usage puts [--config FILE] before every command; the machine commands ignore it.
    void configBeforeMachineCommand() {
        // The --config file does not exist; the run still succeeds with no error output, which
        // shows the machine commands never read it.
        const Run run = admin({QStringLiteral("set-unit"), QStringLiteral("12")},
                              {QStringLiteral("--config"), m_dir.filePath(QStringLiteral("none"))});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(admin({QStringLiteral("show")}).out,
                 QStringLiteral("dwid: 12\nregjsjbh: (not set)\n"));
    }
};

QTEST_GUILESS_MAIN(TestMachineCommands)
#include "tst_machinecommands.moc"
