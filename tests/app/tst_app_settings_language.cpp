// A fault in the installation settings, as the real labcard program tells it: in the language the
// file asks for wherever its Language line stands, and in the system's language where the file
// cannot tell.
#include "services/Language.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString translated(Language language, const char* source) {
    applyLanguage(language);
    return QCoreApplication::translate("InstallationSettings", source);
}

} // namespace

class TestSettingsLanguage : public QObject {
    Q_OBJECT
private:
    // What labcard tells before it ends: the line its log gets, the same text as its error box.
    // The box waits for a click that never comes here, so the program is stopped once the line
    // is out.
    static QString faultTold(const QString& configPath, const QString& locale) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_NUMERIC"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("LANG"), locale);
        env.insert(QStringLiteral("LABCARD_CONFIG"), configPath);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess labcard;
        labcard.setProcessEnvironment(env);
        labcard.start(qEnvironmentVariable("LABCARD_BINARY_DIR") + QStringLiteral("/labcard"), {});
        if (!labcard.waitForStarted(10000))
            return QStringLiteral("(labcard did not start)");
        // Qt may warn about the platform first; the fault is the line that names the file.
        const auto faultLine = [&](const QString& output) {
            for (const QString& line : output.split(QLatin1Char('\n'))) {
                if (line.contains(QDir::toNativeSeparators(configPath)))
                    return line;
            }
            return QString();
        };
        QByteArray output;
        const QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && labcard.state() == QProcess::Running &&
               (!output.endsWith('\n') || faultLine(QString::fromUtf8(output)).isEmpty())) {
            labcard.waitForReadyRead(200);
            output += labcard.readAllStandardError();
        }
        labcard.kill();
        labcard.waitForFinished(10000);
        output += labcard.readAllStandardError();
        return faultLine(QString::fromUtf8(output));
    }

private slots:
    void cleanup() { applyLanguage(Language::Chinese); }

    void faultIsToldInTheSettingsLanguage_data() {
        QTest::addColumn<QByteArray>("content"); // empty: no settings file at all
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("fault"); // the fault's text as written in the sources

        const QString chinese = QStringLiteral("zh_CN.UTF-8");
        const QString english = QStringLiteral("en_GB.UTF-8");
        const int zh = int(Language::Chinese);
        const int en = int(Language::English);
        const QString coverFault = QStringLiteral("CoverAllScreens must be on or off");
        const QString keyFault = QStringLiteral("unknown key (known keys: %1)");
        const QString languageFault = QStringLiteral("Language must be zh or en");

        // The file's Language line wins over the system's locale, before or after the fault.
        QTest::newRow("en before the fault")
            << QByteArray("Language=en\nSqlitePath=a.db\nCoverAllScreens=maybe\n") << chinese << en
            << coverFault;
        QTest::newRow("en after the fault")
            << QByteArray("SqlitePath=a.db\nCoverAllScreens=maybe\nLanguage = en\n") << chinese
            << en << coverFault;
        QTest::newRow("en after an unknown key")
            << QByteArray("Colour=blue\nSqlitePath=a.db\n# English\nLanguage=en\n") << chinese << en
            << keyFault;
        QTest::newRow("zh on an English system")
            << QByteArray("SqlitePath=a.db\nCoverAllScreens=maybe\nLanguage=zh\n") << english << zh
            << coverFault;
        // Without a Language line the program runs in Chinese, and says so in Chinese.
        QTest::newRow("no Language line on an English system")
            << QByteArray("SqlitePath=a.db\nCoverAllScreens=maybe\n") << english << zh
            << coverFault;
        // A Language line that says nothing the program knows: the system's language.
        QTest::newRow("Language=fr on an English system")
            << QByteArray("Language=fr\nSqlitePath=a.db\n") << english << en << languageFault;
        QTest::newRow("Language=fr on a Chinese system")
            << QByteArray("Language=fr\nSqlitePath=a.db\n") << chinese << zh << languageFault;
        QTest::newRow("Language=fr after an unknown key, English system")
            << QByteArray("Colour=blue\nSqlitePath=a.db\nLanguage=fr\n") << english << en
            << keyFault;
        QTest::newRow("no file on an English system")
            << QByteArray() << english << en
            << QStringLiteral("%1: the installation settings file is missing");
        QTest::newRow("no file on a Chinese system")
            << QByteArray() << chinese << zh
            << QStringLiteral("%1: the installation settings file is missing");
    }
    void faultIsToldInTheSettingsLanguage() {
        QFETCH(QByteArray, content);
        QFETCH(QString, locale);
        QFETCH(int, language);
        QFETCH(QString, fault);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("labcard.conf"));
        if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        const QByteArray source = fault.toUtf8();
        const QString expected = translated(Language(language), source.constData());
        const QString other =
            translated(language == int(Language::English) ? Language::Chinese : Language::English,
                       source.constData());
        QVERIFY2(expected != other, "the fault has no translation of its own");
        // The placeholders (the file's name, the list of keys) are left out of the comparison.
        const QString told = faultTold(path, locale);
        for (const QString& piece :
             expected.split(QRegularExpression(QStringLiteral("%\\d")), Qt::SkipEmptyParts))
            QVERIFY2(told.contains(piece), qPrintable(told));
        QVERIFY2(!told.isEmpty(), "labcard told no fault naming its settings file");
    }
};

QTEST_GUILESS_MAIN(TestSettingsLanguage)
#include "tst_app_settings_language.moc"
