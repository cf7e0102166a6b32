#include "services/Failure.h"
#include "services/settings/InstallationSettings.h"
#include "services/settings/SettingsFileRights.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

// The installation settings file is read only when nobody but root and its owner can change it,
// nor the folders and links on the way to it: another user could otherwise set the browser
// command that runs for whoever registers, or point labcard at a database of their own.
namespace {

constexpr uid_t kNobody = 65534;

QString refusal(const QString& path) {
    try {
        checkSettingsFileRights(path);
    } catch (const SettingsError& error) {
        return error.message();
    }
    return {};
}

} // namespace

class TestSettingsFileRights : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // The settings file lies in <case>/conf/labcard.conf and is reached through <case>/link
    // when a link is asked for. "other" entries belong to the user nobody (root only).
    void rights_data() {
        QTest::addColumn<int>("fileMode");
        QTest::addColumn<bool>("otherFile");
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<bool>("otherFolder");
        QTest::addColumn<int>("link");        // 0: none; 1: the user's own link; 2: nobody's link
        QTest::addColumn<QString>("refused"); // empty: accepted; {file}, {folder}, {link}

        QTest::newRow("only the owner writes") << 0644 << false << 0755 << false << 0 << QString();
        QTest::newRow("nobody writes") << 0444 << false << 0555 << false << 0 << QString();
        QTest::newRow("group may write the file")
            << 0664 << false << 0755 << false << 0
            << QStringLiteral("the file {file} may be written by its group (mode 0664)");
        QTest::newRow("everyone may write the file")
            << 0666 << false << 0755 << false << 0
            << QStringLiteral("the file {file} may be written by every user (mode 0666)");
        QTest::newRow("group may write the folder")
            << 0644 << false << 0775 << false << 0
            << QStringLiteral("the folder {folder} may be written by its group (mode 0775)");
        QTest::newRow("everyone may write the folder")
            << 0644 << false << 0777 << false << 0
            << QStringLiteral("the folder {folder} may be written by every user (mode 0777)");
        QTest::newRow("a link of the user's own")
            << 0644 << false << 0755 << false << 1 << QString();
        QTest::newRow("a link to a file everyone may write")
            << 0666 << false << 0755 << false << 1
            << QStringLiteral("the file {file} may be written by every user (mode 0666)");
        // Needs root to give entries to another user.
        QTest::newRow("the file belongs to another user")
            << 0644 << true << 0755 << false << 0
            << QStringLiteral("the file {file} belongs to nobody (uid 65534), who is not root");
        QTest::newRow("the folder belongs to another user")
            << 0644 << false << 0755 << true << 0
            << QStringLiteral("the folder {folder} belongs to nobody (uid 65534), who is not root");
        QTest::newRow("a sticky folder of another user")
            << 0644 << false << 01777 << true << 0
            << QStringLiteral("the folder {folder} belongs to nobody (uid 65534), who is not root");
        QTest::newRow("a sticky folder of root")
            << 0644 << false << 01777 << false << 0 << QString();
        QTest::newRow("a link of another user")
            << 0644 << false << 0755 << false << 2
            << QStringLiteral("the link {link} belongs to nobody (uid 65534), who is not root");
    }
    void rights() {
        QFETCH(int, fileMode);
        QFETCH(bool, otherFile);
        QFETCH(int, folderMode);
        QFETCH(bool, otherFolder);
        QFETCH(int, link);
        QFETCH(QString, refused);
        const bool root = ::geteuid() == 0;
        if (!root && (otherFile || otherFolder || link == 2 || (folderMode & 01000)))
            QSKIP("giving entries to another user, or to root, needs root");

        const QString base = m_dir.filePath(QString::fromUtf8(QTest::currentDataTag()));
        const QString folder = base + QStringLiteral("/conf");
        const QString file = folder + QStringLiteral("/labcard.conf");
        QVERIFY(QDir().mkpath(folder));
        QFile settings(file);
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("Database=sqlite\nSqlitePath=labcard.db\n");
        settings.close();
        const QByteArray nativeFile = QFile::encodeName(file);
        const QByteArray nativeFolder = QFile::encodeName(folder);
        QCOMPARE(::chmod(nativeFile.constData(), mode_t(fileMode)), 0);
        if (otherFile)
            QCOMPARE(::chown(nativeFile.constData(), kNobody, kNobody), 0);
        if (otherFolder)
            QCOMPARE(::chown(nativeFolder.constData(), kNobody, kNobody), 0);
        QCOMPARE(::chmod(nativeFolder.constData(), mode_t(folderMode)), 0);
        QString path = file;
        if (link != 0) {
            path = base + QStringLiteral("/link");
            QVERIFY(QFile::link(QStringLiteral("conf/labcard.conf"), path));
            if (link == 2)
                QCOMPARE(::lchown(QFile::encodeName(path).constData(), kNobody, kNobody), 0);
        }

        const QString seen = refusal(path);
        if (refused.isEmpty()) {
            QCOMPARE(seen, QString());
            // And the file is then read as usual.
            QCOMPARE(InstallationSettings::load(path).connection.sqlitePath,
                     QFileInfo(path).absolutePath() + QStringLiteral("/labcard.db"));
        } else {
            QVERIFY2(seen.startsWith(path +
                                     QStringLiteral(": the installation settings file is "
                                                    "refused: ") +
                                     QString(refused)
                                         .replace(QStringLiteral("{file}"), file)
                                         .replace(QStringLiteral("{folder}"), folder)
                                         .replace(QStringLiteral("{link}"), path)),
                     qPrintable(seen));
            QVERIFY_THROWS_EXCEPTION(SettingsError, InstallationSettings::load(path));
        }
    }

    // A settings file straight in /tmp, as the tests of labcard make them: /tmp belongs to root
    // and is sticky, so no other user can remove or replace the file there.
    void fileInTheTemporaryFolder() {
        QTemporaryFile settings(QDir::tempPath() + QStringLiteral("/labcard-XXXXXX.conf"));
        QVERIFY(settings.open());
        settings.write("Database=sqlite\nSqlitePath=labcard.db\n");
        settings.close();
        QCOMPARE(refusal(settings.fileName()), QString());
        QVERIFY(settings.setPermissions(settings.permissions() | QFileDevice::WriteOther));
        QVERIFY(
            refusal(settings.fileName()).contains(QStringLiteral("may be written by every user")));
    }
};

QTEST_GUILESS_MAIN(TestSettingsFileRights)
#include "tst_settings_file_rights.moc"
