#pragma once

#include "services/database/ConnectionSettings.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// One key and value of a connection string, the key as written (keys compare case-insensitively).
using ConnectionPair = QPair<QString, QString>;

// Splits an OLE DB connection string (Key=Value;Key="quoted;value";...). Values may be quoted with
// " or ' (a doubled quote stands for one). Throws SettingsError describing the fault; the text
// never holds a value, so a password cannot leak through it.
QList<ConnectionPair> parseOleDbConnectionString(const QString& text);

// Splits an ODBC connection string (Key=Value;Key={braced;value};...), "}}" inside braces is "}".
// Throws SettingsError without echoing any value.
QList<ConnectionPair> parseOdbcConnectionString(const QString& text);

// How a driver reads a braced value.
enum class OdbcBraces {
    Standard, // the ODBC rule (Microsoft's drivers): up to the closing "}", "}}" standing for "}"
    FreeTds,  // FreeTDS: up to the first "}" that a ";" follows; nothing is doubled
};

// One value as an ODBC connection string takes it: braced whenever it holds a character that could
// end the value or start another key. Throws SettingsError for a value the driver cannot take
// (FreeTDS: one holding "};"); the text names `key`, never the value.
QString escapeOdbcValue(const QString& value, OdbcBraces braces = OdbcBraces::Standard,
                        const QString& key = QString());

// The ODBC driver labcard uses for SQL Server when the settings name none.
QString defaultSqlServerOdbcDriver();
bool isFreeTdsDriver(const QString& driverName);

// The ODBC connection string for the SQL Server that an OLE DB connection string describes, for the
// named ODBC driver (FreeTDS, or Microsoft's "SQL Server", "SQL Server Native Client 11.0", "ODBC
// Driver 17/18 for SQL Server"), in the keys that driver documents. Throws SettingsError for a
// string that names an unknown key, another provider, or no server, and for what the driver
// cannot do (Windows authentication through FreeTDS, a certificate setting or a failover partner
// the driver has no key for, Strict encryption before Driver 18).
QString sqlServerOdbcConnectionString(const QString& oleDbConnectionString,
                                      const QString& driverName);

// The values that must never appear in a log, a message or an error text: the passwords in the
// connection settings, as written and as the driver may echo them.
QStringList connectionSecrets(const ConnectionSettings& settings);

// `text` with every secret and every PWD=/Password= value replaced by "***".
QString scrubSecrets(QString text, const QStringList& secrets);

// Connect options that go beside the connection string for the named driver (the packet size,
// which Microsoft's drivers take as an attribute rather than a key). Empty for FreeTDS.
QString sqlServerConnectOptions(const QString& oleDbConnectionString, const QString& driverName);
