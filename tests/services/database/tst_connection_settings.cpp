/*
 * Tests how connection settings become driver connections. sqlServerOdbcConnectionString turns a
 * pasted OLE DB string into the ODBC string for a named driver, sqlServerConnectOptions returns
 * the connect attributes, and a refusal comes as a SettingsError whose message must never show a
 * password. A real FreeTDS driver is pointed at FakeTdsServer so its login packet shows what the
 * driver took from the string. Further slots cover the psqlODBC extras, scrubbing passwords from
 * driver texts, and InstallationSettings reading its file. Each slot's _data twin builds the rows;
 * every settings file goes into the one temporary folder, numbered by a shared counter.
 */
#include "FakeTdsServer.h"
#include "TestFiles.h"

#include "services/Failure.h"
#include "services/database/OdbcConnectionString.h"
#include "services/database/SqlConnection.h"
#include "services/settings/InstallationSettings.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One OLE DB string, as a site delivers it, serves as input to several tests. Per the FreeTDS row
// below, Network Address rather than Data Source becomes Server, Workstation ID becomes WSID, and
// keys such as Persist Security Info or Use Procedure for Prepare leave no trace in the mapped
// string.
const QString kDelivered = QStringLiteral(
    "Provider=SQLOLEDB.1;Password=k3r1y8a7k5w1l4d6k2n3;Persist Security Info=True;User ID=quorin;"
    "Initial Catalog=sjdj;Data Source=DBHOST;Network Address=db.example.org,5219;Use Procedure for "
    "Prepare=1;"
    "Auto Translate=True;Packet Size=4096;Workstation ID=DBHOST;Use Encryption for Data=False;"
    "Tag with column collation when possible=False");

// Finds a key case-insensitively and returns the value of its last match, or an empty string when
// nothing matches. The optional count reports how many pairs matched, so a caller can tell one
// Server from two, which "last one wins" alone would hide.
QString valueOf(const QList<ConnectionPair>& pairs, const QString& key, int* count = nullptr) {
    QString value;
    int n = 0;
    for (const ConnectionPair& pair : pairs) {
        if (pair.first.compare(key, Qt::CaseInsensitive) == 0) {
            value = pair.second;
            ++n;
        }
    }
    if (count)
        *count = n;
    return value;
}

// Splits a space-separated list. SkipEmptyParts drops the empty words that doubled spaces at
// joined string pieces would otherwise give.
QStringList keywords(const char* list) {
    return QString::fromLatin1(list).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The keywords each ODBC driver for SQL Server documents for its connection strings. labcard must
// hand a driver nothing else: a driver ignores a key it does not know, or refuses the connection.
// (DRIVER is the driver manager's own keyword.)

// FreeTDS User Guide, "Connection attributes"
// (https://www.freetds.org/userguide/OdbcConnAttr.html). Encrypt, ServerCertificate and
// HostNameInCertificate came after Debian 12's FreeTDS 1.3, which knows Encryption only.
const QStringList kFreeTdsKeys = keywords(
    "DSN UID PWD WSID Servername Server Port TDS_Version ClientCharset Client_Charset APP Language "
    "Address Database TextSize PacketSize Trusted_Connection Encryption Encrypt ServerCertificate "
    "HostNameInCertificate MARS_Connection UseNTLMv2 REALM ServerSPN AttachDbFilename DumpFile "
    "DumpFileAppend DumpFlags ApplicationIntent Timeout ConnectionTimeout");

// Windows' own "SQL Server" driver (SQLSRV32.DLL): "SQLDriverConnect" in "ODBC and SQL Server" of
// the SQL Server 2000 Books Online.
const QStringList kSqlServerKeys = keywords(
    "Address AnsiNPW APP AttachDBFileName AutoTranslate Database Driver DSN Encrypt Fallback "
    "FileDSN Language Network PWD QueryLog_On QueryLogFile QueryLogTime QuotedId Regional SaveFile "
    "Server StatsLog_On StatsLogFile Trusted_Connection UID UseProcForPrepare WSID");

// "Using Connection String Keywords with SQL Server Native Client", the ODBC driver's table: the
// keys above and these.
const QStringList kNativeClientKeys =
    kSqlServerKeys + keywords("Addr ApplicationIntent Failover_Partner FailoverPartnerSPN "
                              "MARS_Connection MultiSubnetFailover Net ServerSPN "
                              "TrustServerCertificate");

// "DSN and Connection String Keywords and Attributes" of the Microsoft ODBC Driver for SQL Server
// (https://learn.microsoft.com/sql/connect/odbc/dsn-connection-string-attribute): the keys above
// and these; then those the page marks v18.0 and later (where Encrypt also takes strict).
const QStringList kDriver17Keys =
    kNativeClientKeys +
    keywords("Authentication ColumnEncryption ConnectRetryCount ConnectRetryInterval Description "
             "KeepAlive KeepAliveInterval KeystoreAuthentication KeystorePrincipalId "
             "KeystoreSecret Replication TransparentNetworkIPResolution UseFMTONLY");
// The lists build a chain: the SQL Server driver's keys lie inside Native Client's, those inside
// Driver 17's, and those inside Driver 18's. FreeTDS has its own list. They are matched
// case-insensitively, so HostnameInCertificate and HostNameInCertificate count as the same
// keyword.
const QStringList kDriver18Keys =
    kDriver17Keys + keywords("GetDataExtensions HostnameInCertificate IpAddressPreference "
                             "LongAsMax RetryExec ServerCertificate");

// The names are passed as the driver argument and come back inside DRIVER={...} in the mapped
// string.
const QString kDriver17 = QStringLiteral("ODBC Driver 17 for SQL Server");
const QString kDriver18 = QStringLiteral("ODBC Driver 18 for SQL Server");
// Native Client 11.0 is a name the mapper knows; the 10.0 row below checks what happens with a
// name it does not know.
const QString kNativeClient = QStringLiteral("SQL Server Native Client 11.0");
const QString kSqlServer = QStringLiteral("SQL Server");
const QString kFreeTds = QStringLiteral("FreeTDS");

} // namespace

// QtTest runs each private slot once per row of its _data twin. m_dir and m_files outlive single
// rows, so every settings file the test writes stays in place until the object is destroyed.
class TestConnectionSettings : public QObject {
    Q_OBJECT

private slots:
    // The slots down to scrubsSecretsFromDriverTexts test the connection-string code; the later
    // ones test the settings file.
    void mapsOleDbToOdbc_data();
    void mapsOleDbToOdbc();
    void mapsSqlServerKeysForEachDriver_data();
    void mapsSqlServerKeysForEachDriver();
    void refusesWhatTheDriverCannotDo_data();
    void refusesWhatTheDriverCannotDo();
    void freeTdsTakesTheMappedKeys_data();
    void freeTdsTakesTheMappedKeys();
    void refusesBadOleDbWithoutShowingSecrets_data();
    void refusesBadOleDbWithoutShowingSecrets();
    void passwordCannotInjectKeys_data();
    void passwordCannotInjectKeys();
    void psqlOdbcExtras_data();
    void psqlOdbcExtras();
    void scrubsSecretsFromDriverTexts_data();
    void scrubsSecretsFromDriverTexts();

    // Each of these writes its file through write() and reads it with InstallationSettings.
    void loadsSettingsFile_data();
    void loadsSettingsFile();
    void readsLanguage_data();
    void readsLanguage();
    void findsLanguageBeforeChecking_data();
    void findsLanguageBeforeChecking();
    void readsSwitches_data();
    void readsSwitches();
    void refusesBadSettingsFileNamingTheLine_data();
    void refusesBadSettingsFileNamingTheLine();
    void missingSettingsFileIsNamed();
    void defaultPathFollowsEnvironment();

private:
    // Numbers each file with the pre-incremented counter, so the first is labcard-1.conf. No row
    // overwrites another's file, and every error message names a path of its own. writeFile
    // returns the path it wrote, which the caller then loads.
    QString write(const QByteArray& content) {
        return writeFile(m_dir.filePath(QStringLiteral("labcard-%1.conf").arg(++m_files)), content);
    }
    // The folder and every file in it are removed when the test object is destroyed.
    QTemporaryDir m_dir;
    int m_files = 0;
};

// Columns: the OLE DB input, the driver name given, and the exact ODBC string expected.
void TestConnectionSettings::mapsOleDbToOdbc_data() {
    QTest::addColumn<QString>("oleDb");
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("odbc");

    // FreeTDS always gets these four keys after the mapped ones. PacketSize falls back to 4096,
    // and Encryption is off unless the string asks for encryption. The quoted-values row shows
    // 8192 and require taking their places.
    const QString freeTdsTail =
        QStringLiteral(";TDS_Version=7.4;ClientCharset=UTF-8;PacketSize=4096;Encryption=off");
    // The output keeps a fixed key order, Server, Database, UID, PWD, WSID, whatever order the
    // input used. Here Server comes from Network Address, which carries its own port, 5219.
    QTest::newRow("delivered string, FreeTDS")
        << kDelivered << QStringLiteral("FreeTDS")
        << QStringLiteral("DRIVER={FreeTDS};Server=db.example.org,5219;Database=sjdj;UID=quorin;"
                          "PWD=k3r1y8a7k5w1l4d6k2n3;WSID=DBHOST") +
               freeTdsTail;
    // An empty driver name expects the same FreeTDS string. The test body compares only off
    // Windows, so FreeTDS is the default being checked.
    QTest::newRow("no driver named: the platform's")
        << kDelivered << QString()
        << QStringLiteral("DRIVER={FreeTDS};Server=db.example.org,5219;Database=sjdj;UID=quorin;"
                          "PWD=k3r1y8a7k5w1l4d6k2n3;WSID=DBHOST") +
               freeTdsTail;
    QTest::newRow("network address without port: 5219")
        << QStringLiteral("Provider=SQLOLEDB.1;User ID=u;Password=p;Network Address=10.0.0.5")
        << QStringLiteral("FreeTDS")
        << QStringLiteral("DRIVER={FreeTDS};Server=10.0.0.5,5219;UID=u;PWD=p") + freeTdsTail;
    // The Data Source with its instance name passes through as the Server value unchanged,
    // backslash included.
    QTest::newRow("data source only, defaults for the rest")
        << QStringLiteral("Data Source=SQLHOST\\INST;Initial Catalog=db")
        << QStringLiteral("FreeTDS")
        << QStringLiteral("DRIVER={FreeTDS};Server=SQLHOST\\INST;Database=db") + freeTdsTail;
    // Keys match whatever their case and spacing: "user  id" with two blanks still reads as User
    // ID. The single-quoted 'o''brien' loses its quotes and its doubled quote, giving o'brien. The
    // double-quoted a;b}c comes out braced for FreeTDS as {a;b}c}. "use encryption for data=true"
    // becomes Encryption=require.
    QTest::newRow("keys in any case and spacing, quoted values")
        << QStringLiteral(" provider = sqloledb ; user  id = 'o''brien' ; PASSWORD = \"a;b}c\" ; "
                          "data source = h ;"
                          "packet size=8192;use encryption for data=true")
        << QStringLiteral("FreeTDS")
        << QStringLiteral("DRIVER={FreeTDS};Server=h;UID=o'brien;PWD={a;b}c};TDS_Version=7.4;"
                          "ClientCharset=UTF-8;"
                          "PacketSize=8192;Encryption=require");
    // The ODBC Driver 18 string gets no FreeTDS tail. Use Encryption for Data=False becomes
    // Encrypt=no, Auto Translate=True becomes AutoTranslate=yes, and Packet Size is absent because
    // it travels as a connect option.
    QTest::newRow("Microsoft ODBC Driver 18")
        << kDelivered << QStringLiteral("ODBC Driver 18 for SQL Server")
        << QStringLiteral(
               "DRIVER={ODBC Driver 18 for SQL Server};Server=db.example.org,5219;Database=sjdj;"
               "UID=quorin;PWD=k3r1y8a7k5w1l4d6k2n3;WSID=DBHOST;Encrypt=no;AutoTranslate=yes");
    // Auto Translate=False gives AutoTranslate=no. Encrypt=no appears even though the input never
    // mentions encryption.
    QTest::newRow("Windows' SQL Server driver, no translation")
        << QStringLiteral("Provider=SQLOLEDB.1;Data Source=h;Auto Translate=False")
        << QStringLiteral("SQL Server")
        << QStringLiteral("DRIVER={SQL Server};Server=h;Encrypt=no;AutoTranslate=no");
}

// Compares the whole mapped string with the expected one.
void TestConnectionSettings::mapsOleDbToOdbc() {
    QFETCH(QString, oleDb);
    QFETCH(QString, driver);
    QFETCH(QString, odbc);
#ifndef Q_OS_WIN
    // On Windows the slot checks nothing, so these expectations are tested only on other
    // platforms.
    QCOMPARE(sqlServerOdbcConnectionString(oleDb, driver), odbc);
#endif
}

// Besides the string, each row gives the connect-option text expected from sqlServerConnectOptions
// and the driver's documented keywords. Every key of the mapped string must appear among those
// keywords.
void TestConnectionSettings::mapsSqlServerKeysForEachDriver_data() {
    QTest::addColumn<QString>("oleDb");
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("odbc");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QStringList>("documented");

    // Windows authentication against a server with a self-signed certificate, as sites write it.
    const QString windowsLogin = QStringLiteral(
        "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;Initial "
        "Catalog=sjdj;Data Source=DBHOST;Application Name=labcard;Workstation ID=PC-01;Packet "
        "Size=8192;Use Encryption for Data=True");
    // Appended only for drivers that have a certificate-trust keyword. The SQL Server driver row
    // uses the string without it, since refusesWhatTheDriverCannotDo shows that driver refusing
    // Trust Server Certificate.
    const QString trusted = QStringLiteral(";Trust Server Certificate=True");
    // Integrated Security=SSPI becomes Trusted_Connection=Yes, and Application Name becomes APP
    // after WSID. Use Encryption for Data=True becomes Encrypt=yes. Persist Security Info produces
    // nothing.
    const QString windowsLoginOut =
        QStringLiteral("Server=DBHOST;Database=sjdj;Trusted_Connection=Yes;WSID=PC-01;APP=labcard;"
                       "Encrypt=yes");
    // For the three Microsoft driver lists and the SQL Server driver, Packet Size becomes this
    // connect attribute, not a keyword. FreeTDS rows expect an empty option text because their
    // PacketSize is inside the string.
    const QString packet8192 = QStringLiteral("SQL_ATTR_PACKET_SIZE=8192");
    const QString packet4096 = QStringLiteral("SQL_ATTR_PACKET_SIZE=4096");
    // Driver 18, Driver 17 and Native Client each map Trust Server Certificate=True to
    // TrustServerCertificate=yes, placed after Encrypt.
    QTest::newRow("Windows login, self-signed certificate, Driver 18")
        << windowsLogin + trusted << kDriver18
        << QStringLiteral("DRIVER={ODBC Driver 18 for SQL Server};") + windowsLoginOut +
               QStringLiteral(";TrustServerCertificate=yes;AutoTranslate=yes")
        << packet8192 << kDriver18Keys;
    QTest::newRow("Windows login, self-signed certificate, Driver 17")
        << windowsLogin + trusted << kDriver17
        << QStringLiteral("DRIVER={ODBC Driver 17 for SQL Server};") + windowsLoginOut +
               QStringLiteral(";TrustServerCertificate=yes;AutoTranslate=yes")
        << packet8192 << kDriver17Keys;
    QTest::newRow("Windows login, self-signed certificate, Native Client")
        << windowsLogin + trusted << kNativeClient
        << QStringLiteral("DRIVER={SQL Server Native Client 11.0};") + windowsLoginOut +
               QStringLiteral(";TrustServerCertificate=yes;AutoTranslate=yes")
        << packet8192 << kNativeClientKeys;
    // The same login without the trust key. This driver's output ends at AutoTranslate, with the
    // packet size still in the options.
    QTest::newRow("Windows login, SQL Server driver (which checks every certificate)")
        << windowsLogin << kSqlServer
        << QStringLiteral("DRIVER={SQL Server};") + windowsLoginOut +
               QStringLiteral(";AutoTranslate=yes")
        << packet8192 << kSqlServerKeys;
    // With a SQL login through FreeTDS, Trust Server Certificate=True produces no key at all,
    // while Application Intent=ReadWrite is passed on as ApplicationIntent. The port in Network
    // Address, 1433, replaces the 5219 default.
    QTest::newRow("the same with a SQL Server login, FreeTDS")
        << QStringLiteral("Provider=SQLOLEDB.1;User ID=quorin;Password=pw;Initial Catalog=sjdj;"
                          "Network Address=db.example.org,1433;Application Name=labcard;"
                          "Workstation ID=PC-01;Packet Size=8192;Use Encryption for Data=True;"
                          "Trust Server Certificate=True;Application Intent=ReadWrite")
        << kFreeTds
        << QStringLiteral("DRIVER={FreeTDS};Server=db.example.org,1433;Database=sjdj;UID=quorin;"
                          "PWD=pw;WSID=PC-01;APP=labcard;ApplicationIntent=ReadWrite;"
                          "TDS_Version=7.4;ClientCharset=UTF-8;PacketSize=8192;Encryption=require")
        << QString() << kFreeTdsKeys;
    // Driver 18 encrypts unless told otherwise: False has to be said.
    QTest::newRow("Driver 18 told not to encrypt")
        << QStringLiteral("Data Source=h;Use Encryption for Data=False") << kDriver18
        << QStringLiteral("DRIVER={ODBC Driver 18 for SQL Server};Server=h;Encrypt=no;"
                          "AutoTranslate=yes")
        << packet4096 << kDriver18Keys;
    // Mandatory counts as True: Encrypt=yes.
    QTest::newRow("Driver 18, the version 19 providers' Mandatory")
        << QStringLiteral("Data Source=h;Use Encryption for Data=Mandatory") << kDriver18
        << QStringLiteral("DRIVER={ODBC Driver 18 for SQL Server};Server=h;Encrypt=yes;"
                          "AutoTranslate=yes")
        << packet4096 << kDriver18Keys;
    // The provider-string spellings Encrypt and TrustServerCertificate are accepted as input keys.
    // Strict comes out in lower case, and an explicit TrustServerCertificate=no is kept for Driver
    // 18.
    QTest::newRow("Driver 18, Strict in the provider-string spelling")
        << QStringLiteral("Data Source=h;Encrypt=Strict;TrustServerCertificate=no") << kDriver18
        << QStringLiteral("DRIVER={ODBC Driver 18 for SQL Server};Server=h;Encrypt=strict;"
                          "TrustServerCertificate=no;AutoTranslate=yes")
        << packet4096 << kDriver18Keys;
    // The provider-string spellings Trusted_Connection, APP, WSID and PacketSize are all read. yes
    // becomes Yes, Optional becomes Encrypt=no, and PacketSize=1024 lands in the options, not the
    // string.
    QTest::newRow("Driver 17, Optional and the provider-string spellings")
        << QStringLiteral("Data Source=h;Trusted_Connection=yes;APP=lab;WSID=PC;PacketSize=1024;"
                          "Encrypt=Optional;TrustServerCertificate=yes")
        << kDriver17
        << QStringLiteral("DRIVER={ODBC Driver 17 for SQL Server};Server=h;Trusted_Connection=Yes;"
                          "WSID=PC;APP=lab;Encrypt=no;TrustServerCertificate=yes;AutoTranslate=yes")
        << QStringLiteral("SQL_ATTR_PACKET_SIZE=1024") << kDriver17Keys;
    // Failover Partner becomes Failover_Partner, written after UID and PWD and before Encrypt.
    QTest::newRow("database mirroring, Native Client")
        << QStringLiteral("Data Source=DBHOST;Failover Partner=DBHOST2;User ID=u;Password=p")
        << kNativeClient
        << QStringLiteral("DRIVER={SQL Server Native Client 11.0};Server=DBHOST;UID=u;PWD=p;"
                          "Failover_Partner=DBHOST2;Encrypt=no;AutoTranslate=yes")
        << packet4096 << kNativeClientKeys;
    // MultiSubnetFailover=True becomes Yes. ApplicationIntent follows it, and Integrated
    // Security=SSPI yields Trusted_Connection=Yes.
    QTest::newRow("availability group listener, Driver 18")
        << QStringLiteral("Data Source=aglisten;MultiSubnetFailover=True;Application "
                          "Intent=ReadWrite;Integrated Security=SSPI")
        << kDriver18
        << QStringLiteral("DRIVER={ODBC Driver 18 for SQL Server};Server=aglisten;"
                          "Trusted_Connection=Yes;MultiSubnetFailover=Yes;"
                          "ApplicationIntent=ReadWrite;Encrypt=no;AutoTranslate=yes")
        << packet4096 << kDriver18Keys;
    // Values that only restate a default (False, ReadWrite, Integrated Security=False) produce no
    // key. A driver lacking those keywords is therefore not refused for them, unlike the refusal
    // rows where the same keys ask for something real.
    QTest::newRow("SQL Server driver: defaults said again are left out")
        << QStringLiteral("Data Source=h;Trust Server Certificate=False;MultiSubnetFailover=False;"
                          "Application Intent=ReadWrite;Integrated Security=False;User ID=u;"
                          "Password=p")
        << kSqlServer
        << QStringLiteral("DRIVER={SQL Server};Server=h;UID=u;PWD=p;Encrypt=no;AutoTranslate=yes")
        << packet4096 << kSqlServerKeys;
    // Trust Server Certificate=False is accepted by FreeTDS when no encryption is asked for. The
    // refusal rows show the same key refused once encryption is on.
    QTest::newRow("FreeTDS: no certificate check asked for without encryption")
        << QStringLiteral("Network Address=10.0.0.5;User ID=u;Password=p;Integrated "
                          "Security=False;Trust Server Certificate=False;MultiSubnetFailover=No")
        << kFreeTds
        << QStringLiteral("DRIVER={FreeTDS};Server=10.0.0.5,5219;UID=u;PWD=p;TDS_Version=7.4;"
                          "ClientCharset=UTF-8;PacketSize=4096;Encryption=off")
        << QString() << kFreeTdsKeys;
    // A path to the driver's library is given in place of a name. It is treated as Driver 18, so
    // Encrypt=strict is allowed and the keys are checked against Driver 18's list.
    QTest::newRow("Driver 18 named by its file")
        << QStringLiteral("Data Source=h;Encrypt=strict")
        << QStringLiteral("/opt/microsoft/msodbcsql18/lib64/libmsodbcsql-18.3.so.2.1")
        << QStringLiteral("DRIVER={/opt/microsoft/msodbcsql18/lib64/libmsodbcsql-18.3.so.2.1};"
                          "Server=h;Encrypt=strict;AutoTranslate=yes")
        << packet4096 << kDriver18Keys;
    // A driver name the mapper does not recognise is checked against the SQL Server driver's keys,
    // the base list of the chain.
    QTest::newRow("a driver labcard does not know: the SQL Server driver's keys")
        << QStringLiteral("Data Source=h;Integrated Security=SSPI;Use Encryption for Data=True")
        << QStringLiteral("SQL Server Native Client 10.0")
        << QStringLiteral("DRIVER={SQL Server Native Client 10.0};Server=h;Trusted_Connection=Yes;"
                          "Encrypt=yes;AutoTranslate=yes")
        << packet4096 << kSqlServerKeys;
}

// Each driver gets the OLE DB string's meaning in the keys it documents.
void TestConnectionSettings::mapsSqlServerKeysForEachDriver() {
    QFETCH(QString, oleDb);
    QFETCH(QString, driver);
    QFETCH(QString, odbc);
    QFETCH(QString, options);
    QFETCH(QStringList, documented);
    // The mapped string is parsed back into pairs so that each key can be checked one by one.
    const QString mapped = sqlServerOdbcConnectionString(oleDb, driver);
    QCOMPARE(mapped, odbc);
    // The options are compared separately because packet size never shows in the string for these
    // drivers.
    QCOMPARE(sqlServerConnectOptions(oleDb, driver), options);
    for (const ConnectionPair& pair : parseOdbcConnectionString(mapped)) {
        // DRIVER is exempted only in this exact upper case. The check therefore also proves the
        // mapper writes the keyword that way.
        QVERIFY2(pair.first == QLatin1String("DRIVER") ||
                     documented.contains(pair.first, Qt::CaseInsensitive),
                 qPrintable(pair.first + QLatin1String(" is not a keyword of ") + driver));
    }
}

// Each row names a driver that cannot honour something in the string. The fragment is a piece of
// text the error message must contain.
void TestConnectionSettings::refusesWhatTheDriverCannotDo_data() {
    QTest::addColumn<QString>("oleDb");
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("fragment");

    // Windows authentication cannot go through FreeTDS here; the message says it needs Kerberos.
    QTest::newRow("Windows login through FreeTDS")
        << QStringLiteral("Data Source=h;Integrated Security=SSPI") << kFreeTds
        << QStringLiteral("Integrated Security (Windows authentication) through the FreeTDS "
                          "driver needs Kerberos");
    // The provider-string Trusted_Connection=yes is refused the same way, even alongside a User
    // ID.
    QTest::newRow("Windows login through FreeTDS, provider-string spelling")
        << QStringLiteral("Data Source=h;User ID=u;Trusted_Connection=yes") << kFreeTds
        << QStringLiteral("needs Kerberos");
    // Encryption with certificate trust is refused for a driver that has no trust setting, rather
    // than being silently dropped.
    QTest::newRow("self-signed certificate, SQL Server driver")
        << QStringLiteral("Data Source=h;Use Encryption for Data=True;TrustServerCertificate=True")
        << kSqlServer
        << QStringLiteral(
               "Trust Server Certificate cannot be passed on: the ODBC driver \"SQL Server\" has "
               "no such setting");
    // FreeTDS is refused when asked to encrypt and check the certificate.
    QTest::newRow("certificate check asked of FreeTDS")
        << QStringLiteral("Data Source=h;Use Encryption for Data=True;Trust Server "
                          "Certificate=False")
        << kFreeTds << QStringLiteral("Trust Server Certificate=False cannot be honoured");
    // Both spellings, Failover Partner and FailoverPartner, are refused by name for drivers
    // without mirroring support.
    QTest::newRow("mirroring, SQL Server driver")
        << QStringLiteral("Data Source=h;Failover Partner=h2") << kSqlServer
        << QStringLiteral("Failover Partner cannot be passed on");
    QTest::newRow("mirroring, FreeTDS")
        << QStringLiteral("Data Source=h;FailoverPartner=h2") << kFreeTds
        << QStringLiteral("Failover Partner cannot be passed on: the ODBC driver \"FreeTDS\"");
    QTest::newRow("multi-subnet listener, FreeTDS")
        << QStringLiteral("Data Source=h;MultiSubnetFailover=True") << kFreeTds
        << QStringLiteral("MultiSubnetFailover cannot be passed on");
    QTest::newRow("multi-subnet listener, SQL Server driver")
        << QStringLiteral("Data Source=h;MultiSubnetFailover=Yes") << kSqlServer
        << QStringLiteral("MultiSubnetFailover cannot be passed on");
    // Strict is refused for every driver but Driver 18, whether it comes as Use Encryption for
    // Data or as Encrypt.
    QTest::newRow("Strict, Driver 17")
        << QStringLiteral("Data Source=h;Use Encryption for Data=Strict") << kDriver17
        << QStringLiteral("Strict needs ODBC Driver 18 for SQL Server; the ODBC driver \"ODBC "
                          "Driver 17 for SQL Server\" cannot");
    QTest::newRow("Strict, Native Client")
        << QStringLiteral("Data Source=h;Encrypt=strict") << kNativeClient
        << QStringLiteral("Strict needs ODBC Driver 18");
    QTest::newRow("Strict, FreeTDS (TDS 7.4)")
        << QStringLiteral("Data Source=h;Encrypt=Strict") << kFreeTds
        << QStringLiteral("Strict needs ODBC Driver 18");
    // Only ReadWrite is allowed as Application Intent, whatever the driver.
    QTest::newRow("read-only intent")
        << QStringLiteral("Data Source=h;Application Intent=ReadOnly") << kDriver18
        << QStringLiteral("Application Intent must be ReadWrite");
    // Values that are neither true nor false, and Integrated Security values other than SSPI or a
    // boolean, are refused.
    QTest::newRow("encryption neither yes nor no")
        << QStringLiteral("Data Source=h;Encrypt=sometimes") << kDriver18
        << QStringLiteral("Use Encryption for Data must be True or False");
    QTest::newRow("integrated security neither SSPI nor a boolean")
        << QStringLiteral("Data Source=h;Integrated Security=Kerberos") << kDriver18
        << QStringLiteral("Integrated Security must be SSPI, True or False");
    // Integrated Security and Trusted_Connection in one string count as the same key twice, and
    // the string is refused instead of letting one value win.
    QTest::newRow("both spellings of one key")
        << QStringLiteral("Data Source=h;Integrated Security=SSPI;Trusted_Connection=yes")
        << kDriver18 << QStringLiteral("gives Integrated Security twice");
}

// What a driver cannot do is refused with the key named and no password shown, rather than
// connecting otherwise than the string asks.
void TestConnectionSettings::refusesWhatTheDriverCannotDo() {
    QFETCH(QString, oleDb);
    QFETCH(QString, driver);
    QFETCH(QString, fragment);
    try {
        // A password is appended to every row, double-quoted so its semicolon stays part of the
        // value. It comes after the row's own keys, so the refusal still comes from the row's
        // reason.
        sqlServerOdbcConnectionString(oleDb + QStringLiteral(";Password=\"Zq9x;secret\""), driver);
        // Reached only when no SettingsError was thrown.
        QFAIL("the connection string was accepted");
    } catch (const SettingsError& error) {
        QVERIFY2(error.message().contains(fragment), qPrintable(error.message()));
        // Checking both halves catches a message that shows only the part of the password before
        // or after its semicolon.
        QVERIFY2(!error.message().contains(QLatin1String("Zq9x")), qPrintable(error.message()));
        QVERIFY2(!error.message().contains(QLatin1String("secret")), qPrintable(error.message()));
    }
}

// Each row gives OLE DB keys added to a fixed login, and whether the fake server should receive a
// login packet. If it should, the row also gives the application, workstation and packet size
// expected in that packet.
void TestConnectionSettings::freeTdsTakesTheMappedKeys_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("loginSent");
    QTest::addColumn<QString>("application");
    QTest::addColumn<QString>("workstation");
    QTest::addColumn<quint32>("packetSize");

    // No encryption is asked for here, so the trust and intent keys must not stop the login from
    // reaching the server.
    QTest::newRow("application, workstation, packet size")
        << QStringLiteral("Application Name=labcard;Workstation ID=PC-07;Packet Size=8192;"
                          "Application Intent=ReadWrite;Trust Server Certificate=True")
        << true << QStringLiteral("labcard") << QStringLiteral("PC-07") << 8192u;
    // The quoted semicolon must reach the server inside the application name, as the single value
    // lab;card.
    QTest::newRow("provider-string spellings, a semicolon in the name")
        << QStringLiteral("APP=\"lab;card\";WSID=PC-08;PacketSize=16384") << true
        << QStringLiteral("lab;card") << QStringLiteral("PC-08") << 16384u;
    // The stand-in server cannot encrypt: FreeTDS must not send the login (and its password) in
    // the clear.
    QTest::newRow("encryption required, the server cannot")
        << QStringLiteral("Use Encryption for Data=Mandatory;Application Name=labcard") << false
        << QString() << QString() << 0u;
}

// The real FreeTDS driver takes the string labcard makes for it: the keys reach the server's
// login packet, and required encryption stops the login before it leaves.
void TestConnectionSettings::freeTdsTakesTheMappedKeys() {
    QFETCH(QString, keys);
    QFETCH(bool, loginSent);
    QFETCH(QString, application);
    QFETCH(QString, workstation);
    QFETCH(quint32, packetSize);
    // The server is created first, so its port is known before the string is built. Its thread
    // waits at most 20 seconds for a connection. If a check fails and the slot returns early, the
    // destructor still joins that thread.
    FakeTdsServer server;
    ConnectionSettings settings;
    settings.kind = DatabaseKind::SqlServer;
    settings.odbcDriver = kFreeTds;
    // Ten seconds is shorter than the fake server's 20-second wait, so the driver gives up first.
    settings.connectTimeoutSeconds = 10;
    // The server is on loopback at the fake server's port. The row's keys are appended after the
    // string's trailing semicolon.
    settings.oleDbConnectionString =
        QStringLiteral("Provider=SQLOLEDB.1;User ID=quorin;Password=k3j9x0q2;Initial "
                       "Catalog=sjdj;Network Address=127.0.0.1,%1;")
            .arg(server.port()) +
        keys;
    // The block ends before removeDatabase, so no QSqlDatabase object still holds the connection
    // when it is removed.
    const QString name = uniqueConnectionName(QStringLiteral("freetds-keys"));
    {
        QSqlDatabase db = addConfiguredDatabase(settings, name);
        // open fails in every row. Either the fake server hangs up after the login packet, or it
        // reports no encryption during pre-login and the driver must stop.
        QVERIFY(!db.open()); // the stand-in server hangs up after the login packet
        // The driver's error text must not contain the password even after the failed login.
        const QString text = scrubbedErrorText(db.lastError(), settings);
        QVERIFY2(!text.contains(QLatin1String("k3j9x0q2")), qPrintable(text));
        // finish joins the serving thread. Only after that are the fields of the login it filled
        // in read.
        const TdsLogin& login = server.finish();
        // In the encryption row, no login packet arriving proves the driver sent no password over
        // an unencrypted connection.
        QVERIFY2(login.received == loginSent, qPrintable(text));
        if (loginSent) {
            QCOMPARE(login.application, application);
            QCOMPARE(login.workstation, workstation);
            // Packet size as the server read it from the LOGIN7 header, which shows the driver
            // applied the mapped PacketSize.
            QCOMPARE(login.packetSize, packetSize);
            QCOMPARE(login.user, QStringLiteral("quorin"));
            QCOMPARE(login.database, QStringLiteral("sjdj"));
        }
    }
    // Removed after the block so no object from this test is left holding the connection.
    QSqlDatabase::removeDatabase(name);
}

// Each row gives a string that must be refused, a fragment the message must contain, and the
// pieces of password text it must not contain.
void TestConnectionSettings::refusesBadOleDbWithoutShowingSecrets_data() {
    QTest::addColumn<QString>("oleDb");
    QTest::addColumn<QString>("fragment");
    QTest::addColumn<QStringList>("secrets");

    // Network Library is not a key the mapper knows. There is no password here, so the secrets
    // list is empty.
    QTest::newRow("unknown key") << QStringLiteral("Data Source=h;Network Library=DBMSSOCN")
                                 << QStringLiteral("does not know") << QStringList();
    // The unquoted password ends at its semicolon, so "Zq9x=rest" reads as an unknown key. The
    // message must not name that key, since it is part of the password.
    QTest::newRow("unquoted password with a semicolon")
        << QStringLiteral("Data Source=h;Password=hunter;Zq9x=rest")
        << QStringLiteral("does not know")
        << QStringList{QStringLiteral("hunter"), QStringLiteral("Zq9x"), QStringLiteral("rest")};
    // Parts are counted from one, so the piece without an equals sign is named as "part 2", not
    // quoted.
    QTest::newRow("part without equals sign")
        << QStringLiteral("Password=abc;xyzsecret;Data Source=h") << QStringLiteral("part 2")
        << QStringList{QStringLiteral("abc"), QStringLiteral("xyzsecret")};
    // A quote that opens and never closes is refused without echoing what followed it.
    QTest::newRow("quote not closed")
        << QStringLiteral("Data Source=h;Password=\"pa55word") << QStringLiteral("closing quote")
        << QStringList{QStringLiteral("pa55word")};
    // Only SQL Server providers are accepted.
    QTest::newRow("another provider")
        << QStringLiteral("Provider=MSDASQL;Data Source=h;Password=pw1234")
        << QStringLiteral("no SQL Server provider") << QStringList{QStringLiteral("pw1234")};
    // Here the rest of the password looks like a Provider part. Its value must not appear in the
    // message even though the Provider is what gets refused.
    QTest::newRow("unquoted password ending in a Provider part")
        << QStringLiteral("Data Source=h;Password=hunter;Provider=Zq9xsecret")
        << QStringLiteral("no SQL Server provider")
        << QStringList{QStringLiteral("hunter"), QStringLiteral("Zq9xsecret")};
    // Neither Data Source nor Network Address is given.
    QTest::newRow("no server") << QStringLiteral("Provider=SQLOLEDB.1;Password=pw1234;User ID=u")
                               << QStringLiteral("names no server")
                               << QStringList{QStringLiteral("pw1234")};
    // 99999 is above the largest TCP port, 65535.
    QTest::newRow("port out of range")
        << QStringLiteral("Network Address=h,99999") << QStringLiteral("port") << QStringList();
    // Twelve is refused; other rows show 1024 accepted.
    QTest::newRow("packet size too small") << QStringLiteral("Data Source=h;Packet Size=12")
                                           << QStringLiteral("Packet Size") << QStringList();
    // password and Password are one key in different case, so this is a duplicate, and neither
    // value may be shown.
    QTest::newRow("key twice") << QStringLiteral("Data Source=h;password=one1;Password=two2")
                               << QStringLiteral("Password twice")
                               << QStringList{QStringLiteral("one1"), QStringLiteral("two2")};
    // A value holding "};" cannot be written for FreeTDS, so the string is refused rather than
    // passed on in a form that driver reads differently.
    QTest::newRow("what FreeTDS cannot read")
        << QStringLiteral("Data Source=h;Password=\"ab};cd\"")
        << QStringLiteral("FreeTDS driver cannot take")
        << QStringList{QStringLiteral("ab}"), QStringLiteral("cd")};
    QTest::newRow("not a boolean") << QStringLiteral("Data Source=h;Use Encryption for Data=maybe")
                                   << QStringLiteral("True or False") << QStringList();
}

void TestConnectionSettings::refusesBadOleDbWithoutShowingSecrets() {
    QFETCH(QString, oleDb);
    QFETCH(QString, fragment);
    QFETCH(QStringList, secrets);
    try {
        // Every row maps for FreeTDS, which is what makes the "what FreeTDS cannot read" row fail.
        sqlServerOdbcConnectionString(oleDb, QStringLiteral("FreeTDS"));
        QFAIL("the connection string was accepted");
    } catch (const SettingsError& error) {
        QVERIFY2(error.message().contains(fragment), qPrintable(error.message()));
        for (const QString& secret : secrets)
            QVERIFY2(!error.message().contains(secret), qPrintable(error.message()));
    }
}

// Each password tries to change the meaning of the mapped string: new keys, braces, blanks at the
// ends, or equals signs.
void TestConnectionSettings::passwordCannotInjectKeys_data() {
    QTest::addColumn<QString>("password");
    QTest::newRow("semicolon and key") << QStringLiteral("x;Server=evil.example;UID=sa");
    QTest::newRow("closing brace") << QStringLiteral("a}b;Server=evil");
    QTest::newRow("braces around") << QStringLiteral("{x};Server=evil");
    QTest::newRow("blanks at the ends") << QStringLiteral(" pw ");
    QTest::newRow("equals signs") << QStringLiteral("a=b==c");
    // Not valid UTF-16: still braced, or its semicolon would start a key.
    QTest::newRow("unpaired surrogate")
        << QStringLiteral("x;Server=evil") + QChar(0xD800) + QStringLiteral("y");
}

// Read back by the ODBC rule that Microsoft's drivers follow; what FreeTDS makes of its own form is
// checked against FreeTDS itself in tst_record_database.
void TestConnectionSettings::passwordCannotInjectKeys() {
    QFETCH(QString, password);
    // Doubling each double quote follows the double-quoted OLE DB form, so any password containing
    // a quote still reaches the mapper unchanged.
    QString quoted = password;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    const QString oleDb =
        QStringLiteral(
            "Provider=SQLOLEDB.1;Password=\"%1\";User ID=u;Network Address=10.1.1.1,1433")
            .arg(quoted);
    // The mapped string is parsed back with the ODBC reader, so what is checked is what that
    // reader makes of it.
    const QList<ConnectionPair> pairs = parseOdbcConnectionString(
        sqlServerOdbcConnectionString(oleDb, QStringLiteral("ODBC Driver 18 for SQL Server")));
    int servers = 0;
    int uids = 0;
    // PWD must come back exactly, including its blanks, braces and surrogate. One count each for
    // Server and UID proves no part of the password became a key of its own.
    QCOMPARE(valueOf(pairs, QStringLiteral("PWD")), password);
    QCOMPARE(valueOf(pairs, QStringLiteral("Server"), &servers), QStringLiteral("10.1.1.1,1433"));
    QCOMPARE(valueOf(pairs, QStringLiteral("UID"), &uids), QStringLiteral("u"));
    QCOMPARE(servers, 1);
    QCOMPARE(uids, 1);
}

// Each row gives an administrator's ODBC string and the text expected to be appended to it.
void TestConnectionSettings::psqlOdbcExtras_data() {
    QTest::addColumn<QString>("connection");
    QTest::addColumn<QString>("extras");
    // The braced PWD with its semicolon must not be mistaken for a new key while the driver is
    // being found.
    const QString base = QStringLiteral("Server=db;Port=5432;Database=labcard;UID=u;PWD={p;w}");
    const QString both =
        QStringLiteral(";UseServerSidePrepare=0;pqopt={options='-c statement_timeout=7000'}");
    // The command time-out of 7 seconds becomes statement_timeout=7000, in milliseconds.
    QTest::newRow("PostgreSQL Unicode")
        << QStringLiteral("DRIVER={PostgreSQL Unicode};") + base << both;
    // A lower-case driver keyword naming the library file is still recognised as psqlODBC.
    QTest::newRow("driver by file, key in lower case")
        << QStringLiteral("driver=/usr/lib/psqlodbcw.so;") + base << both;
    // The administrator's UseServerSidePrepare is left alone; only pqopt is added.
    QTest::newRow("the administrator's own prepare setting")
        << QStringLiteral("DRIVER={PostgreSQL ANSI};UseServerSidePrepare=1;") + base
        << QStringLiteral(";pqopt={options='-c statement_timeout=7000'}");
    // The administrator's own pqopt is kept whole, and the time-out is not merged into it. Only
    // UseServerSidePrepare is added.
    QTest::newRow("the administrator's own libpq options")
        << QStringLiteral("DRIVER={PostgreSQL Unicode};pqopt={sslmode=require};") + base
        << QStringLiteral(";UseServerSidePrepare=0");
    // A different driver, or a DSN that names no driver, gets nothing appended.
    QTest::newRow("another driver")
        << QStringLiteral("DRIVER={MySQL ODBC 8.0};") + base << QString();
    QTest::newRow("a data source name") << QStringLiteral("DSN=labcard;") + base << QString();
}

// psqlODBC is told to send each statement once and to take the time-out at login, unless the
// administrator's string already says otherwise; other drivers get nothing.
void TestConnectionSettings::psqlOdbcExtras() {
    QFETCH(QString, connection);
    QFETCH(QString, extras);
    ConnectionSettings settings;
    settings.kind = DatabaseKind::Odbc;
    settings.odbcConnectionString = connection;
    settings.commandTimeoutSeconds = 7;
    // The :: reaches the free function, which the slot of the same name would otherwise hide.
    QCOMPARE(::psqlOdbcExtras(settings), extras);
}

// The kind is stored as an int and turned back into DatabaseKind in the test body. Each row gives
// a driver text and a secret that must be masked in it.
void TestConnectionSettings::scrubsSecretsFromDriverTexts_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("connection");
    QTest::addColumn<QString>("driverText");
    QTest::addColumn<QString>("secret");

    // The password from the OLE DB string appears word for word in the driver's text.
    QTest::newRow("SQL Server password echoed")
        << int(DatabaseKind::SqlServer) << kDelivered
        << QStringLiteral("[FreeTDS]Login failed for user 'quorin' with k3r1y8a7k5w1l4d6k2n3")
        << QStringLiteral("k3r1y8a7k5w1l4d6k2n3");
    // The whole connection string is echoed. The secret is the braced value without its braces,
    // semicolon included.
    QTest::newRow("connection string echoed")
        << int(DatabaseKind::Odbc)
        << QStringLiteral("DRIVER={PostgreSQL Unicode};UID=u;PWD={se;cret}")
        << QStringLiteral("could not connect with DRIVER={PostgreSQL Unicode};UID=u;PWD={se;cret}")
        << QStringLiteral("se;cret");
    // These passwords are not in the settings at all. They must still be masked because they
    // follow Password= or PWD= in the text.
    QTest::newRow("a password the settings do not hold")
        << int(DatabaseKind::Odbc) << QStringLiteral("DSN=x")
        << QStringLiteral("bad login: Password=other9; PWD=third7 end") << QStringLiteral("other9");
    QTest::newRow("a password the settings do not hold, second form")
        << int(DatabaseKind::Odbc) << QStringLiteral("DSN=x")
        << QStringLiteral("bad login: PWD=third7 end") << QStringLiteral("third7");
    // An unpaired surrogate elsewhere in the text must not stop PWD= from being found.
    QTest::newRow("text with an unpaired surrogate")
        << int(DatabaseKind::Odbc) << QStringLiteral("DSN=x")
        << QStringLiteral("bad login ") + QChar(0xDC00) + QStringLiteral(": PWD=third7 end")
        << QStringLiteral("third7");
    // The surrogate sits inside the value, and the part after it must be masked too.
    QTest::newRow("password with an unpaired surrogate")
        << int(DatabaseKind::Odbc) << QStringLiteral("DSN=x")
        << QStringLiteral("bad login: PWD=th") + QChar(0xD800) + QStringLiteral("ird7 end")
        << QStringLiteral("ird7");
}

void TestConnectionSettings::scrubsSecretsFromDriverTexts() {
    QFETCH(int, kind);
    QFETCH(QString, connection);
    QFETCH(QString, driverText);
    QFETCH(QString, secret);
    ConnectionSettings settings;
    settings.kind = DatabaseKind(kind);
    // Both fields get the same string, so the secrets are found whichever field the kind makes
    // connectionSecrets read.
    settings.oleDbConnectionString = connection;
    settings.odbcConnectionString = connection;
    const QString scrubbed = scrubSecrets(driverText, connectionSecrets(settings));
    QVERIFY2(!scrubbed.contains(secret), qPrintable(scrubbed));
    // The mark must stand where the secret was. Text that simply vanished, or was dropped whole,
    // fails this check.
    QVERIFY2(scrubbed.contains(QLatin1String("***")), qPrintable(scrubbed));
}

// Defaults read from the rows: sqlite when no Database line is given, 15 seconds to connect and 30
// for commands.
void TestConnectionSettings::loadsSettingsFile_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("sqliteFile"); // relative to the settings file's folder
    QTest::addColumn<QString>("connection");
    QTest::addColumn<QString>("driver");
    QTest::addColumn<int>("connectTimeout");
    QTest::addColumn<int>("commandTimeout");
    QTest::addColumn<QString>("pageUrl");
    QTest::addColumn<QString>("browser");

    // A relative SqlitePath is resolved against the settings file's folder, as the comparison in
    // the test body shows.
    QTest::newRow("demo file, relative path")
        << QByteArray(
               "# labcard installation settings\nDatabase=sqlite\nSqlitePath=data/labcard.db\n"
               "RegistrationPageUrl=https://example.org/labcard/register\nBrowserCommand=xdg-open "
               "%u\n")
        << int(DatabaseKind::Sqlite) << QStringLiteral("data/labcard.db") << QString() << QString()
        << 15 << 30 << QStringLiteral("https://example.org/labcard/register")
        << QStringLiteral("xdg-open %u");
    // A byte order mark, CRLF line ends, blank and comment lines, spaces around keys and =, and a
    // non-ASCII path are all accepted.
    QTest::newRow("no Database: sqlite; BOM, CRLF, blanks around =")
        << QByteArray(
               "\xEF\xBB\xBF  SqlitePath = 上机.db \r\n\r\n   # comment\r\nConnectTimeout= 5\r\n")
        << int(DatabaseKind::Sqlite) << QStringLiteral("上机.db") << QString() << QString() << 5
        << 30 << QString() << QString();
    // The ConnectionString value is everything after the first =, kept exactly as pasted, its own
    // = signs included.
    QTest::newRow("sqlserver keeps the OLE DB string as pasted")
        << (QByteArray(
                "Database=sqlserver\nOdbcDriver=ODBC Driver 18 for SQL Server\nConnectionString=") +
            kDelivered.toUtf8() + "\nCommandTimeout=60\nRegistrationPageUrl=http://a/b?c=d")
        << int(DatabaseKind::SqlServer) << QString() << kDelivered
        << QStringLiteral("ODBC Driver 18 for SQL Server") << 15 << 60
        << QStringLiteral("http://a/b?c=d") << QString();
    // Only the first = splits the key from the value, so the braced PWD keeps its = and semicolon.
    QTest::newRow("odbc string with = in values")
        << QByteArray(
               "Database=odbc\nConnectionString=DRIVER={PostgreSQL Unicode};Server=h;PWD={a=b;c}\n")
        << int(DatabaseKind::Odbc) << QString()
        << QStringLiteral("DRIVER={PostgreSQL Unicode};Server=h;PWD={a=b;c}") << QString() << 15
        << 30 << QString() << QString();
}

void TestConnectionSettings::loadsSettingsFile() {
    QFETCH(QByteArray, content);
    QFETCH(int, kind);
    QFETCH(QString, sqliteFile);
    QFETCH(QString, connection);
    QFETCH(QString, driver);
    QFETCH(int, connectTimeout);
    QFETCH(int, commandTimeout);
    QFETCH(QString, pageUrl);
    QFETCH(QString, browser);

    const QString path = write(content);
    const InstallationSettings s = InstallationSettings::load(path);
    QCOMPARE(int(s.connection.kind), kind);
    // Checked only for rows that give a path, against the absolute form of the path inside the
    // temporary folder.
    if (!sqliteFile.isEmpty())
        QCOMPARE(s.connection.sqlitePath, QFileInfo(m_dir.filePath(sqliteFile)).absoluteFilePath());
    // The expected connection is compared with whichever field the kind fills.
    if (kind == int(DatabaseKind::SqlServer))
        QCOMPARE(s.connection.oleDbConnectionString, connection);
    if (kind == int(DatabaseKind::Odbc))
        QCOMPARE(s.connection.odbcConnectionString, connection);
    QCOMPARE(s.connection.odbcDriver, driver);
    QCOMPARE(s.connection.connectTimeoutSeconds, connectTimeout);
    QCOMPARE(s.connection.commandTimeoutSeconds, commandTimeout);
    QCOMPARE(s.registrationPageUrl, pageUrl);
    QCOMPARE(s.browserCommand, browser);
}

void TestConnectionSettings::readsLanguage_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("language");
    // Without a Language line the language is Chinese. Spaces around = are allowed here as well.
    QTest::newRow("not given: Chinese") << QByteArray("SqlitePath=a\n") << int(Language::Chinese);
    QTest::newRow("zh") << QByteArray("SqlitePath=a\nLanguage=zh\n") << int(Language::Chinese);
    QTest::newRow("en") << QByteArray("Language = en\nSqlitePath=a\n") << int(Language::English);
}

void TestConnectionSettings::readsLanguage() {
    QFETCH(QByteArray, content);
    QFETCH(int, language);
    QCOMPARE(int(InstallationSettings::load(write(content)).language), language);
}

// The language a fault in the file is told in: found in a file that load() refuses, and none
// where the file cannot tell.
void TestConnectionSettings::findsLanguageBeforeChecking_data() {
    // -1 stands for an empty result from languageIn.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("language"); // -1: the file does not tell
    const int zh = int(Language::Chinese);
    const int en = int(Language::English);
    // languageIn reads past lines that load would refuse, so a message about a faulty file can
    // still use the file's language.
    QTest::newRow("after a faulty line")
        << QByteArray("CoverAllScreens=maybe\nLanguage = en\n") << en;
    QTest::newRow("after a line without =") << QByteArray("SqlitePath\nLanguage=en\n") << en;
    QTest::newRow("behind a byte order mark") << QByteArray("\xEF\xBB\xBFLanguage=en\n") << en;
    QTest::newRow("Windows line ends") << QByteArray("SqlitePath=a\r\nLanguage=en\r\n") << en;
    // A commented-out line does not count, and an unknown key does not stop the default being
    // found.
    QTest::newRow("commented out") << QByteArray("# Language=en\nSqlitePath=a\n") << zh;
    QTest::newRow("no Language line: the default") << QByteArray("Colour=blue\n") << zh;
    // The first Language line wins here, although load refuses a key given twice.
    QTest::newRow("the first of two counts") << QByteArray("Language=en\nLanguage=zh\n") << en;
    // An unknown or empty value gives no language. So does a file that is not valid UTF-8
    // anywhere, even with Language=en on a later line.
    QTest::newRow("unknown value") << QByteArray("Language=fr\nSqlitePath=a\n") << -1;
    QTest::newRow("empty value") << QByteArray("Language=\n") << -1;
    QTest::newRow("not UTF-8") << QByteArray("SqlitePath=\xC9\xCF.db\nLanguage=en\n") << -1;
}

void TestConnectionSettings::findsLanguageBeforeChecking() {
    QFETCH(QByteArray, content);
    QFETCH(int, language);
    // An empty optional becomes -1 for the comparison.
    const std::optional<Language> found = InstallationSettings::languageIn(write(content));
    QCOMPARE(found ? int(*found) : -1, language);
}

void TestConnectionSettings::readsSwitches_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("offlineQueue");
    QTest::addColumn<bool>("coverAllScreens");
    QTest::addColumn<bool>("sessionEnd");
    // Each switch is off unless the file says on. Spaces around = are allowed.
    QTest::newRow("not given: off") << QByteArray("SqlitePath=a\n") << false << false << false;
    QTest::newRow("offline queue on")
        << QByteArray("SqlitePath=a\nOfflineQueue=on\n") << true << false << false;
    QTest::newRow("offline queue off")
        << QByteArray("OfflineQueue = off\nSqlitePath=a\n") << false << false << false;
    QTest::newRow("covers off") << QByteArray("SqlitePath=a\nCoverAllScreens=off\n") << false
                                << false << false;
    QTest::newRow("covers on") << QByteArray("CoverAllScreens = on\nSqlitePath=a\n") << false
                               << true << false;
    QTest::newRow("session ends on")
        << QByteArray("SqlitePath=a\nSessionEnd=on\n") << false << false << true;
    QTest::newRow("all on")
        << QByteArray("OfflineQueue=on\nCoverAllScreens=on\nSessionEnd = on\nSqlitePath=a\n")
        << true << true << true;
}

void TestConnectionSettings::readsSwitches() {
    QFETCH(QByteArray, content);
    QFETCH(bool, offlineQueue);
    QFETCH(bool, coverAllScreens);
    QFETCH(bool, sessionEnd);
    const InstallationSettings settings = InstallationSettings::load(write(content));
    QCOMPARE(settings.offlineQueue, offlineQueue);
    QCOMPARE(settings.coverAllScreens, coverAllScreens);
    QCOMPARE(settings.sessionEnd, sessionEnd);
}

void TestConnectionSettings::refusesBadSettingsFileNamingTheLine_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("line"); // 0: the fault is the file's, not one line's
    QTest::addColumn<QString>("fragment");

    QTest::newRow("unknown database")
        << QByteArray("# x\nDatabase=mysql\n") << 2 << QStringLiteral("Database must be");
    QTest::newRow("unknown key") << QByteArray("Database=sqlite\nSqlitePath=a.db\n\nColour=blue\n")
                                 << 4 << QStringLiteral("unknown key (known keys");
    // The line's "key" is a piece of the password: no word of it may be quoted back.
    QTest::newRow("password wrapped before letters and =")
        << QByteArray("Database=sqlserver\nConnectionString=Data Source=h;Password=Se\n"
                      "Secretword=99;User ID=u\n")
        << 3 << QStringLiteral("unknown key (known keys");
    QTest::newRow("connection string wrapped inside the password")
        << QByteArray("Database=sqlserver\nConnectionString=Data Source=h;Password=\n"
                      "Secret99;User ID=u\n")
        << 3 << QStringLiteral("unknown key (known keys");
    // A line without =, or a key given twice, is reported on the line where the fault appears.
    QTest::newRow("no equals sign")
        << QByteArray("Database=sqlite\nSqlitePath\n") << 2 << QStringLiteral("expected Key=Value");
    QTest::newRow("key twice") << QByteArray("SqlitePath=a\nSqlitePath=b\n") << 2
                               << QStringLiteral("twice");
    QTest::newRow("zero time-out") << QByteArray("SqlitePath=a\nConnectTimeout=0\n") << 2
                                   << QStringLiteral("ConnectTimeout must be");
    QTest::newRow("time-out not a number") << QByteArray("SqlitePath=a\nCommandTimeout=30s\n") << 2
                                           << QStringLiteral("CommandTimeout must be");
    QTest::newRow("empty path") << QByteArray("Database=sqlite\nSqlitePath=\n") << 2
                                << QStringLiteral("empty");
    QTest::newRow("path missing") << QByteArray("Database=sqlite\n") << 0
                                  << QStringLiteral("SqlitePath is missing");
    // A key that belongs to another database kind is refused on its own line.
    QTest::newRow("key of another database")
        << QByteArray("Database=sqlite\nOdbcDriver=FreeTDS\nSqlitePath=a\n") << 2
        << QStringLiteral("OdbcDriver applies to");
    QTest::newRow("connection string missing")
        << QByteArray("Database=sqlserver\n") << 0 << QStringLiteral("ConnectionString is missing");
    QTest::newRow("bad OLE DB string")
        << QByteArray("Database=sqlserver\n\nConnectionString=Provider=SQLOLEDB.1;Password="
                      "Secret99;Foo=1;Data Source=h\n")
        << 3 << QStringLiteral("does not know");
    QTest::newRow("Windows login through FreeTDS")
        << QByteArray("Database=sqlserver\nOdbcDriver=FreeTDS\nConnectionString=Data Source=h;"
                      "Integrated Security=SSPI;Password=Secret99\n")
        << 3 << QStringLiteral("needs Kerberos");
    // An ODBC string is checked on loading too; an unclosed brace is refused.
    QTest::newRow("bad ODBC string")
        << QByteArray("Database=odbc\nConnectionString=DRIVER={x};PWD={Secret99\n") << 2
        << QStringLiteral("closing brace");
    QTest::newRow("not UTF-8") << QByteArray("SqlitePath=\xC9\xCF\xBB\xFA.db\n") << 0
                               << QStringLiteral("UTF-8");
    QTest::newRow("unknown language") << QByteArray("SqlitePath=a\nLanguage=fr\n") << 2
                                      << QStringLiteral("Language must be zh or en");
    QTest::newRow("offline queue neither on nor off")
        << QByteArray("SqlitePath=a\nOfflineQueue=yes\n") << 2
        << QStringLiteral("OfflineQueue must be on or off");
    QTest::newRow("CoverAllScreens neither on nor off")
        << QByteArray("SqlitePath=a\n\nCoverAllScreens=yes\n") << 3
        << QStringLiteral("CoverAllScreens must be on or off");
    QTest::newRow("SessionEnd neither on nor off")
        << QByteArray("SqlitePath=a\nSessionEnd=1\n") << 2
        << QStringLiteral("SessionEnd must be on or off");
    // Switch values are case-sensitive: ON is refused.
    QTest::newRow("CoverAllScreens in capitals")
        << QByteArray("SqlitePath=a\nCoverAllScreens=ON\n") << 2
        << QStringLiteral("CoverAllScreens must be on or off");
}

void TestConnectionSettings::refusesBadSettingsFileNamingTheLine() {
    QFETCH(QByteArray, content);
    QFETCH(int, line);
    QFETCH(QString, fragment);
    const QString path = write(content);
    try {
        InstallationSettings::load(path);
        QFAIL("the file was accepted");
    } catch (const SettingsError& error) {
        const QString shownPath = QDir::toNativeSeparators(path);
        // With a line, the message starts with "path:line: "; without one, with "path: ". The path
        // is shown with native separators.
        const QString prefix = line > 0 ? QStringLiteral("%1:%2: ").arg(shownPath).arg(line)
                                        : shownPath + QLatin1String(": ");
        QVERIFY2(error.message().startsWith(prefix), qPrintable(error.message()));
        QVERIFY2(error.message().contains(fragment), qPrintable(error.message()));
        // Neither password piece may appear in any row's message, including rows whose strings do
        // not contain them.
        for (const char* secret : {"Secret99", "Secretword"})
            QVERIFY2(!error.message().contains(QLatin1String(secret)), qPrintable(error.message()));
    }
}

void TestConnectionSettings::missingSettingsFileIsNamed() {
    // The folder does not exist, so the file cannot be opened.
    const QString path = m_dir.filePath(QStringLiteral("nowhere/labcard.conf"));
    try {
        InstallationSettings::load(path);
        QFAIL("a missing file was accepted");
    } catch (const SettingsError& error) {
        QVERIFY2(error.message().startsWith(QDir::toNativeSeparators(path) + QLatin1String(": ")),
                 qPrintable(error.message()));
        QVERIFY2(error.message().contains(QLatin1String("missing")), qPrintable(error.message()));
    }
}

void TestConnectionSettings::defaultPathFollowsEnvironment() {
    // The earlier value is kept and set back at the end of the slot, so tests that follow see the
    // environment they started with.
    const QByteArray saved = qgetenv("LABCARD_CONFIG");
    qputenv("LABCARD_CONFIG", "/srv/labcard/other.conf");
    QCOMPARE(InstallationSettings::defaultPath(), QStringLiteral("/srv/labcard/other.conf"));
    qunsetenv("LABCARD_CONFIG");
#ifdef Q_OS_WIN
    // Unset, the path is labcard.conf next to the program on Windows and under /etc elsewhere.
    QCOMPARE(InstallationSettings::defaultPath(),
             QCoreApplication::applicationDirPath() + QLatin1String("/labcard.conf"));
#else
    QCOMPARE(InstallationSettings::defaultPath(), QStringLiteral("/etc/labcard/labcard.conf"));
#endif
    if (!saved.isNull())
        qputenv("LABCARD_CONFIG", saved);
}

// Creates a QCoreApplication without a GUI, which applicationDirPath needs. The .moc include is
// there because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestConnectionSettings)
#include "tst_connection_settings.moc"
