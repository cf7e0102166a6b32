#pragma once

#include <QByteArray>
#include <QString>

// Where standalone mode keeps its files. Users hand registrations over through the drop folder
// and read what the system's delivery part publishes; only that part (root, or SYSTEM on
// Windows) opens the queue itself:
//   drop/     one file per handed-over registration; users may add files there, never list or
//             read them (on Linux only the set-group-id helper reaches it)
//   queue.db  the system queue (SQLite), the delivery part's alone
//   profile   the unit's profile row as the server last gave it, written by the delivery part
//   waiting   how many registrations wait in the system queue, written by the delivery part
struct OfflineLayout {
    QString folder;
    QString dropHelper; // Linux: the set-group-id program that writes into drop/

    QString dropFolder() const;
    QString queueFile() const;
    QString profileFile() const;
    QString waitingFile() const;
    // Whether users can hand registrations over here: the helper on Linux, the folder on Windows.
    bool handOverInstalled() const;

    // LABCARD_OFFLINE_DIR when set; else /var/lib/labcard/offline (Linux) or
    // %ProgramData%\labcard\offline (Windows). The helper: LABCARD_DROP_HELPER when set; else
    // /usr/lib/labcard/labcard-drop.
    static OfflineLayout standard();
};

// Replaces one of the files the delivery part publishes (profile, waiting): a new file moved into
// place, readable by everyone, writable by its owner alone. Raises Failure naming the file.
void publishForEveryUser(const QString& path, const QByteArray& bytes);
