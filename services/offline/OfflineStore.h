#pragma once

#include "services/database/RecordDatabase.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QtGlobal>
#include <chrono>
#include <functional>
#include <memory>

class DatabaseThread;
class SqlSession;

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
    QString owner;        // who handed it over (the user id on Linux), for each user's share
};

// The system queue of standalone mode: one SQLite file that only the delivery part (root, or
// SYSTEM on Windows) opens, holding the registrations users handed over until the server has
// them. Every change is one SQLite transaction, so a process killed at any point leaves the file
// as before or after the change; processes that use the file at the same time take turns (each
// waits at most kBusyMilliseconds for the other). Nothing the file brings runs: opening it
// removes triggers and views (a file from the days when every user could write it may carry
// them) and SQL functions are not trusted in its schema. Failures raise Failure naming the file.
// The file is used on a database thread of its own, with the caller's events flowing, and no call
// waits longer than its turns at the file allow (kCallLimit).
class OfflineStore final {
public:
    // Opens (and, unless `createIfMissing` is false, creates) the file.
    explicit OfflineStore(const QString& filePath, bool createIfMissing = true);
    ~OfflineStore();
    Q_DISABLE_COPY_MOVE(OfflineStore)

    static constexpr int kBusyMilliseconds = 5000;
    // A change may wait its turn twice, for the write lock at its start and at its commit.
    static constexpr std::chrono::milliseconds kCallLimit{2 * kBusyMilliseconds + 1000};

    const QString& filePath() const { return m_filePath; }

    // The queue.
    // A registration already queued under `id` stays as it is (a pick-up repeated after a kill).
    void append(const QString& id, const RegistrationRecord& record, const QDateTime& clientTime,
                const QString& owner = QString());
    // Rows still to be delivered (not refused), oldest first.
    QList<QueuedRegistration> waiting();
    // Every row, the refused ones too, oldest first.
    QList<QueuedRegistration> all();
    int waitingCount();
    // Rows of one owner still to be delivered.
    int waitingCountOf(const QString& owner);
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
    // Runs `job` with the open file on the store's thread; its failure comes back naming the file.
    void onFile(std::function<void(SqlSession&)> job);
    QList<QueuedRegistration> rows(const QString& where);
    // Runs one statement with `values` bound as a transaction of its own; returns the rows it
    // changed.
    int changeRows(const QString& text, const QVariantList& values);
    // The queue's rows that `where` picks.
    int count(const QString& where, const QVariantList& values);
    [[noreturn]] void fail(const QString& reason) const;

    QString m_filePath;
    // Jobs hold the session shared: one given up at its deadline may still run after the caller
    // has left.
    std::shared_ptr<SqlSession> m_session;
    std::unique_ptr<DatabaseThread> m_thread;
};
