#pragma once

#include "services/database/ConnectionSettings.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// One row of the unit lookup; NULL texts read as empty.
struct UnitRow {
    qint32 bzid = 0;
    QString name;
    QString bjlist;
    QString zdy;
};

struct UnitLookup {
    int rowCount = 0;
    std::optional<UnitRow> firstRow; // set when rowCount >= 1
};

// The eight values of one jl row, in column order.
struct RegistrationRecord {
    qint32 dwid = 0;
    QString ip;
    QString mac;
    QString class_; // column `class`
    QString jsjbh;
    QString name;
    QString zdy1;
    QString zdy2;
};

// The columns of jl that one registration writes: the eight, then djid and sj where they are
// written. The computers' insert and labcard-admin check's trial of it share this list.
QStringList registrationColumns(bool withRegistrationId, bool withClientTime);

// The program's only access to its database: at most one connection and one statement.
// Statement failures raise DatabaseError carrying the driver's text; the connection stays open.
// Every call ends within its time-out however the server or the network behaves: the connection
// lives on a thread of its own, and the caller waits for it with its events flowing. A call
// that overruns (or a link that breaks) raises ConnectionLost; after a time-out the connection
// is closed.
class RecordDatabase {
public:
    // How CheckConnection tells the user that the server cannot be reached. The program shows
    // its connection box; this layer has no screens of its own, so the caller says what to do.
    using ConnectionFailureNotice = std::function<void()>;

    // Connects nothing yet. Throws SettingsError for a connection string that does not parse
    // (InstallationSettings::load refuses those already).
    explicit RecordDatabase(ConnectionSettings settings,
                            ConnectionFailureNotice connectionFailureNotice = {});
    ~RecordDatabase();
    RecordDatabase(const RecordDatabase&) = delete;
    RecordDatabase& operator=(const RecordDatabase&) = delete;

    // Always closes and reopens. On failure writes the driver's reason to the system log, gives the
    // connection failure notice and returns false.
    bool CheckConnection();
    // The same without the notice: for the offline queue, which tells the user in its own way,
    // and for tools without windows.
    bool connectQuietly();
    UnitLookup FindUnit(qint32 unitId);
    bool UnitExists(qint32 unitCode);
    // Writes the record with `registrationId` as its djid (NULL when empty). A row with that id
    // already there (an earlier try whose answer was lost) counts as written. With `clientTime`
    // (a registration delivered later from the offline queue) the row's time sj is that local
    // time instead of the server's. Returns only once the server has confirmed the row.
    // A jl made by an earlier labcard (no djid) gets the eight columns without the id (said once
    // in the system log), and sj only where the server lets the computers write it.
    void InsertRegistration(const RegistrationRecord& record, const QString& registrationId = {},
                            const QDateTime& clientTime = {});
    // Writes the end of the session that the registration with id `registrationId` began into
    // jlend; `how` says which way it ended (logoff, reregister or closed). With `clientTime` (an
    // end delivered later from the offline queue) the row's time is that local time instead of
    // the server's. An end of that registration already there (an earlier try whose answer was
    // lost) counts as written.
    void insertSessionEnd(const QString& registrationId, const QString& how,
                          const QDateTime& clientTime = {});
    // Never fails: a connection that does not close in time is left to its thread.
    void CloseConnection() noexcept;

    // Called with true when a wait for the database begins and with false when it ends.
    void setWaitIndicator(std::function<void(bool)> indicator);

    bool isOpen() const;
    // Why the last connection attempt failed (the driver's text, password scrubbed); empty after
    // one that succeeded.
    QString lastConnectionFailure() const;
    // Whether that failure is one that waiting will not mend (a login or database the server
    // turned down, a missing driver or file): see connectionFailureLasts.
    bool lastConnectionFailureLasts() const;

    // Bounds everything the database does for one action of the user (a press, a start-up):
    // while the guard lives, each call waits at most what is left of `limit`, and one begun
    // after it has passed raises ConnectionLost at once. Guards nest; the inner one ends first.
    class ActionBound {
    public:
        ~ActionBound();
        ActionBound(const ActionBound&) = delete;
        ActionBound& operator=(const ActionBound&) = delete;

    private:
        friend class RecordDatabase;
        ActionBound(RecordDatabase& database, std::chrono::milliseconds limit);
        RecordDatabase& m_database;
        std::optional<std::chrono::steady_clock::time_point> m_outer;
    };
    [[nodiscard]] ActionBound boundAction(std::chrono::milliseconds limit) {
        return ActionBound(*this, limit);
    }
    // What one action may take at most: one connection and one statement, each within its
    // time-out. An action that needs more statements (a fallback on an earlier table) shares it.
    std::chrono::milliseconds actionLimit() const;

    // The text of the last statement run (for tests and diagnostics; never holds a secret).
    QString lastStatementText() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
