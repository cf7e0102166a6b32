/*
 * Turns the OLE DB connection string an administrator gives for SQL Server into an ODBC connection
 * string for a chosen driver, and keeps passwords out of text shown elsewhere.
 * parseOleDbConnectionString splits the text into key and value pairs, and interpretOleDb checks
 * each key against a fixed list and fills an OleDbSettings. sqlServerDriverOf then classifies the
 * driver by name, refuseWhatTheDriverCannotDo throws for requests that driver cannot honour, and
 * sqlServerOdbcConnectionString writes the keys through escapeOdbcValue. Every refusal is a
 * SettingsError. connectionSecrets and scrubSecrets parse the stored string again to find password
 * values and replace them with ***.
 */
#include "services/database/OdbcConnectionString.h"

#include "services/Failure.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <optional>

namespace {

// Only space, tab, carriage return and line feed count as blanks here; any other whitespace stays
// part of a key or value.
bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\n');
}

void skipBlanks(const QString& text, qsizetype& pos) {
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
}

// Reads the value that text[pos] opens and `close` ends, a doubled `close` standing for one, and
// leaves pos after the closing character. False when the value is never closed.
bool readEnclosed(const QString& text, qsizetype& pos, QChar close, QString& value) {
    // Steps over the opening character, which the caller has already seen, and appends to value
    // rather than clearing it. Example: for 'a''b'; with pos on the first quote, value becomes a'b
    // and pos ends on the semicolon.
    ++pos;
    while (pos < text.size()) {
        if (text[pos] == close) {
            // The bound check keeps a close character at the very end from reading past the text;
            // such a character is then the closing one.
            if (pos + 1 < text.size() && text[pos + 1] == close) {
                value += close;
                pos += 2;
                continue;
            }
            ++pos;
            return true;
        }
        value += text[pos++];
    }
    // Running out of text without a single close character leaves pos at text.size() and value
    // holding what was read.
    return false;
}

// The text with every unpaired surrogate replaced by U+FFFD, unit for unit, so that positions
// stay the same. A regular expression matches nothing at all in text that is not valid UTF-16.
QString matchableText(const QString& text) {
    QString out = text;
    // A valid high and low pair is stepped over whole, as i moves by two, so only a lone high or
    // lone low surrogate is replaced. Example: a, U+D800, b becomes a, U+FFFD, b, still three
    // units, so a match position in the copy is the same position in the original.
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (c.isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

// The message carries only the part's count, from 1 among the parts that hold something, and never
// the part's text.
SettingsError partError(qsizetype part, const QString& what) {
    return SettingsError(
        QCoreApplication::translate("OdbcConnectionString", "part %1 of the connection string %2")
            .arg(part)
            .arg(what));
}

// The OLE DB keys labcard understands, in their canonical spelling (the initialization-string
// name), with the provider-string names that mean the same.
struct OleDbKey {
    QString name;
    QStringList synonyms;
};

// Built once on first use and returned by reference. Its order sets the order of names in the
// unknown-key message and which entry canonicalOleDbKey tries first.
const QList<OleDbKey>& oleDbKeys() {
    static const QList<OleDbKey> keys = {
        {QStringLiteral("Provider"), {}},
        {QStringLiteral("Password"), {}},
        {QStringLiteral("Persist Security Info"), {}},
        {QStringLiteral("User ID"), {}},
        {QStringLiteral("Initial Catalog"), {}},
        {QStringLiteral("Data Source"), {}},
        {QStringLiteral("Network Address"), {}},
        {QStringLiteral("Use Procedure for Prepare"), {}},
        {QStringLiteral("Auto Translate"), {}},
        {QStringLiteral("Packet Size"), {QStringLiteral("PacketSize")}},
        {QStringLiteral("Workstation ID"), {QStringLiteral("WSID")}},
        {QStringLiteral("Use Encryption for Data"), {QStringLiteral("Encrypt")}},
        {QStringLiteral("Tag with column collation when possible"), {}},
        {QStringLiteral("Integrated Security"), {QStringLiteral("Trusted_Connection")}},
        {QStringLiteral("Trust Server Certificate"), {QStringLiteral("TrustServerCertificate")}},
        {QStringLiteral("Application Name"), {QStringLiteral("APP")}},
        {QStringLiteral("Failover Partner"), {QStringLiteral("FailoverPartner")}},
        {QStringLiteral("MultiSubnetFailover"), {}},
        {QStringLiteral("Application Intent"), {QStringLiteral("ApplicationIntent")}},
    };
    return keys;
}

// Lists canonical names only; synonyms such as WSID or Encrypt are accepted but not shown.
QString knownOleDbKeyNames() {
    QStringList names;
    for (const OleDbKey& key : oleDbKeys())
        names << key.name;
    return names.join(QStringLiteral(", "));
}

// Compares case-insensitively after simplified() has dropped the outer blanks and collapsed inner
// runs, against each name and then its synonyms. Example: " trusted_connection " gives Integrated
// Security; an unlisted key gives nullopt.
std::optional<QString> canonicalOleDbKey(const QString& key) {
    // A key's inner blanks are matched loosely: "User  ID" and "user id" both name User ID.
    const QString simplified = key.simplified();
    for (const OleDbKey& known : oleDbKeys()) {
        if (simplified.compare(known.name, Qt::CaseInsensitive) == 0)
            return known.name;
        for (const QString& synonym : known.synonyms) {
            if (simplified.compare(synonym, Qt::CaseInsensitive) == 0)
                return known.name;
        }
    }
    return std::nullopt;
}

// Trims and lowercases, then accepts true, yes and 1, or false, no and 0. Anything else, the empty
// value included, is nullopt, which callers turn into a SettingsError, except Integrated Security
// with an empty value.
std::optional<bool> parseBoolean(const QString& value) {
    const QString v = value.trimmed().toLower();
    if (v == QLatin1String("true") || v == QLatin1String("yes") || v == QLatin1String("1"))
        return true;
    if (v == QLatin1String("false") || v == QLatin1String("no") || v == QLatin1String("0"))
        return false;
    return std::nullopt;
}

// What the providers' "Use Encryption for Data" (or Encrypt) asks for. The version 19 providers
// added Optional (= False), Mandatory (= True) and Strict (TDS 8.0, the pre-login encrypted too).
enum class Encryption { Optional, Mandatory, Strict };

// The three words are tried first, and then any boolean spelling maps to Mandatory or Optional:
// Yes gives Mandatory and 0 gives Optional. Strict has no boolean spelling.
std::optional<Encryption> parseEncryption(const QString& value) {
    const QString v = value.trimmed().toLower();
    if (v == QLatin1String("optional"))
        return Encryption::Optional;
    if (v == QLatin1String("mandatory"))
        return Encryption::Mandatory;
    if (v == QLatin1String("strict"))
        return Encryption::Strict;
    const std::optional<bool> b = parseBoolean(value);
    if (!b)
        return std::nullopt;
    return *b ? Encryption::Mandatory : Encryption::Optional;
}

// The interpreted connection string, each field keeping its default when its key is absent.
// trustServerCertificate is optional so that a key left out differs from an explicit False, and
// both the driver checks and the output rely on that. port is used only together with host, once
// hasNetworkAddress is set.
struct OleDbSettings {
    QString userId;
    QString password;
    QString initialCatalog;
    QString dataSource;
    QString host;
    int port = 5219;
    bool hasNetworkAddress = false;
    bool autoTranslate = true;
    int packetSize = 4096;
    QString workstationId;
    Encryption encryption = Encryption::Optional;
    bool integratedSecurity = false;
    std::optional<bool> trustServerCertificate;
    QString applicationName;
    QString failoverPartner;
    bool multiSubnetFailover = false;
    bool applicationIntentGiven = false;
};

// Handles each parsed pair by its canonical key. It refuses an unknown key and a key given twice
// under any spelling, so Encrypt together with Use Encryption for Data counts as twice. It also
// refuses a value out of range and a string naming no server. Some keys are only checked and
// nothing of them is stored.
OleDbSettings interpretOleDb(const QString& text) {
    OleDbSettings s;
    QStringList seen;
    const QList<ConnectionPair> pairs = parseOleDbConnectionString(text);
    for (const ConnectionPair& pair : pairs) {
        const std::optional<QString> key = canonicalOleDbKey(pair.first);
        // The key is not repeated in the message: with an unquoted password holding a semicolon,
        // what looks like a key may be the password's second half.
        if (!key)
            throw SettingsError(QCoreApplication::translate(
                                    "OdbcConnectionString",
                                    "the connection string holds a key that labcard does not "
                                    "know (known keys: %1)")
                                    .arg(knownOleDbKeyNames()));
        // seen holds canonical names, so a synonym that repeats an earlier key is caught here.
        if (seen.contains(*key))
            throw SettingsError(QCoreApplication::translate("OdbcConnectionString",
                                                            "the connection string gives %1 twice")
                                    .arg(*key));
        seen << *key;
        const QString value = pair.second;
        // Throws with the canonical key name when the value is not a boolean spelling; it is
        // called only for keys whose value must be one.
        auto requireBoolean = [&]() {
            const std::optional<bool> b = parseBoolean(value);
            if (!b)
                throw SettingsError(
                    QCoreApplication::translate("OdbcConnectionString", "%1 must be True or False")
                        .arg(*key));
            return *b;
        };
        if (*key == QLatin1String("Provider")) {
            // Accepts SQLOLEDB, SQLNCLI or MSOLEDBSQL with optional digits and an optional
            // dot-and-digits suffix, in any case. SQLOLEDB.1 and msoledbsql19 match; SQLOLEDBX
            // does not. The value is only checked, because the driver written out comes from the
            // separate driver name.
            static const QRegularExpression sqlServerProvider(
                QStringLiteral("^(SQLOLEDB|SQLNCLI\\d*|MSOLEDBSQL\\d*)(\\.\\d+)?$"),
                QRegularExpression::CaseInsensitiveOption);
            // The value is not repeated either: it may be the tail of an unquoted password.
            if (!sqlServerProvider.match(value.trimmed()).hasMatch())
                throw SettingsError(QCoreApplication::translate(
                    "OdbcConnectionString",
                    "Provider names no SQL Server provider (SQLOLEDB.1 is one)"));
        } else if (*key == QLatin1String("Password")) {
            // Password, User ID and Initial Catalog keep their value untrimmed, so blanks inside
            // quotes survive. Most other text values are trimmed here.
            s.password = value;
        } else if (*key == QLatin1String("Persist Security Info") ||
                   *key == QLatin1String("Tag with column collation when possible")) {
            // Accepted for the administrator's sake: labcard never reads a connection string
            // back and leaves collations to the driver.
            requireBoolean();
        } else if (*key == QLatin1String("User ID")) {
            s.userId = value;
        } else if (*key == QLatin1String("Initial Catalog")) {
            s.initialCatalog = value;
        } else if (*key == QLatin1String("Data Source")) {
            s.dataSource = value.trimmed();
        } else if (*key == QLatin1String("Network Address")) {
            // Splits the host from an optional port at the first comma. Example: " db1 , 1433 "
            // gives host db1 and port 1433, and "db1" leaves the port at its default. ",1433"
            // throws, as it names no host.
            const QString address = value.trimmed();
            const qsizetype comma = address.indexOf(QLatin1Char(','));
            s.host = (comma < 0 ? address : address.left(comma)).trimmed();
            if (s.host.isEmpty())
                throw SettingsError(QCoreApplication::translate("OdbcConnectionString",
                                                                "Network Address names no host"));
            if (comma >= 0) {
                bool ok = false;
                const QString portText = address.mid(comma + 1).trimmed();
                const int port = portText.toInt(&ok);
                // ok is tested first, so at(0) is reached only for text toInt accepted, which is
                // never empty. The digit test then refuses text that does not start with a digit,
                // such as a leading sign.
                if (!ok || port < 1 || port > 65535 || !portText.at(0).isDigit())
                    throw SettingsError(QCoreApplication::translate(
                        "OdbcConnectionString",
                        "the port of Network Address must be a number from 1 to 65535"));
                s.port = port;
            }
            // From here on the Server key is written from host and port, and Data Source is not
            // used.
            s.hasNetworkAddress = true;
        } else if (*key == QLatin1String("Use Procedure for Prepare")) {
            // Only checked, and nothing is stored: after trimming, the value must be exactly 0, 1
            // or 2.
            const QString v = value.trimmed();
            if (v != QLatin1String("0") && v != QLatin1String("1") && v != QLatin1String("2"))
                throw SettingsError(QCoreApplication::translate(
                    "OdbcConnectionString", "Use Procedure for Prepare must be 0, 1 or 2"));
        } else if (*key == QLatin1String("Auto Translate")) {
            s.autoTranslate = requireBoolean();
        } else if (*key == QLatin1String("Packet Size")) {
            bool ok = false;
            // Example: 4096 passes, while 511 and 32768 throw. The size reaches FreeTDS as
            // PacketSize in the connection string, and any other driver through
            // sqlServerConnectOptions.
            const int size = value.trimmed().toInt(&ok);
            if (!ok || size < 512 || size > 32767)
                throw SettingsError(QCoreApplication::translate(
                    "OdbcConnectionString", "Packet Size must be a number from 512 to 32767"));
            s.packetSize = size;
        } else if (*key == QLatin1String("Workstation ID")) {
            s.workstationId = value.trimmed();
        } else if (*key == QLatin1String("Use Encryption for Data")) {
            const std::optional<Encryption> encryption = parseEncryption(value);
            if (!encryption)
                throw SettingsError(QCoreApplication::translate(
                                        "OdbcConnectionString",
                                        "%1 must be True or False (or Optional, Mandatory, Strict)")
                                        .arg(*key));
            s.encryption = *encryption;
        } else if (*key == QLatin1String("Integrated Security")) {
            // "SSPI" is the providers' own value; True and Yes come from the other spellings.
            const QString v = value.trimmed();
            // SSPI is tested before the boolean spellings, in any case. An empty value matches
            // neither and, falling past the last branch, leaves integratedSecurity false without
            // an error.
            const std::optional<bool> b = parseBoolean(v);
            if (v.compare(QLatin1String("SSPI"), Qt::CaseInsensitive) == 0)
                s.integratedSecurity = true;
            else if (b)
                s.integratedSecurity = *b;
            else if (!v.isEmpty())
                throw SettingsError(QCoreApplication::translate("OdbcConnectionString",
                                                                "%1 must be SSPI, True or False")
                                        .arg(*key));
        } else if (*key == QLatin1String("Trust Server Certificate")) {
            s.trustServerCertificate = requireBoolean();
        } else if (*key == QLatin1String("Application Name")) {
            s.applicationName = value.trimmed();
        } else if (*key == QLatin1String("Failover Partner")) {
            s.failoverPartner = value.trimmed();
        } else if (*key == QLatin1String("MultiSubnetFailover")) {
            s.multiSubnetFailover = requireBoolean();
        } else if (*key == QLatin1String("Application Intent")) {
            // A read-only connection (routed to a readable secondary) cannot insert registrations.
            if (value.trimmed().compare(QLatin1String("ReadWrite"), Qt::CaseInsensitive) != 0)
                throw SettingsError(QCoreApplication::translate(
                    "OdbcConnectionString",
                    "Application Intent must be ReadWrite: labcard writes registrations, which a "
                    "read-only connection cannot"));
            // Set only when the value is ReadWrite; the key is then passed on to every driver but
            // Legacy.
            s.applicationIntentGiven = true;
        }
    }
    // Checked after all pairs, so the order of keys does not matter. A Network Address with a host
    // satisfies it alone.
    if (!s.hasNetworkAddress && s.dataSource.isEmpty())
        throw SettingsError(QCoreApplication::translate(
            "OdbcConnectionString",
            "the connection string names no server (Data Source or Network Address)"));
    return s;
}

// The ODBC drivers for SQL Server, by what their connection strings can say.
enum class SqlServerDriver {
    FreeTds,
    Legacy,       // Windows' own "SQL Server" (SQLSRV32), and any driver not recognised below
    NativeClient, // "SQL Server Native Client 11.0"
    Microsoft17,  // "ODBC Driver 11/13/17 for SQL Server"
    Microsoft18,  // "ODBC Driver 18 for SQL Server" and later: Encrypt=strict, encrypted by default
};

// FreeTDS is tested first, so a name that isFreeTdsDriver accepts is FreeTds whatever else it
// holds.
SqlServerDriver sqlServerDriverOf(const QString& driverName) {
    if (isFreeTdsDriver(driverName))
        return SqlServerDriver::FreeTds;
    // By name ("ODBC Driver 18 for SQL Server") or by file (msodbcsql18.dll).
    static const QRegularExpression microsoft(
        QStringLiteral("ODBC Driver (\\d+) for SQL Server|msodbcsql(\\d+)"),
        QRegularExpression::CaseInsensitiveOption);
    // Only one alternative matches, which leaves the other capture empty. "ODBC Driver 17 for SQL
    // Server" gives 17 from capture 1 and so Microsoft17, and "msodbcsql18.dll" gives 18 from
    // capture 2 and so Microsoft18. Versions 11 and 13 also give Microsoft17.
    const QRegularExpressionMatch match = microsoft.match(driverName);
    if (match.hasMatch()) {
        const int version =
            (match.captured(1).isEmpty() ? match.captured(2) : match.captured(1)).toInt();
        return version >= 18 ? SqlServerDriver::Microsoft18 : SqlServerDriver::Microsoft17;
    }
    // Any remaining name is Legacy, the Windows default name SQL Server included, because it holds
    // neither the pattern above nor Native Client 11.0.
    if (driverName.contains(QLatin1String("Native Client 11.0"), Qt::CaseInsensitive) ||
        driverName.contains(QLatin1String("sqlncli11"), Qt::CaseInsensitive))
        return SqlServerDriver::NativeClient;
    // The oldest driver's keys are the ones every Microsoft driver knows.
    return SqlServerDriver::Legacy;
}

// The message uses %1 twice. arg with two strings fills every %1 with the OLE DB key and %2 with
// the driver name. It always throws.
[[noreturn]] void throwNoSuchSetting(const QString& oleDbKey, const QString& driverName) {
    throw SettingsError(
        QCoreApplication::translate("OdbcConnectionString",
                                    "%1 cannot be passed on: the ODBC driver \"%2\" has no such "
                                    "setting (remove %1, or name another driver in OdbcDriver)")
            .arg(oleDbKey, driverName));
}

// Refuses what the connection string asks for and the driver cannot do, rather than connect
// in a way the administrator did not ask for.
void refuseWhatTheDriverCannotDo(const OleDbSettings& s, SqlServerDriver driver,
                                 const QString& driverName) {
    // Throws at the first refusal met, in this order: Integrated Security on FreeTDS, then Strict
    // on any driver but Microsoft18, then Trust Server Certificate=True on Legacy. Next comes
    // Trust Server Certificate=False on FreeTDS with encryption asked for, and last the failover
    // keys on FreeTDS or Legacy. NativeClient and Microsoft17 can be refused only for Strict.
    const bool freeTds = driver == SqlServerDriver::FreeTds;
    const bool legacy = driver == SqlServerDriver::Legacy;
    if (freeTds && s.integratedSecurity)
        throw SettingsError(QCoreApplication::translate(
            "OdbcConnectionString",
            "Integrated Security (Windows authentication) through the FreeTDS driver needs "
            "Kerberos, which labcard does not set up: give User ID and Password instead (a SQL "
            "Server login, or DOMAIN\\user for a Windows account)"));
    if (s.encryption == Encryption::Strict && driver != SqlServerDriver::Microsoft18)
        throw SettingsError(QCoreApplication::translate(
                                "OdbcConnectionString",
                                "Use Encryption for Data=Strict needs ODBC Driver 18 for "
                                "SQL Server; the ODBC driver \"%1\" cannot encrypt that way")
                                .arg(driverName));
    // Comparing the optional with true holds only when the key was given as True; a missing key
    // passes this test and the False test below alike.
    if (s.trustServerCertificate == true && legacy)
        throwNoSuchSetting(QStringLiteral("Trust Server Certificate"), driverName);
    // An explicit False on FreeTDS passes only when encryption is Optional. Strict never reaches
    // this test, having been refused above.
    if (s.trustServerCertificate == false && freeTds && s.encryption != Encryption::Optional)
        throw SettingsError(QCoreApplication::translate(
            "OdbcConnectionString",
            "Trust Server Certificate=False cannot be honoured: the FreeTDS driver does not check "
            "the server's certificate for labcard (leave the key out to encrypt unchecked, or use "
            "ODBC Driver 18 for SQL Server)"));
    if (!s.failoverPartner.isEmpty() && (freeTds || legacy))
        throwNoSuchSetting(QStringLiteral("Failover Partner"), driverName);
    if (s.multiSubnetFailover && (freeTds || legacy))
        throwNoSuchSetting(QStringLiteral("MultiSubnetFailover"), driverName);
}

// The OLE DB key an ODBC key comes from, for messages the administrator can act on.
QString oleDbName(const QString& odbcKey) {
    // A key without an entry, such as Encrypt or TDS_Version, comes back as itself, so a message
    // still names the ODBC key.
    static const QHash<QString, QString> names = {
        {QStringLiteral("Server"), QStringLiteral("Network Address or Data Source")},
        {QStringLiteral("Database"), QStringLiteral("Initial Catalog")},
        {QStringLiteral("UID"), QStringLiteral("User ID")},
        {QStringLiteral("PWD"), QStringLiteral("Password")},
        {QStringLiteral("WSID"), QStringLiteral("Workstation ID")},
        {QStringLiteral("APP"), QStringLiteral("Application Name")},
        {QStringLiteral("Failover_Partner"), QStringLiteral("Failover Partner")},
    };
    return names.value(odbcKey, odbcKey);
}

// Puts a semicolon before every pair but the first. The DRIVER part always comes first in
// sqlServerOdbcConnectionString, so every appended pair gets one. The value is escaped by the
// driver's brace rules, and a value escapeOdbcValue cannot take throws, naming the OLE DB key.
void append(QString& out, const QString& key, const QString& value, OdbcBraces braces) {
    if (!out.isEmpty())
        out += QLatin1Char(';');
    out += key + QLatin1Char('=') + escapeOdbcValue(value, braces, oleDbName(key));
}

} // namespace

// Splits an OLE DB connection string into key and value pairs in their order, duplicates kept;
// empty parts and the blanks between semicolons are skipped. Example: " User ID = sa ;;
// Password='p;w' " gives (User ID, sa) and (Password, p;w), the quoted semicolon staying in the
// value.
QList<ConnectionPair> parseOleDbConnectionString(const QString& text) {
    QList<ConnectionPair> pairs;
    qsizetype pos = 0;
    qsizetype part = 0;
    while (true) {
        skipBlanks(text, pos);
        while (pos < text.size() && text[pos] == QLatin1Char(';')) {
            ++pos;
            skipBlanks(text, pos);
        }
        if (pos >= text.size())
            break;
        ++part;
        // The key runs to the first single "="; "==" stands for an equals sign inside the key.
        QString key;
        bool haveEquals = false;
        // Example: a==b=c gives key a=b and value c. A semicolon before any single equals sign
        // ends the part without one, which throws below.
        while (pos < text.size()) {
            const QChar c = text[pos];
            if (c == QLatin1Char('=')) {
                if (pos + 1 < text.size() && text[pos + 1] == QLatin1Char('=')) {
                    key += c;
                    pos += 2;
                    continue;
                }
                haveEquals = true;
                ++pos;
                break;
            }
            if (c == QLatin1Char(';'))
                break;
            key += c;
            ++pos;
        }
        if (!haveEquals)
            throw partError(part,
                            QCoreApplication::translate("OdbcConnectionString",
                                                        "has no \"=\" between key and value"));
        // Only the outer blanks of the key go here; inner blanks stay, and canonicalOleDbKey
        // collapses them later.
        key = key.trimmed();
        if (key.isEmpty())
            throw partError(part, QCoreApplication::translate("OdbcConnectionString",
                                                              "has no key before \"=\""));
        skipBlanks(text, pos);
        QString value;
        // A value opening with a double or single quote runs to the matching quote, a doubled
        // quote standing for one. After it, only blanks may come before the next semicolon or the
        // end.
        if (pos < text.size() &&
            (text[pos] == QLatin1Char('"') || text[pos] == QLatin1Char('\''))) {
            if (!readEnclosed(text, pos, text[pos], value))
                throw partError(part, QCoreApplication::translate(
                                          "OdbcConnectionString",
                                          "has a quoted value without its closing quote"));
            skipBlanks(text, pos);
            if (pos < text.size() && text[pos] != QLatin1Char(';'))
                throw partError(part,
                                QCoreApplication::translate("OdbcConnectionString",
                                                            "goes on after its quoted value"));
        } else {
            // An unquoted value runs to the next semicolon or the end and is trimmed. pos stops on
            // that semicolon, and the next round skips it.
            const qsizetype end = text.indexOf(QLatin1Char(';'), pos);
            value = text.mid(pos, end < 0 ? -1 : end - pos).trimmed();
            pos = end < 0 ? text.size() : end;
        }
        pairs.append({key, value});
    }
    return pairs;
}

// Splits an ODBC connection string with its own rules. Blanks and semicolons before a part are
// skipped together, and the key runs to the first equals sign with no doubling. A value opening
// with { runs to a single }, with }} standing for one, and an unbraced value is kept untrimmed.
// Example: "DSN=x;PWD={a}}b}" gives (DSN, x) and (PWD, a}b).
QList<ConnectionPair> parseOdbcConnectionString(const QString& text) {
    QList<ConnectionPair> pairs;
    qsizetype pos = 0;
    qsizetype part = 0;
    while (true) {
        while (pos < text.size() && (text[pos] == QLatin1Char(';') || isBlank(text[pos])))
            ++pos;
        if (pos >= text.size())
            break;
        ++part;
        // Each part needs an equals sign before any semicolon: in "a;b=c" the first part, a, has
        // none and throws as part 1.
        const qsizetype equals = text.indexOf(QLatin1Char('='), pos);
        const qsizetype semicolon = text.indexOf(QLatin1Char(';'), pos);
        if (equals < 0 || (semicolon >= 0 && semicolon < equals))
            throw partError(part,
                            QCoreApplication::translate("OdbcConnectionString",
                                                        "has no \"=\" between key and value"));
        const QString key = text.mid(pos, equals - pos).trimmed();
        if (key.isEmpty())
            throw partError(part, QCoreApplication::translate("OdbcConnectionString",
                                                              "has no key before \"=\""));
        pos = equals + 1;
        QString value;
        // The brace must follow the equals sign at once. "PWD= {x}" therefore gives the unbraced
        // value " {x}", blank and braces kept.
        if (pos < text.size() && text[pos] == QLatin1Char('{')) {
            if (!readEnclosed(text, pos, QLatin1Char('}'), value))
                throw partError(part, QCoreApplication::translate(
                                          "OdbcConnectionString",
                                          "has a braced value without its closing brace"));
            skipBlanks(text, pos);
            if (pos < text.size() && text[pos] != QLatin1Char(';'))
                throw partError(part,
                                QCoreApplication::translate("OdbcConnectionString",
                                                            "goes on after its braced value"));
        } else {
            const qsizetype end = text.indexOf(QLatin1Char(';'), pos);
            value = text.mid(pos, end < 0 ? -1 : end - pos);
            pos = end < 0 ? text.size() : end;
        }
        pairs.append({key, value});
    }
    return pairs;
}

// Returns the value as it can stand after key= in an ODBC connection string under the given brace
// rules. key serves only to name the value in the FreeTDS error message.
QString escapeOdbcValue(const QString& value, OdbcBraces braces, const QString& key) {
    // Under FreeTDS rules a value is braced only when it holds a semicolon or starts with a brace,
    // and a } inside is not doubled. A value holding }; therefore cannot be written at all and
    // throws. Example: p;w becomes {p;w}, and p}w stays p}w.
    if (braces == OdbcBraces::FreeTds) {
        if (!value.contains(QLatin1Char(';')) && !value.startsWith(QLatin1Char('{')))
            return value;
        if (value.contains(QLatin1String("};")))
            throw SettingsError(
                QCoreApplication::translate("OdbcConnectionString",
                                            "%1 holds \"};\", which the FreeTDS driver cannot take")
                    .arg(key.isEmpty() ? QStringLiteral("a value") : key));
        // The value is never the last key: a braced value there would keep its closing brace.
        return QLatin1Char('{') + value + QLatin1Char('}');
    }
    // Under Standard rules a value holding ;, { or }, or starting or ending with whitespace, is
    // braced with each } doubled. Example: p}w becomes {p}}w}, " pw" becomes { pw}, and pw stays
    // pw. Matching on matchableText lets a value with a lone surrogate still be examined.
    static const QRegularExpression special(QStringLiteral("[;{}]|^\\s|\\s$"));
    if (!special.match(matchableText(value)).hasMatch())
        return value;
    QString escaped = value;
    escaped.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + escaped + QLatin1Char('}');
}

// The driver used when none is configured: SQL Server on Windows and FreeTDS elsewhere.
// sqlServerDriverOf then classifies these as Legacy and FreeTds.
QString defaultSqlServerOdbcDriver() {
#ifdef Q_OS_WIN
    return QStringLiteral("SQL Server");
#else
    return QStringLiteral("FreeTDS");
#endif
}

// Recognises the driver by its name or its library file name, in any case and anywhere in the
// text.
bool isFreeTdsDriver(const QString& driverName) {
    return driverName.contains(QLatin1String("FreeTDS"), Qt::CaseInsensitive) ||
           driverName.contains(QLatin1String("tdsodbc"), Qt::CaseInsensitive);
}

// Interprets the OLE DB text, classifies the driver, refuses what that driver cannot honour, then
// writes DRIVER, Server and each present setting in a fixed order; an empty driver name means the
// platform default. Empty Database, UID, PWD, WSID, APP and Failover_Partner values are left out.
// Example: Data Source=db1;User ID=sa;Password=pw with FreeTDS gives
// DRIVER={FreeTDS};Server=db1;UID=sa;PWD=pw;TDS_Version=7.4;ClientCharset=UTF-8;PacketSize=4096;Encryption=off.
QString sqlServerOdbcConnectionString(const QString& oleDbConnectionString,
                                      const QString& driverName) {
    const OleDbSettings s = interpretOleDb(oleDbConnectionString);
    const QString driverShown = driverName.isEmpty() ? defaultSqlServerOdbcDriver() : driverName;
    const SqlServerDriver driver = sqlServerDriverOf(driverShown);
    refuseWhatTheDriverCannotDo(s, driver, driverShown);
    const bool freeTds = driver == SqlServerDriver::FreeTds;
    const bool legacy = driver == SqlServerDriver::Legacy;
    const OdbcBraces braces = freeTds ? OdbcBraces::FreeTds : OdbcBraces::Standard;
    auto yesNo = [](bool b) { return b ? QStringLiteral("yes") : QStringLiteral("no"); };
    QString out;
    // The driver's name always goes in braces: names such as "ODBC Driver 18 for SQL Server" hold
    // blanks.
    out = QStringLiteral("DRIVER={") +
          QString(driverShown).replace(QLatin1Char('}'), QLatin1String("}}")) + QLatin1Char('}');
    // With a Network Address, Server is host,port, such as db1,1433; otherwise it is the trimmed
    // Data Source.
    append(out, QStringLiteral("Server"),
           s.hasNetworkAddress ? s.host + QLatin1Char(',') + QString::number(s.port) : s.dataSource,
           braces);
    if (!s.initialCatalog.isEmpty())
        append(out, QStringLiteral("Database"), s.initialCatalog, braces);
    if (s.integratedSecurity) {
        // The drivers ignore UID and PWD then; the password is not handed on for nothing.
        append(out, QStringLiteral("Trusted_Connection"), QStringLiteral("Yes"), braces);
    } else {
        if (!s.userId.isEmpty())
            append(out, QStringLiteral("UID"), s.userId, braces);
        if (!s.password.isEmpty())
            append(out, QStringLiteral("PWD"), s.password, braces);
    }
    if (!s.workstationId.isEmpty())
        append(out, QStringLiteral("WSID"), s.workstationId, braces);
    if (!s.applicationName.isEmpty())
        append(out, QStringLiteral("APP"), s.applicationName, braces);
    if (!s.failoverPartner.isEmpty())
        append(out, QStringLiteral("Failover_Partner"), s.failoverPartner, braces);
    if (s.multiSubnetFailover)
        append(out, QStringLiteral("MultiSubnetFailover"), QStringLiteral("Yes"), braces);
    // Legacy gets no ApplicationIntent key. The value written is always ReadWrite, since
    // interpretOleDb refuses any other.
    if (s.applicationIntentGiven && !legacy)
        append(out, QStringLiteral("ApplicationIntent"), QStringLiteral("ReadWrite"), braces);
    if (freeTds) {
        // "auto" can wait for ever on a server that accepts the connection and never answers.
        append(out, QStringLiteral("TDS_Version"), QStringLiteral("7.4"), braces);
        // Qt talks to FreeTDS in narrow characters; FreeTDS converts them to the server's code
        // page.
        append(out, QStringLiteral("ClientCharset"), QStringLiteral("UTF-8"), braces);
        append(out, QStringLiteral("PacketSize"), QString::number(s.packetSize), braces);
        // Mandatory gives require and Optional gives off. Strict cannot reach this branch, because
        // it was refused for every driver but Microsoft18.
        append(out, QStringLiteral("Encryption"),
               s.encryption == Encryption::Mandatory ? QStringLiteral("require")
                                                     : QStringLiteral("off"),
               braces);
    } else {
        // Always said, as version 18 of Microsoft's driver encrypts unless told otherwise.
        append(out, QStringLiteral("Encrypt"),
               s.encryption == Encryption::Strict ? QStringLiteral("strict")
                                                  : yesNo(s.encryption == Encryption::Mandatory),
               braces);
        // The oldest driver always checks the certificate; False asks for nothing else there.
        if (s.trustServerCertificate && !legacy)
            append(out, QStringLiteral("TrustServerCertificate"), yesNo(*s.trustServerCertificate),
                   braces);
        // Written only for the drivers other than FreeTDS, as yes or no from Auto Translate, which
        // defaults to yes.
        append(out, QStringLiteral("AutoTranslate"), yesNo(s.autoTranslate), braces);
    }
    return out;
}

// Returns the packet-size connect attribute, such as SQL_ATTR_PACKET_SIZE=4096 by default, or an
// empty string for FreeTDS, whose size goes into the connection string instead. It interprets the
// whole OLE DB string again, so an invalid string throws SettingsError here too, but it makes no
// driver refusal checks.
QString sqlServerConnectOptions(const QString& oleDbConnectionString, const QString& driverName) {
    const OleDbSettings s = interpretOleDb(oleDbConnectionString);
    const QString driver = driverName.isEmpty() ? defaultSqlServerOdbcDriver() : driverName;
    if (isFreeTdsDriver(driver))
        return QString();
    return QStringLiteral("SQL_ATTR_PACKET_SIZE=%1").arg(s.packetSize);
}

// Lists the password values of the stored connection string, in the forms they may take in other
// text, for scrubSecrets. Only SqlServer and Odbc settings have any; Sqlite settings give an empty
// list.
QStringList connectionSecrets(const ConnectionSettings& settings) {
    QStringList secrets;
    auto addPasswords = [&](const QList<ConnectionPair>& pairs) {
        for (const ConnectionPair& pair : pairs) {
            // Matches the key in any case after simplified(), and Password or PWD counts in either
            // kind of string. Each non-empty value adds itself, its form from escapeOdbcValue with
            // default arguments, and its trimmed form.
            const QString key = pair.first.simplified();
            if (key.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0 ||
                key.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0) {
                if (!pair.second.isEmpty()) {
                    secrets << pair.second << escapeOdbcValue(pair.second);
                    secrets << pair.second.trimmed();
                }
            }
        }
    };
    try {
        if (settings.kind == DatabaseKind::SqlServer)
            addPasswords(parseOleDbConnectionString(settings.oleDbConnectionString));
        else if (settings.kind == DatabaseKind::Odbc)
            addPasswords(parseOdbcConnectionString(settings.odbcConnectionString));
    } catch (const SettingsError&) {
        // A string that does not parse cannot be opened either; scrubSecrets still removes
        // every PWD=/Password= value by its pattern.
    }
    // Drops the empty trimmed form that an all-blank password leaves, and repeats such as a value
    // equal to its own trimmed form.
    secrets.removeAll(QString());
    secrets.removeDuplicates();
    // Longer first, so a secret that holds a shorter one is removed whole.
    std::sort(secrets.begin(), secrets.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return secrets;
}

// First replaces every listed secret wherever it occurs with ***, longest first as
// connectionSecrets sorts them. It then replaces whatever value still follows PWD= or Password= by
// pattern, whether or not the list held it.
QString scrubSecrets(QString text, const QStringList& secrets) {
    for (const QString& secret : secrets) {
        if (!secret.isEmpty())
            text.replace(secret, QLatin1String("***"));
    }
    // Group 3 takes a braced value with }} inside and an optional closing brace, a quoted value
    // with an optional closing quote, or a bare run up to a semicolon or blank. \b keeps a key
    // such as XPWD from matching. Example: "PWD = {a}}b};DSN=x" becomes "PWD = ***;DSN=x", as only
    // group 3 is replaced.
    static const QRegularExpression keyed(
        QStringLiteral(
            "\\b(PWD|Password)(\\s*=\\s*)(\\{(?:[^}]|\\}\\})*\\}?|\"[^\"]*\"?|'[^']*'?|[^;\\s]*)"),
        QRegularExpression::CaseInsensitiveOption);
    // Found in a valid copy, replaced in the text itself, from the end so that earlier positions
    // hold.
    QList<QRegularExpressionMatch> matches;
    for (auto it = keyed.globalMatch(matchableText(text)); it.hasNext();)
        matches.append(it.next());
    for (auto match = matches.crbegin(); match != matches.crend(); ++match)
        text.replace(match->capturedStart(3), match->capturedLength(3), QStringLiteral("***"));
    return text;
}
