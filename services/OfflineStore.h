#pragma once

#include "services/RecordDatabase.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <functional>
#include <optional>

// A registration kept on the computer while the server was away, with everything its later
// delivery needs: the eight values, the id it is sent under and the time the user registered.
struct QueuedRegistration {
    qint64 seq = 0; // order of arrival; delivered oldest first
    QString id;     // the registration id (jl.djid); the server's unique key on it stops doubles
    RegistrationRecord record;
    QDateTime clientTime; // local time on this computer when the user registered
    int attempts = 0;     // deliveries that did not get through
    QString lastReason;   // why the last one did not
    bool refused = false; // the server refused the row: kept aside, not sent again by itself
};

// The computer's offline store: one SQLite file shared by every user of the computer, holding
// the queue of registrations waiting for the server and a copy of the unit's profile row from the
// last start-up that reached the server. Every change is one SQLite transaction, so a process
// killed at any point leaves the file as before or after the change; processes that use the file
// at the same time take turns (each waits at most kBusyMilliseconds for the other). Failures
// raise Failure naming the file.
class OfflineStore {
public:
    // Opens (and, unless `createIfMissing` is false, creates) the file.
    explicit OfflineStore(const QString& filePath, bool createIfMissing = true);
    ~OfflineStore();
    OfflineStore(const OfflineStore&) = delete;
    OfflineStore& operator=(const OfflineStore&) = delete;

    // LABCARD_OFFLINE_STORE when set; else /var/lib/labcard/offline/queue.db (Linux) or
    // %ProgramData%\labcard\queue.db (Windows).
    static QString defaultPath();
    static constexpr int kBusyMilliseconds = 5000;

    const QString& filePath() const { return m_filePath; }

    // The profile cache: the unit's row as the server last gave it. Saving replaces the row kept
    // before, whichever unit it was for.
    void saveProfile(const UnitRow& row);
    // The cached row when it is for `unitId`; a row of another unit counts as none.
    std::optional<UnitRow> cachedProfile(qint32 unitId);

    // The queue.
    void append(const QString& id, const RegistrationRecord& record, const QDateTime& clientTime);
    // Rows still to be delivered (not refused), oldest first.
    QList<QueuedRegistration> waiting();
    // Every row, the refused ones too, oldest first.
    QList<QueuedRegistration> all();
    int waitingCount();
    // The row is in the server's table: it leaves the queue.
    void remove(const QString& id);
    // A delivery that did not get through (the server away): counted, with its reason.
    void noteAttempt(const QString& id, const QString& reason);
    // The server refused the row: it stays, aside, with the reason.
    void setAside(const QString& id, const QString& reason);
    // Puts every refused row back in line; returns how many.
    int retryRefused();
    // Removes one row, whatever its state; false when there is none with that id.
    bool drop(const QString& id);

private:
    void open();
    QSqlQuery statement(const QString& text);
    void run(QSqlQuery& query);
    void inTransaction(const std::function<void()>& change);
    QList<QueuedRegistration> rows(const QString& where);
    [[noreturn]] void fail(const QString& reason) const;

    QString m_filePath;
    QString m_connectionName;
    QSqlDatabase m_db;
};
