/*
 * Reads the installation settings file into InstallationSettings. The file is UTF-8 text of
 * Key=Value lines, with # comments. load gets the text through readSettingsText, SettingsEntries
 * splits it into known keys with their line numbers, readConnection picks the database kind, and
 * the remaining keys are read one by one; the first problem throws SettingsError naming the file
 * and, where there is one, the line. languageIn is a separate, lenient pass that only looks for
 * Language.
 */
#include "services/settings/InstallationSettings.h"

#include "services/Failure.h"
#include "services/database/OdbcConnectionString.h"
#include "services/settings/SettingsFileRights.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

namespace {

struct Entry {
    QString value;
    int line = 0;
};

int parseSeconds(const QString& value, bool* ok) {
    bool numeric = false;
    const int seconds = value.toInt(&numeric);
    *ok = numeric && !value.isEmpty() && value.at(0).isDigit() && seconds >= 1 && seconds <= 3600;
    return seconds;
}

// The file's text: UTF-8, without a byte order mark. False when the bytes are not UTF-8.
bool decodeSettingsText(const QByteArray& bytes, QString* text) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    *text = decoder(bytes);
    // Bytes that are not valid UTF-8 set the decoder's error flag, and the whole file is refused
    // instead of being read with replacement characters.
    if (decoder.hasError())
        return false;
    // A leading U+FEFF is dropped, so the first key on the first line still matches.
    if (text->startsWith(QChar(0xFEFF)))
        text->remove(0, 1);
    return true;
}

// The key of a trimmed Key=Value line, or an empty text for a line without "=".
QString keyOf(const QString& line) {
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    // Only the first "=" splits the line. ConnectionString=Server=a;Uid=b gives the key
    // ConnectionString and the value Server=a;Uid=b.
    return equals < 0 ? QString() : line.left(equals).trimmed();
}

QString valueOf(const QString& line) {
    return line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
}

bool isComment(const QString& line) {
    return line.isEmpty() || line.startsWith(QLatin1Char('#'));
}

} // namespace

std::optional<Language> InstallationSettings::languageIn(const QString& path) {
    QFile file(path);
    // A file that cannot be opened or decoded gives nullopt. A readable file with no Language line
    // gives Chinese.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QString text;
    if (!decodeSettingsText(file.readAll(), &text))
        return std::nullopt;
    // No other line is checked here and the first Language line decides; a repeated key that load
    // would refuse is never reached.
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (isComment(line) || keyOf(line) != QLatin1String("Language"))
            continue;
        Language language = Language::Chinese;
        if (!languageFromCode(valueOf(line), &language))
            return std::nullopt;
        return language;
    }
    return Language::Chinese;
}

QString InstallationSettings::defaultPath() {
    // A non-empty LABCARD_CONFIG overrides the platform default. On Windows the default is
    // labcard.conf beside the executable.
    QString fromEnvironment = qEnvironmentVariable("LABCARD_CONFIG");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
#ifdef Q_OS_WIN
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("labcard.conf"));
#else
    return QStringLiteral("/etc/labcard/labcard.conf");
#endif
}

namespace {

// Reads the file's text, refusing a missing, unreadable, wrongly owned or non-UTF-8 file.
QString readSettingsText(const QString& path, const QString& name) {
    QFile file(path);
    if (!file.exists())
        throw SettingsError(
            QCoreApplication::translate("InstallationSettings",
                                        "%1: the installation settings file is missing")
                .arg(name));
    // The rights are checked before the file is opened, so a readable file with the wrong owner or
    // rights is still refused.
    checkSettingsFileRights(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SettingsError(
            QCoreApplication::translate("InstallationSettings",
                                        "%1: the installation settings file cannot be read: %2")
                .arg(name, file.errorString()));
    QString text;
    if (!decodeSettingsText(file.readAll(), &text))
        throw SettingsError(
            QCoreApplication::translate("InstallationSettings",
                                        "%1: the installation settings file is not UTF-8 text")
                .arg(name));
    return text;
}

// The file's Key=Value lines, each with its line number, and the faults told against them.
class SettingsEntries {
public:
    SettingsEntries(const QString& name, const QString& text) : m_name(name) { split(text); }

    const QString& fileName() const { return m_name; }
    bool contains(const QString& key) const { return m_entries.contains(key); }
    Entry value(const QString& key) const { return m_entries.value(key); }

    SettingsError fault(int line, const QString& what) const {
        return SettingsError(QStringLiteral("%1:%2: %3").arg(m_name).arg(line).arg(what));
    }

    // A key that the chosen database does not use is a mistake worth pointing at.
    void refuse(const QString& key, const QString& applies) const {
        // A key that is only present is enough to be refused, even with an empty value.
        if (contains(key))
            throw fault(m_entries[key].line,
                        QCoreApplication::translate("InstallationSettings",
                                                    "%1 applies to Database=%2 only")
                            .arg(key, applies));
    }

    Entry require(const QString& key, const QString& database) const {
        Entry entry = m_entries.value(key);
        // An empty database name reaches this point only when the Database key is absent, because
        // an empty Database= value is already refused in readConnection; that is why an empty name
        // is reported as sqlite.
        if (!contains(key))
            throw SettingsError(
                QCoreApplication::translate("InstallationSettings",
                                            "%1: %2 is missing (Database=%3 needs it)")
                    .arg(m_name, key, database.isEmpty() ? QStringLiteral("sqlite") : database));
        // A key given with an empty value counts as missing too, but the message points at its
        // line.
        if (entry.value.isEmpty())
            throw fault(
                entry.line,
                QCoreApplication::translate("InstallationSettings", "%1 is empty").arg(key));
        return entry;
    }

    // An on/off switch; any other value is a mistake worth pointing at.
    bool onOff(const QString& key, const QString& wrongValue) const {
        if (!contains(key))
            return false;
        const Entry& entry = m_entries[key];
        // The comparison is case-sensitive, so "On" or "yes" is refused. An absent key means off.
        if (entry.value != QLatin1String("on") && entry.value != QLatin1String("off"))
            throw fault(entry.line, wrongValue);
        return entry.value == QLatin1String("on");
    }

private:
    void split(const QString& text) {
        static const QStringList knownKeys = {
            QStringLiteral("Database"),
            QStringLiteral("SqlitePath"),
            QStringLiteral("ConnectionString"),
            QStringLiteral("OdbcDriver"),
            QStringLiteral("ConnectTimeout"),
            QStringLiteral("CommandTimeout"),
            QStringLiteral("RegistrationPageUrl"),
            QStringLiteral("BrowserCommand"),
            QStringLiteral("Language"),
            QStringLiteral("OfflineQueue"),
            QStringLiteral("CoverAllScreens"),
            QStringLiteral("SessionEnd"),
            QStringLiteral("StartUpWait"),
        };
        // trimmed() also removes the \r of Windows line ends, so files with CRLF endings read the
        // same way.
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            // Line numbers count from 1 and include blank and comment lines, so they match what an
            // editor shows.
            const int lineNo = i + 1;
            const QString line = lines[i].trimmed();
            if (isComment(line))
                continue;
            // The line itself is not quoted back: a stray line may well be a password.
            if (!line.contains(QLatin1Char('=')))
                throw fault(lineNo, QCoreApplication::translate("InstallationSettings",
                                                                "expected Key=Value"));
            const QString key = keyOf(line);
            // The key is never quoted back: the line may be the second half of a wrapped
            // connection string, whose "key" then is a piece of a password. The line number
            // says where to look.
            if (!knownKeys.contains(key))
                throw fault(lineNo, QCoreApplication::translate("InstallationSettings",
                                                                "unknown key (known keys: %1)")
                                        .arg(knownKeys.join(QStringLiteral(", "))));
            // A repeated key is refused and named along with the line of its first use, rather
            // than letting the later line win.
            if (contains(key))
                throw fault(lineNo,
                            QCoreApplication::translate("InstallationSettings",
                                                        "%1 is given twice (first on line %2)")
                                .arg(key)
                                .arg(m_entries[key].line));
            m_entries.insert(key, {valueOf(line), lineNo});
        }
    }

    QString m_name;
    QHash<QString, Entry> m_entries;
};

// The database part: which kind, and the keys that kind needs and refuses.
void readConnection(const SettingsEntries& entries, const QString& path, ConnectionSettings& c) {
    const QString database = entries.value(QStringLiteral("Database")).value;
    // A missing Database key means sqlite, but Database= with an empty value matches none of the
    // names and is refused.
    if (!entries.contains(QStringLiteral("Database")) || database == QLatin1String("sqlite"))
        c.kind = DatabaseKind::Sqlite;
    else if (database == QLatin1String("sqlserver"))
        c.kind = DatabaseKind::SqlServer;
    else if (database == QLatin1String("odbc"))
        c.kind = DatabaseKind::Odbc;
    else
        throw entries.fault(
            entries.value(QStringLiteral("Database")).line,
            QCoreApplication::translate("InstallationSettings",
                                        "Database must be sqlite, sqlserver or odbc"));

    switch (c.kind) {
    case DatabaseKind::Sqlite: {
        // The ConnectionString and OdbcDriver keys do not apply to SQLite, so giving either one is
        // an error.
        entries.refuse(QStringLiteral("ConnectionString"),
                       QCoreApplication::translate("InstallationSettings", "sqlserver or odbc"));
        entries.refuse(QStringLiteral("OdbcDriver"), QStringLiteral("sqlserver"));
        const Entry sqlitePath = entries.require(QStringLiteral("SqlitePath"), database);
        // A relative path is taken from the settings file's folder, not from wherever labcard
        // started.
        c.sqlitePath =
            QDir::cleanPath(QFileInfo(path).absoluteDir().absoluteFilePath(sqlitePath.value));
        break;
    }
    case DatabaseKind::SqlServer: {
        entries.refuse(QStringLiteral("SqlitePath"), QStringLiteral("sqlite"));
        const Entry connection = entries.require(QStringLiteral("ConnectionString"), database);
        c.oleDbConnectionString = connection.value;
        // OdbcDriver is optional here; an absent key leaves the value empty.
        c.odbcDriver = entries.value(QStringLiteral("OdbcDriver")).value;
        try {
            // The converted string is not kept; the call only checks that the OLE DB text can be
            // turned into an ODBC one with this driver. Its error is reported on the
            // ConnectionString line.
            sqlServerOdbcConnectionString(c.oleDbConnectionString, c.odbcDriver);
        } catch (const SettingsError& error) {
            throw entries.fault(connection.line,
                                QStringLiteral("ConnectionString: ") + error.message());
        }
        break;
    }
    case DatabaseKind::Odbc: {
        entries.refuse(QStringLiteral("SqlitePath"), QStringLiteral("sqlite"));
        // With plain ODBC the driver comes from the connection string itself, so a separate
        // OdbcDriver key is refused.
        entries.refuse(QStringLiteral("OdbcDriver"), QStringLiteral("sqlserver"));
        const Entry connection = entries.require(QStringLiteral("ConnectionString"), database);
        c.odbcConnectionString = connection.value;
        try {
            parseOdbcConnectionString(c.odbcConnectionString);
        } catch (const SettingsError& error) {
            throw entries.fault(connection.line,
                                QStringLiteral("ConnectionString: ") + error.message());
        }
        break;
    }
    }
}

void readSeconds(const SettingsEntries& entries, const QString& key, int* target) {
    // A missing key leaves the target at its default value.
    if (!entries.contains(key))
        return;
    bool ok = false;
    const int seconds = parseSeconds(entries.value(key).value, &ok);
    if (!ok)
        throw entries.fault(
            entries.value(key).line,
            QCoreApplication::translate("InstallationSettings",
                                        "%1 must be a whole number of seconds from 1 to 3600")
                .arg(key));
    *target = seconds;
}

} // namespace

InstallationSettings InstallationSettings::load(const QString& path) {
    const QString name = QDir::toNativeSeparators(path);
    // The native-separator form of the path names the file in every message. The parsing and
    // checks below work on the path as it was given.
    const SettingsEntries entries(name, readSettingsText(path, name));

    InstallationSettings settings;
    ConnectionSettings& c = settings.connection;
    // The connection is read first, so a wrong database part is reported before any timeout or
    // switch.
    readConnection(entries, path, c);
    readSeconds(entries, QStringLiteral("ConnectTimeout"), &c.connectTimeoutSeconds);
    readSeconds(entries, QStringLiteral("CommandTimeout"), &c.commandTimeoutSeconds);
    readSeconds(entries, QStringLiteral("StartUpWait"), &settings.startUpWaitSeconds);
    // These two keys have no checks; an absent key gives an empty text.
    settings.registrationPageUrl = entries.value(QStringLiteral("RegistrationPageUrl")).value;
    settings.browserCommand = entries.value(QStringLiteral("BrowserCommand")).value;
    if (entries.contains(QStringLiteral("Language")) &&
        !languageFromCode(entries.value(QStringLiteral("Language")).value, &settings.language))
        throw entries.fault(
            entries.value(QStringLiteral("Language")).line,
            QCoreApplication::translate("InstallationSettings", "Language must be zh or en"));
    // Each on/off switch that is absent comes out off.
    settings.offlineQueue = entries.onOff(
        QStringLiteral("OfflineQueue"),
        QCoreApplication::translate("InstallationSettings", "OfflineQueue must be on or off"));
    settings.sessionEnd = entries.onOff(
        QStringLiteral("SessionEnd"),
        QCoreApplication::translate("InstallationSettings", "SessionEnd must be on or off"));
    settings.coverAllScreens = entries.onOff(
        QStringLiteral("CoverAllScreens"),
        QCoreApplication::translate("InstallationSettings", "CoverAllScreens must be on or off"));
    return settings;
}
