#pragma once

#include "services/database/ConnectionSettings.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

// How a connection to a database is set up through Qt SQL and how its failures read: what every
// SqlSession is made with, so all connect the same way and none ever shows a password.

enum class SqliteFileMode {
    ExistingOnly,    // the client: a missing file is a failed connection, not a new empty database
    CreateIfMissing, // the administration tool's init
};

// A process-wide unique Qt SQL connection name beginning with `prefix`.
QString uniqueConnectionName(const QString& prefix);

// Adds (does not open) the Qt SQL connection `connectionName` set up for `settings`: the driver,
// the connection string with its escaped values, the connect time-out and the ODBC version.
// Throws SettingsError for settings whose connection string does not parse.
QSqlDatabase addConfiguredDatabase(const ConnectionSettings& settings,
                                   const QString& connectionName,
                                   SqliteFileMode mode = SqliteFileMode::ExistingOnly);

// What labcard adds to an ODBC connection string for psqlODBC (the PostgreSQL driver) to save
// round trips; empty for other drivers. Keys the string names itself are left as they are.
QString psqlOdbcExtras(const ConnectionSettings& settings);

// The driver's text of `error` with every password removed.
QString scrubbedErrorText(const QSqlError& error, const ConnectionSettings& settings);

// Whether a failed connection is one that waiting will not mend: the server turned the login or
// the database down (a wrong password, an unknown user or database), or the driver or the file
// is not there. Everything else (a refused or timed-out connection, a server starting up or out
// of connection slots) may pass. Told from the driver's text: psqlODBC reports every failed
// login under the same SQLSTATE 08001. A server that words its messages in another language
// than English has its lasting failures taken for passing ones, which only makes labcard wait
// up to its bound before it gives up.
bool connectionFailureLasts(const QString& driverText, DatabaseKind kind);

// psqlODBC: whether the command time-out travels in the start-up packet (see psqlOdbcExtras)
// rather than on each statement.
bool statementTimeoutAtLogin(const ConnectionSettings& settings);
