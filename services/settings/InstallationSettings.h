#pragma once

#include "services/Language.h"
#include "services/database/ConnectionSettings.h"

#include <QString>

#include <optional>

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
    // SessionEnd=on: when the person registered leaves (the desktop session ends, they register
    // anew, labcard is ended), the end goes into the database's table jlend. Off by default, so
    // a database without that table is never asked to take one.
    bool sessionEnd = false;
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
