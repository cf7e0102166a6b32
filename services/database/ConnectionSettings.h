#pragma once

#include <QString>

// How the program reaches its database: a part of the installation settings, kept apart so the
// database code needs nothing else of them.

// Which database the installation uses.
enum class DatabaseKind {
    Sqlite,    // the embedded default: a file path
    SqlServer, // Microsoft SQL Server: the OLE DB connection string, mapped to an ODBC driver
    Odbc,      // any other server reached through an ODBC connection string (PostgreSQL in tests)
};

struct ConnectionSettings {
    DatabaseKind kind = DatabaseKind::Sqlite;
    QString sqlitePath;
    QString oleDbConnectionString; // SqlServer: exactly as an administrator pastes it
    QString odbcDriver;            // SqlServer: the ODBC driver's name; platform default when empty
    QString odbcConnectionString;  // Odbc: handed to the driver manager as it stands
    int connectTimeoutSeconds = 15;
    int commandTimeoutSeconds = 30;
};
