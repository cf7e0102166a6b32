#pragma once

#include "admin/RoomView.h"
#include "admin/Sessions.h"
#include "admin/UsageReport.h"
#include "services/CustomFields.h"
#include "services/database/RecordDatabase.h"
#include "services/database/SqlSession.h"
#include "services/settings/InstallationSettings.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What `unit add` and `unit set` give; an unset field keeps its value (or is empty for a new unit).
struct UnitChange {
    qint32 id = 0;
    std::optional<QString> name;
    std::optional<QString> classes;
    std::optional<QString> custom1;
    std::optional<QString> custom2;
    std::optional<QString> linkCaption;
    std::optional<QString> linkUrl;
    std::optional<QString> startPage;
};

struct RegistrationListing {
    QString time; // in kStoredTimeFormat, as the server stamped it
    RegistrationRecord record;
};

// Which registrations a records command picks: each bound given narrows them. Times are the
// stored wall-clock times, compared as stored.
struct RecordFilter {
    std::optional<QDateTime> since;  // at or after
    std::optional<QDateTime> before; // before
    std::optional<qint32> unit;
    std::optional<QString> computer;  // the computer number, exactly
    std::optional<QString> className; // the class, exactly
};

// How many registrations a filter picks, and the times of the first and the last.
struct RecordSpan {
    int count = 0;
    QString first;
    QString last;
};

// The administration tool's own access to the installation's database. All values go in as bound
// parameters.
class AdminDatabase {
public:
    explicit AdminDatabase(ConnectionSettings settings,
                           SqliteFileMode mode = SqliteFileMode::ExistingOnly);
    ~AdminDatabase();
    AdminDatabase(const AdminDatabase&) = delete;
    AdminDatabase& operator=(const AdminDatabase&) = delete;

    // "sqlite", "postgresql" or "sqlserver": the schema script that fits the server.
    QString dialect() const;
    // Creates dw and jl (and, on a server, the client's role); `replace` drops existing ones first.
    void initSchema(bool replace);
    // What init would drop: the rows of dw and jl, where either table is there.
    struct ExistingTables {
        int units = 0;
        int registrations = 0;
    };
    std::optional<ExistingTables> existingTables();
    // PostgreSQL: whether the computers' role labcard_client exists. A login without the right to
    // make roles creates the tables without it. True on the other servers.
    bool clientRoleExists();
    // Brings tables made by an earlier labcard up to date: adds jl's registration id column
    // (djid) with its unique index, the table of session ends (jlend), the rights the client role
    // lacks (on PostgreSQL: reading dw and writing jl's columns, djid and the time sj among them,
    // which registrations from a computer's offline queue bring along; also when a superuser made
    // the role after init), and the server's bound on that time (trigger jl_sj_in_window, its days
    // in jl_sj_window). Returns what it changed, one line each; empty when nothing was needed.
    // Running it again changes nothing.
    QStringList upgradeSchema();
    // The date on the server's clock (SQLite: this computer's), in the time zone its time
    // stamps use.
    QDate serverToday();
    // The time on that clock, as the stored times read (wallClock()).
    QDateTime serverNow();
    void addUnit(const UnitChange& unit);
    void setUnit(const UnitChange& change);
    QList<UnitRow> listUnits();
    // Removes the unit's row; false when there is none. Its registrations stay.
    bool removeUnit(qint32 id);
    // In the order of their times.
    QList<RegistrationListing> listRecords(const RecordFilter& filter);
    RecordSpan recordSpan(const RecordFilter& filter);
    // The newest registration the filter picks (with `newest` false, the oldest); none if it
    // picks none.
    std::optional<RegistrationListing> edgeRecord(const RecordFilter& filter, bool newest);
    // The units whose registrations name the computer number, in order.
    QList<qint32> unitsWithComputer(const QString& computer);
    // Deletes the registrations the filter picks, in one transaction; returns how many.
    int deleteRecords(const RecordFilter& filter);
    // The usage report's counts of the registrations `filter` picks.
    UsageCounts countRegistrations(const UsageReportFilter& filter);
    // The registrations from `from` to before `before` (of the one unit), each with its recorded
    // end where the table of ends is there; in no order.
    QList<SessionRow> readSessions(const QDateTime& from, const QDateTime& before,
                                   std::optional<qint32> unit);
    // Each computer of each unit (of the one unit) with a registration before `before`, and the
    // time of its last.
    QList<ComputerSeen> computersSeen(const QDateTime& before, std::optional<qint32> unit);

    // What labcard-admin check asks, each a question the computers' own login may put.
    // The unit's rows in dw, as the computers look a unit up.
    UnitLookup findUnit(qint32 unitId);
    // Whether jl has the registration id column djid.
    bool hasRegistrationIdColumn();
    // jl's index jl_djid: none, or whether it is unique.
    std::optional<bool> registrationIdIndexIsUnique();
    // Writes one made-up registration as a computer does (with djid when `registrationId`, with
    // the client time sj when `clientTime`) in a transaction that is then rolled back, so no row
    // stays. Throws DatabaseError with the server's reason when the row is refused.
    void tryRegistration(qint32 unitId, bool registrationId, bool clientTime);
    // Writes one made-up session end into jlend as a computer with SessionEnd=on does, in a
    // transaction that is then rolled back. Throws DatabaseError with the server's reason when
    // the row is refused (no table jlend, no right).
    void trySessionEnd();
    // Those of jl's `columns` this login may not insert into, as the server's privilege
    // functions tell; always empty on SQLite, which has no rights.
    QStringList columnsWithoutInsertRight(const QStringList& columns);

    // The statements of a schema script, in order: split at a ";" that ends a line (outside a
    // $$-quoted body) and at a line holding only GO; lines that are only comments are dropped.
    static QStringList splitScript(const QString& script);

private:
    // The statements of the schema script that fits the server.
    QStringList schemaStatements() const;
    // Whether jl has the bound on a delivered row's time: the trigger and its table of days.
    bool hasTimeBound();
    // Whether the table of session ends, jlend, is there.
    bool hasSessionEndTable();
    void runSchemaStatements(const QStringList& statements);
    int count(const QString& text);
    // The part of a statement after "where" that `filter` asks for, and its values in order.
    QString filterCondition(const RecordFilter& filter) const;
    void bindFilter(QSqlQuery& query, const RecordFilter& filter) const;
    // jl's time as the text it was stored as, and a bound to compare it with: no driver may move
    // either into a time zone.
    QString storedTimeColumn(const QString& column = QStringLiteral("sj")) const;
    QString timeBound() const;
    QStringList lacksInsertRight(const QStringList& columns, const QString& grantee);
    // The statement for this server out of the three; throws for a server labcard does not know.
    QString forDialect(const QString& sqlite, const QString& postgresql,
                       const QString& sqlServer) const;
    [[noreturn]] void unknownCatalogs() const;

    SqlSession m_session;
};
