#pragma once

#include "services/Language.h"

#include <QString>

#include <optional>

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

// The machine-wide file the installation provides. It is the only place the database password
// lives.
struct InstallationSettings {
    ConnectionSettings connection;
    QString registrationPageUrl;
    QString browserCommand; // empty: the platform's default browser (xdg-open %u on Linux)
    Language language = Language::Chinese; // Language=zh (the default) or en
    // OfflineQueue=on: a server that is away does not stop a registration; it waits in the
    // computer's offline store until the server is back. Off by default.
    bool offlineQueue = false;
    // CoverAllScreens=on: every other screen gets a cover too. Off by default.
    bool coverAllScreens = false;
    // StartUpWait: how long a start-up waits behind the lock screen for a server that refuses or
    // does not answer (starting up, out of connection slots) before it gives up, in seconds.
    int startUpWaitSeconds = 180;

    // LABCARD_CONFIG when set; else /etc/labcard/labcard.conf (Linux) or labcard.conf beside the
    // executable (Windows).
    static QString defaultPath();
    // Throws SettingsError naming the file (and the line, where one is at fault).
    static InstallationSettings load(const QString& path);
    // The language the file asks for, found before anything else in it is checked, so that a
    // fault anywhere in the file can be told in that language: Chinese for a file without a
    // Language line. Nothing where the file cannot tell: missing, unreadable, not UTF-8, or a
    // first Language line with a value other than zh or en. Never throws.
    static std::optional<Language> languageIn(const QString& path);
};
