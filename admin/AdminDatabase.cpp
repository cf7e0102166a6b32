/*
 * Carries out labcard-admin's database work over one SqlSession. This covers creating and
 * upgrading the schema, adding, changing and listing the units in dw, and reading, counting and
 * deleting the registrations in jl. The constructor opens the session, so every method runs on a
 * live connection. SQL that differs between SQLite, PostgreSQL and SQL Server is picked by
 * forDialect, which throws a Failure for any other server. The record queries share
 * filterCondition and bindFilter, and times are bound and read back as text in kStoredTimeFormat
 * rather than as date types. The check methods insert inside a transaction and then roll it back.
 */
#include "admin/AdminDatabase.h"

#include "services/CustomFields.h"
#include "services/Failure.h"
#include "services/database/RecordDatabase.h"
#include "services/database/SqlSession.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlRecord>
#include <QUuid>
#include <QVariant>
#include <array>

// Q_INIT_RESOURCE has to be called outside any namespace, so it sits in this file-level helper. It
// registers the :/schema scripts that schemaStatements reads.
static void initSchemaResources() {
    Q_INIT_RESOURCE(schema);
}

namespace {

// A driver that returns a QDateTime gets it formatted back to kStoredTimeFormat, and text from
// storedTimeColumn passes unchanged, so callers see one format either way.
QString timeText(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QDateTime>())
        return value.toDateTime().toString(kStoredTimeFormat);
    return value.toString();
}

} // namespace

AdminDatabase::AdminDatabase(ConnectionSettings settings, SqliteFileMode mode)
    : m_session(std::move(settings), QStringLiteral("labcard-admin"), mode) {
    // Registered before the session opens, so schemaStatements can find the scripts whichever
    // method calls it.
    initSchemaResources();
    try {
        m_session.open();
    } catch (const DatabaseError& error) {
        throw DatabaseError(
            QCoreApplication::translate("AdminDatabase", "cannot connect to the database: ") +
            error.message());
    }
}

AdminDatabase::~AdminDatabase() = default;

// The result names the schema resource (:/schema/<dialect>.sql) and appears in init's message.
// Other gives an empty string.
QString AdminDatabase::dialect() const {
    switch (m_session.dialect()) {
    case SqlDialect::Sqlite:
        return QStringLiteral("sqlite");
    case SqlDialect::PostgreSql:
        return QStringLiteral("postgresql");
    case SqlDialect::SqlServer:
        return QStringLiteral("sqlserver");
    case SqlDialect::Other:
        break;
    }
    return QString();
}

// Cuts a schema script into statements. A statement ends at a line ending in ';' or at a line that
// is just GO, and whole-line -- comments are dropped. Inside a $$ body, none of this applies,
// because the body's semicolons belong to it. Lines are trimmed and blank lines skipped. For
// example, "create table a (x int);" followed by "GO" gives one statement, "create table a (x
// int)", and the GO finds nothing left to finish.
QStringList AdminDatabase::splitScript(const QString& script) {
    QStringList statements;
    QString current;
    bool inDollarBody = false;
    auto finish = [&]() {
        QString statement = current.trimmed();
        // Drivers take one statement without its terminator.
        if (statement.endsWith(QLatin1Char(';')))
            statement.chop(1);
        statement = statement.trimmed();
        if (!statement.isEmpty())
            statements << statement;
        current.clear();
    };
    for (const QString& rawLine : script.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        // Only whole-line comments are skipped. A -- after code on the same line stays in the
        // statement.
        if (!inDollarBody && line.startsWith(QLatin1String("--")))
            continue;
        if (!inDollarBody && line.compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0) {
            finish();
            continue;
        }
        if (!line.isEmpty())
            current += line + QLatin1Char('\n');
        // An odd number of $$ on a line opens or closes a body. A line holding both ends, $$ ...
        // $$, leaves the state as it was.
        if (line.count(QLatin1String("$$")) % 2 == 1)
            inDollarBody = !inDollarBody;
        if (!inDollarBody && line.endsWith(QLatin1Char(';')))
            finish();
    }
    // Collects a last statement that has neither ';' nor GO after it.
    finish();
    return statements;
}

QStringList AdminDatabase::schemaStatements() const {
    QFile file(QStringLiteral(":/schema/%1.sql").arg(dialect()));
    // Both callers refuse SqlDialect::Other before reaching here, so the resource name always has
    // a dialect.
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QCoreApplication::translate(
                          "AdminDatabase", "the schema script for %1 is missing from labcard-admin")
                          .arg(dialect()));
    return splitScript(QString::fromUtf8(file.readAll()));
}

void AdminDatabase::initSchema(bool replace) {
    const SqlDialect dialect = m_session.dialect();
    if (dialect == SqlDialect::Other)
        throw Failure(QCoreApplication::translate(
            "AdminDatabase",
            "init knows SQLite, PostgreSQL and SQL Server; this server is none of them"));
    // Read before any drop, so a missing script fails while the old tables still stand.
    const QStringList statements = schemaStatements();
    if (replace) {
        // Each table is dropped only if present. SQL Server gets an object_id test on the dbo
        // name, and the other servers use drop table if exists.
        for (const char* table : {"jlend", "jl", "dw", "jl_sj_window"}) {
            if (dialect == SqlDialect::SqlServer)
                m_session.execDirect(
                    QStringLiteral("if object_id('dbo.%1') is not null drop table dbo.%1")
                        .arg(QLatin1String(table)));
            else
                m_session.execDirect(
                    QStringLiteral("drop table if exists %1").arg(QLatin1String(table)));
        }
    }
    runSchemaStatements(statements);
}

std::optional<AdminDatabase::ExistingTables> AdminDatabase::existingTables() {
    // The table name goes into the SQL text. Only the fixed names below are passed.
    auto exists = [&](const char* table) {
        const QString name = QLatin1String(table);
        return count(forDialect(
                   QStringLiteral("select count(*) from sqlite_master where type = 'table' and "
                                  "name = '%1'")
                       .arg(name),
                   QStringLiteral("select count(*) from information_schema.tables where "
                                  "table_schema = current_schema() and table_name = '%1'")
                       .arg(name),
                   QStringLiteral("select count(*) from sys.tables where name = '%1' and "
                                  "schema_id = schema_id('dbo')")
                       .arg(name))) > 0;
    };
    const bool units = exists("dw");
    const bool registrations = exists("jl");
    // Absent means neither table exists. A present table's row count is filled in, and an absent
    // one's stays at ExistingTables' default.
    if (!units && !registrations)
        return std::nullopt;
    const bool sqlServer = m_session.dialect() == SqlDialect::SqlServer;
    ExistingTables tables;
    if (units)
        tables.units = count(sqlServer ? QStringLiteral("select count(*) from dbo.dw")
                                       : QStringLiteral("select count(*) from dw"));
    if (registrations)
        tables.registrations = count(sqlServer ? QStringLiteral("select count(*) from dbo.jl")
                                               : QStringLiteral("select count(*) from jl"));
    return tables;
}

// Servers other than PostgreSQL always count as having the role, and only PostgreSQL needs the
// role for the column grants below.
bool AdminDatabase::clientRoleExists() {
    return m_session.dialect() != SqlDialect::PostgreSql ||
           count(QStringLiteral("select count(*) from pg_roles where rolname = 'labcard_client'")) >
               0;
}

// Collects every needed statement first and runs them together through runSchemaStatements.
// Returns one readable line per change.
QStringList AdminDatabase::upgradeSchema() {
    const SqlDialect dialect = m_session.dialect();
    if (dialect == SqlDialect::Other)
        throw Failure(QCoreApplication::translate(
            "AdminDatabase",
            "upgrade knows SQLite, PostgreSQL and SQL Server; this server is none of them"));
    const bool sqlite = dialect == SqlDialect::Sqlite;
    const bool postgresql = dialect == SqlDialect::PostgreSql;
    // Both probes run before anything changes. Later steps use column to tell whether djid is
    // being added now.
    const bool column = hasRegistrationIdColumn();
    // Any index named jl_djid counts as present, unique or not.
    const bool index = registrationIdIndexIsUnique().has_value();
    QStringList statements;
    QStringList changes;
    // The statements keep their own guards, so an upgrade run at the same time elsewhere does
    // not make this one fail.
    if (!column) {
        if (sqlite)
            statements << QStringLiteral("alter table jl add column djid text");
        else if (postgresql)
            statements << QStringLiteral(
                "alter table jl add column if not exists djid varchar(36)");
        else
            statements << QStringLiteral("if col_length('dbo.jl', 'djid') is null "
                                         "alter table dbo.jl add djid varchar(36) null");
        changes << QCoreApplication::translate("AdminDatabase", "added column jl.djid");
    }
    if (!index) {
        // Unique indexes on SQLite and PostgreSQL already admit any number of NULLs, so no filter
        // is needed there.
        if (sqlite || postgresql)
            statements << QStringLiteral("create unique index if not exists jl_djid on jl (djid)");
        else
            // A plain unique index admits one NULL only; the rows of older clients hold many.
            statements << QStringLiteral("if not exists (select 1 from sys.indexes where name = "
                                         "'jl_djid' and object_id = object_id('dbo.jl')) "
                                         "create unique index jl_djid on dbo.jl (djid) "
                                         "where djid is not null");
        changes << QCoreApplication::translate("AdminDatabase", "added unique index jl_djid");
    }
    // On SQL Server the client role may insert into the whole table; on PostgreSQL it is given
    // the columns one by one.
    if (postgresql && clientRoleExists()) {
        const QStringList columns = {QStringLiteral("dwid"),  QStringLiteral("ip"),
                                     QStringLiteral("mac"),   QStringLiteral("class"),
                                     QStringLiteral("jsjbh"), QStringLiteral("name"),
                                     QStringLiteral("zdy1"),  QStringLiteral("zdy2"),
                                     QStringLiteral("djid"),  QStringLiteral("sj")};
        // A djid column added by this upgrade has no right yet to ask about.
        QStringList askable = columns;
        // The djid column does not exist yet, so asking about it would fail. It is granted below
        // in any case.
        if (!column)
            askable.removeAll(QStringLiteral("djid"));
        // The grantee text is the quoted role and a comma, which lacksInsertRight places just
        // before 'jl'.
        const QStringList lacking = lacksInsertRight(askable, QStringLiteral("'labcard_client', "));
        QStringList missing;
        // Walks columns rather than askable, so a new djid joins missing. For example, if only
        // zdy2 lacks the right and djid is new, the grant becomes "grant insert (zdy2, djid)".
        for (const QString& name : columns) {
            if (lacking.contains(name) || (!column && name == QLatin1String("djid")))
                missing << name;
        }
        // has_table_privilege gives 0 when the role cannot read dw, and only then is the grant
        // added.
        if (count(QStringLiteral("select case when has_table_privilege('labcard_client', 'dw', "
                                 "'SELECT') then 1 else 0 end")) == 0) {
            statements << QStringLiteral("grant select on dw to labcard_client");
            changes << QCoreApplication::translate("AdminDatabase",
                                                   "granted select on dw to labcard_client");
        }
        if (!missing.isEmpty()) {
            statements << QStringLiteral("grant insert (%1) on jl to labcard_client")
                              .arg(missing.join(QLatin1String(", ")));
            QStringList named;
            for (const QString& name : missing)
                named << QStringLiteral("jl.") + name;
            changes << QCoreApplication::translate("AdminDatabase",
                                                   "granted insert on %1 to labcard_client")
                           .arg(named.join(QLatin1String(", ")));
        }
    }
    // The bound on a delivered row's time: the schema script's own statements for it, which keep
    // their guards (and a days setting already there).
    const bool timeBound = hasTimeBound();
    // The table of session ends after it: its trigger uses the bound's days (and on PostgreSQL
    // its function).
    const bool sessionEnds = hasSessionEndTable();
    // Takes from the script only what is lacking. The statements naming jl_sj_window or
    // jl_sj_in_window are taken when the bound is absent, and those naming jlend when the
    // session-end table is absent. A jlend statement is never taken for the bound alone.
    for (const QString& statement : schemaStatements()) {
        const bool ofSessionEnds = statement.contains(QLatin1String("jlend"));
        if ((!timeBound && !ofSessionEnds &&
             (statement.contains(QLatin1String("jl_sj_window")) ||
              statement.contains(QLatin1String("jl_sj_in_window")))) ||
            (!sessionEnds && ofSessionEnds))
            statements << statement;
    }
    // A role a superuser made after the table.
    if (postgresql && sessionEnds && clientRoleExists() &&
        count(QStringLiteral("select case when has_column_privilege('labcard_client', 'jlend', "
                             "'djid', 'INSERT') and has_column_privilege('labcard_client', "
                             "'jlend', 'sj', 'INSERT') and has_column_privilege("
                             "'labcard_client', 'jlend', 'how', 'INSERT') then 1 else 0 end")) ==
            0) {
        statements << QStringLiteral("grant insert (djid, sj, how) on jlend to labcard_client");
        changes << QCoreApplication::translate("AdminDatabase",
                                               "granted insert on jlend to labcard_client");
    }
    // Runs only after every probe above, since each probe had to see the tables as they were
    // before the upgrade.
    runSchemaStatements(statements);
    if (!timeBound)
        changes << QCoreApplication::translate(
                       "AdminDatabase",
                       "added trigger jl_sj_in_window: a row's time jl.sj is taken only from %1 "
                       "days before the server's clock up to 5 minutes after it (the days are "
                       "jl_sj_window.max_age_days)")
                       .arg(count(dialect == SqlDialect::SqlServer
                                      ? QStringLiteral("select max_age_days from dbo.jl_sj_window")
                                      : QStringLiteral("select max_age_days from jl_sj_window")));
    if (!sessionEnds)
        changes << QCoreApplication::translate(
            "AdminDatabase", "added table jlend, where computers with SessionEnd=on write when a "
                             "session ended");
    return changes;
}

// Each dialect's query gives 0 or 1 for the one name, so == 1 means the table exists.
bool AdminDatabase::hasSessionEndTable() {
    return count(forDialect(
               QStringLiteral("select count(*) from sqlite_master where type = 'table' and name "
                              "= 'jlend'"),
               QStringLiteral("select case when to_regclass('jlend') is null then 0 else 1 end"),
               QStringLiteral("select case when object_id('dbo.jlend', 'U') is null then 0 else "
                              "1 end"))) == 1;
}

// Adds the trigger and the window table. Only 2, both present, counts as a bound, so a half-made
// bound makes upgrade run the guarded statements again.
bool AdminDatabase::hasTimeBound() {
    return count(forDialect(
               QStringLiteral(
                   "select count(*) from sqlite_master where (type = 'trigger' and name = "
                   "'jl_sj_in_window' and tbl_name = 'jl') or (type = 'table' and name = "
                   "'jl_sj_window')"),
               QStringLiteral(
                   "select (select count(*) from pg_trigger where tgrelid = to_regclass('jl') "
                   "and tgname = 'jl_sj_in_window') + case when to_regclass('jl_sj_window') is "
                   "null then 0 else 1 end"),
               QStringLiteral("select (select count(*) from sys.triggers where parent_id = "
                              "object_id('dbo.jl') and name = 'jl_sj_in_window') + case when "
                              "object_id('dbo.jl_sj_window', 'U') is null then 0 else 1 end"))) ==
           2;
}

// Each server formats its own date as yyyy-MM-dd text, so no driver converts it through a time
// zone. For SQLite, 'localtime' is the local time of the computer running labcard-admin.
QDate AdminDatabase::serverToday() {
    const QString text =
        forDialect(QStringLiteral("select date('now', 'localtime')"),
                   QStringLiteral("select to_char(current_date, 'YYYY-MM-DD')"),
                   QStringLiteral("select convert(varchar(10), sysdatetime(), 120)"));
    QSqlQuery query = m_session.prepare(text);
    m_session.exec(query);
    // A query that runs but returns no row is handed to m_session.fail.
    if (!query.next())
        m_session.fail(query);
    const QDate today = QDate::fromString(query.value(0).toString(), Qt::ISODate);
    if (!today.isValid())
        throw DatabaseError(
            QCoreApplication::translate("AdminDatabase", "the server's date reads as \"%1\"")
                .arg(query.value(0).toString()));
    return today;
}

// Works like serverToday, but reads the date and time to the second as text, then checks that the
// text reads as a valid time.
QDateTime AdminDatabase::serverNow() {
    QSqlQuery query = m_session.prepare(
        forDialect(QStringLiteral("select strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime')"),
                   QStringLiteral("select to_char(localtimestamp, 'YYYY-MM-DD HH24:MI:SS')"),
                   QStringLiteral("select convert(varchar(19), sysdatetime(), 120)")));
    m_session.exec(query);
    if (!query.next())
        m_session.fail(query);
    QDateTime now = wallClock(query.value(0).toString());
    if (!now.isValid())
        throw DatabaseError(
            QCoreApplication::translate("AdminDatabase", "the server's time reads as \"%1\"")
                .arg(query.value(0).toString()));
    return now;
}

// One transaction where the server allows DDL in one, so a failing script leaves nothing half
// made.
void AdminDatabase::runSchemaStatements(const QStringList& statements) {
    // SQL Server is left out. On the other servers transaction() may still return false, and the
    // statements then run one by one without a transaction.
    const bool transaction =
        m_session.dialect() != SqlDialect::SqlServer && m_session.database().transaction();
    try {
        for (const QString& statement : statements)
            m_session.execDirect(statement);
    } catch (...) {
        // Abandoned before rethrowing, so the connection is not left inside an open transaction.
        if (transaction)
            m_session.abandonTransaction();
        throw;
    }
    if (transaction)
        m_session.commit();
}

void AdminDatabase::addUnit(const UnitChange& unit) {
    // Checked first, so an existing id gets a message pointing to unit set.
    QSqlQuery exists = m_session.prepare(QStringLiteral("select count(*) from dw where bzid=?"));
    exists.addBindValue(static_cast<int>(unit.id));
    m_session.exec(exists);
    if (exists.next() && exists.value(0).toInt() > 0)
        throw Failure(QCoreApplication::translate("AdminDatabase",
                                                  "unit %1 exists already; change it with unit set")
                          .arg(unit.id));
    // Releases the select's result before the insert runs on the same connection.
    exists.finish();
    // Captions not given are stored as empty text in the formatted zdy value.
    const CustomFields fields{unit.custom1.value_or(QString()), unit.custom2.value_or(QString()),
                              unit.linkCaption.value_or(QString()),
                              unit.linkUrl.value_or(QString()), unit.startPage.value_or(QString())};
    QSqlQuery insert =
        m_session.prepare(QStringLiteral("insert into dw (bzid,name,bjlist,zdy) values (?,?,?,?)"));
    insert.addBindValue(static_cast<int>(unit.id));
    insert.addBindValue(SqlSession::notNull(unit.name.value_or(QString())));
    insert.addBindValue(SqlSession::notNull(unit.classes.value_or(QString())));
    insert.addBindValue(SqlSession::notNull(formatCustomFields(fields)));
    m_session.exec(insert);
}

void AdminDatabase::setUnit(const UnitChange& change) {
    QSqlQuery select =
        m_session.prepare(QStringLiteral("select name,bjlist,zdy from dw where bzid=?"));
    select.addBindValue(static_cast<int>(change.id));
    m_session.exec(select);
    if (!select.next()) {
        m_session.checkRows(select);
        throw Failure(QCoreApplication::translate("AdminDatabase",
                                                  "unit %1 does not exist; add it with unit add")
                          .arg(change.id));
    }
    // Each given value replaces the stored one. With only --name given, for example, bjlist and
    // every part of zdy are written back as they were read.
    const QString name = change.name.value_or(SqlSession::text(select.value(0)));
    const QString classes = change.classes.value_or(SqlSession::text(select.value(1)));
    // The values the client shows stay as they are unless given.
    CustomFields fields = ParseCustomFields(SqlSession::text(select.value(2)));
    // The select is released before the update runs on the same connection.
    select.finish();
    fields.Custom1Caption = change.custom1.value_or(fields.Custom1Caption);
    fields.Custom2Caption = change.custom2.value_or(fields.Custom2Caption);
    fields.LinkCaption = change.linkCaption.value_or(fields.LinkCaption);
    fields.LinkUrl = change.linkUrl.value_or(fields.LinkUrl);
    fields.StartPageUrl = change.startPage.value_or(fields.StartPageUrl);
    QSqlQuery update =
        m_session.prepare(QStringLiteral("update dw set name=?, bjlist=?, zdy=? where bzid=?"));
    update.addBindValue(SqlSession::notNull(name));
    update.addBindValue(SqlSession::notNull(classes));
    update.addBindValue(SqlSession::notNull(formatCustomFields(fields)));
    update.addBindValue(static_cast<int>(change.id));
    m_session.exec(update);
}

namespace {

// A row of bzid,name,bjlist,zdy.
UnitRow unitRow(const QSqlQuery& query) {
    return {query.value(0).toInt(), SqlSession::text(query.value(1)),
            SqlSession::text(query.value(2)), SqlSession::text(query.value(3))};
}

} // namespace

// Sorted by bzid, the order that unit list prints.
QList<UnitRow> AdminDatabase::listUnits() {
    QSqlQuery query =
        m_session.prepare(QStringLiteral("select bzid,name,bjlist,zdy from dw order by bzid"));
    m_session.exec(query);
    QList<UnitRow> units;
    while (query.next())
        units.append(unitRow(query));
    m_session.checkRows(query);
    return units;
}

bool AdminDatabase::removeUnit(qint32 id) {
    QSqlQuery query = m_session.prepare(QStringLiteral("delete from dw where bzid=?"));
    query.addBindValue(static_cast<int>(id));
    m_session.exec(query);
    // numRowsAffected is -1 when the driver cannot tell, which also gives false.
    return query.numRowsAffected() > 0;
}

// SQLite's column is used as stored. PostgreSQL and SQL Server format it to yyyy-MM-dd HH:mm:ss
// text (style 120 on SQL Server). Calls with no argument use the default given in the declaration.
QString AdminDatabase::storedTimeColumn(const QString& column) const {
    return forDialect(QStringLiteral("%1"), QStringLiteral("to_char(%1, 'YYYY-MM-DD HH24:MI:SS')"),
                      QStringLiteral("convert(varchar(19), %1, 120)"))
        .arg(column);
}

// Values are bound as text. PostgreSQL and SQL Server cast them so the comparison is between
// times, while SQLite compares the text directly.
QString AdminDatabase::timeBound() const {
    return forDialect(QStringLiteral("?"), QStringLiteral("cast(? as timestamp)"),
                      QStringLiteral("cast(? as datetime2)"));
}

// Starts from 1=1 so each condition can simply append " and ...". Conditions are added in the
// order bindFilter binds them, so the two must change together.
QString AdminDatabase::filterCondition(const RecordFilter& filter) const {
    QString condition = QStringLiteral("1=1");
    if (filter.since)
        condition += QStringLiteral(" and sj >= ") + timeBound();
    if (filter.before)
        condition += QStringLiteral(" and sj < ") + timeBound();
    if (filter.unit)
        condition += QStringLiteral(" and dwid = ?");
    if (filter.computer)
        condition += QStringLiteral(" and jsjbh = ?");
    if (filter.className)
        condition += QStringLiteral(" and class = ?");
    return condition;
}

void AdminDatabase::bindFilter(QSqlQuery& query, const RecordFilter& filter) const {
    if (filter.since)
        query.addBindValue(filter.since->toString(kStoredTimeFormat));
    if (filter.before)
        query.addBindValue(filter.before->toString(kStoredTimeFormat));
    if (filter.unit)
        query.addBindValue(static_cast<int>(*filter.unit));
    if (filter.computer)
        query.addBindValue(*filter.computer);
    if (filter.className)
        query.addBindValue(*filter.className);
}

namespace {

// Column 0 is the formatted time, and columns 1 to 8 follow the order of kListingColumns.
RegistrationListing listingRow(const QSqlQuery& query) {
    RegistrationListing row;
    row.time = timeText(query.value(0));
    row.record.dwid = query.value(1).toInt();
    row.record.ip = SqlSession::text(query.value(2));
    row.record.mac = SqlSession::text(query.value(3));
    row.record.class_ = SqlSession::text(query.value(4));
    row.record.jsjbh = SqlSession::text(query.value(5));
    row.record.name = SqlSession::text(query.value(6));
    row.record.zdy1 = SqlSession::text(query.value(7));
    row.record.zdy2 = SqlSession::text(query.value(8));
    return row;
}

const char* const kListingColumns = "dwid,ip,mac,class,jsjbh,name,zdy1,zdy2";

} // namespace

// Rows with the same time are ordered by id.
QList<RegistrationListing> AdminDatabase::listRecords(const RecordFilter& filter) {
    QSqlQuery query = m_session.prepare(
        QStringLiteral("select %1,%2 from jl where %3 order by sj, id")
            .arg(storedTimeColumn(), QLatin1String(kListingColumns), filterCondition(filter)));
    bindFilter(query, filter);
    m_session.exec(query);
    QList<RegistrationListing> rows;
    while (query.next())
        rows.append(listingRow(query));
    m_session.checkRows(query);
    return rows;
}

// With no matching row, count(*) is 0 and min and max are NULL, which timeText turns into empty
// text.
RecordSpan AdminDatabase::recordSpan(const RecordFilter& filter) {
    QSqlQuery query =
        m_session.prepare(QStringLiteral("select count(*), min(%1), max(%1) from jl where %2")
                              .arg(storedTimeColumn(), filterCondition(filter)));
    bindFilter(query, filter);
    m_session.exec(query);
    if (!query.next())
        m_session.fail(query);
    return {query.value(0).toInt(), timeText(query.value(1)), timeText(query.value(2))};
}

std::optional<RegistrationListing> AdminDatabase::edgeRecord(const RecordFilter& filter,
                                                             bool newest) {
    // The order is reversed for the newest row. Ties on sj are decided by id, so the same row
    // comes back each time.
    const QString order = newest ? QStringLiteral("sj desc, id desc") : QStringLiteral("sj, id");
    // SQLite and PostgreSQL take limit 1, and SQL Server takes top 1.
    QSqlQuery query = m_session.prepare(
        forDialect(QStringLiteral("select %1,%2 from jl where %3 order by %4 limit 1"),
                   QStringLiteral("select %1,%2 from jl where %3 order by %4 limit 1"),
                   QStringLiteral("select top 1 %1,%2 from jl where %3 order by %4"))
            .arg(storedTimeColumn(), QLatin1String(kListingColumns), filterCondition(filter),
                 order));
    bindFilter(query, filter);
    m_session.exec(query);
    if (query.next())
        return listingRow(query);
    m_session.checkRows(query);
    return std::nullopt;
}

// Each unit appears once, in ascending order, however many rows the computer has there.
QList<qint32> AdminDatabase::unitsWithComputer(const QString& computer) {
    QSqlQuery query = m_session.prepare(
        QStringLiteral("select distinct dwid from jl where jsjbh = ? order by dwid"));
    query.addBindValue(computer);
    m_session.exec(query);
    QList<qint32> units;
    while (query.next())
        units.append(query.value(0).toInt());
    m_session.checkRows(query);
    return units;
}

// A filter with no fields set gives 1=1 and deletes every row of jl. The count is read before
// commit, from the delete itself.
int AdminDatabase::deleteRecords(const RecordFilter& filter) {
    m_session.beginTransaction();
    try {
        QSqlQuery query =
            m_session.prepare(QStringLiteral("delete from jl where ") + filterCondition(filter));
        bindFilter(query, filter);
        m_session.exec(query);
        const int deleted = query.numRowsAffected();
        m_session.commit();
        return deleted;
    } catch (...) {
        m_session.abandonTransaction();
        throw;
    }
}

UsageCounts AdminDatabase::countRegistrations(const UsageReportFilter& filter) {
    // The time goes out as the text it was stored as, never through a date type that a driver
    // might move into the local time zone. Counting happens here, not in SQL: the date functions
    // of the three servers have nothing in common.
    const QString time = storedTimeColumn();
    const QString bound = timeBound();
    QString text = QStringLiteral("select %1,jsjbh,class from jl where sj >= %2").arg(time, bound);
    // The day after 9999-12-31 has no four-digit year: no stored time is later anyway.
    const std::optional<QDate> until =
        filter.until && filter.until->year() < 9999 ? filter.until : std::nullopt;
    if (until)
        text += QStringLiteral(" and sj < ") + bound;
    if (filter.unit)
        text += QStringLiteral(" and dwid = ?");
    QSqlQuery query = m_session.prepare(text);
    const QString dayStart = QStringLiteral("yyyy-MM-dd 00:00:00");
    // since binds as its own midnight and until as the next day's midnight. With "sj <", until's
    // whole day is counted.
    query.addBindValue(filter.since.toString(dayStart));
    if (until)
        query.addBindValue(until->addDays(1).toString(dayStart));
    if (filter.unit)
        query.addBindValue(static_cast<int>(*filter.unit));
    m_session.exec(query);
    UsageCounts counts(filter.since, filter.until);
    while (query.next())
        counts.add(timeText(query.value(0)), SqlSession::text(query.value(1)),
                   SqlSession::text(query.value(2)));
    m_session.checkRows(query);
    return counts;
}

QList<SessionRow> AdminDatabase::readSessions(const QDateTime& from, const QDateTime& before,
                                              std::optional<qint32> unit) {
    // A database from before the table of ends has sessions all the same, each closed by the
    // rule.
    const bool ends = hasSessionEndTable();
    // %4 is used twice, so both placeholders take timeBound, and from binds before before. Without
    // jlend the end column is a literal null, so every row's end is empty.
    QString text =
        QStringLiteral("select %1,%2,jl.dwid,jl.jsjbh,jl.class,jl.name from jl%3 where "
                       "jl.sj >= %4 and jl.sj < %4")
            .arg(storedTimeColumn(QStringLiteral("jl.sj")),
                 ends ? storedTimeColumn(QStringLiteral("jlend.sj")) : QStringLiteral("null"),
                 ends ? QStringLiteral(" left join jlend on jlend.djid = jl.djid") : QString(),
                 timeBound());
    if (unit)
        text += QStringLiteral(" and jl.dwid = ?");
    QSqlQuery query = m_session.prepare(text);
    query.addBindValue(from.toString(kStoredTimeFormat));
    query.addBindValue(before.toString(kStoredTimeFormat));
    if (unit)
        query.addBindValue(static_cast<int>(*unit));
    m_session.exec(query);
    QList<SessionRow> rows;
    while (query.next())
        rows.append(SessionRow{timeText(query.value(0)),
                               query.value(1).isNull() ? QString() : timeText(query.value(1)),
                               query.value(2).toInt(), SqlSession::text(query.value(3)),
                               SqlSession::text(query.value(4)), SqlSession::text(query.value(5))});
    m_session.checkRows(query);
    return rows;
}

// Returns the last registration time before 'before' for each unit and computer pair. max(sj) is
// formatted after the grouping.
QList<ComputerSeen> AdminDatabase::computersSeen(const QDateTime& before,
                                                 std::optional<qint32> unit) {
    QString text = QStringLiteral("select dwid,jsjbh,%1 from jl where sj < %2")
                       .arg(storedTimeColumn(QStringLiteral("max(sj)")), timeBound());
    if (unit)
        text += QStringLiteral(" and dwid = ?");
    text += QStringLiteral(" group by dwid,jsjbh");
    QSqlQuery query = m_session.prepare(text);
    query.addBindValue(before.toString(kStoredTimeFormat));
    if (unit)
        query.addBindValue(static_cast<int>(*unit));
    m_session.exec(query);
    QList<ComputerSeen> computers;
    while (query.next())
        computers.append(ComputerSeen{query.value(0).toInt(), SqlSession::text(query.value(1)),
                                      timeText(query.value(2))});
    m_session.checkRows(query);
    return computers;
}

// Returns the first column of the first row. A value that is not a number reads as 0.
int AdminDatabase::count(const QString& text) {
    QSqlQuery query = m_session.prepare(text);
    m_session.exec(query);
    if (!query.next())
        m_session.fail(query);
    return query.value(0).toInt();
}

// Counts every row with this bzid instead of stopping at one, so a caller can see duplicates. Only
// the first row is kept.
UnitLookup AdminDatabase::findUnit(qint32 unitId) {
    QSqlQuery query =
        m_session.prepare(QStringLiteral("select bzid,name,bjlist,zdy from dw where bzid=?"));
    query.addBindValue(static_cast<int>(unitId));
    m_session.exec(query);
    UnitLookup lookup;
    while (query.next()) {
        if (lookup.rowCount++ == 0)
            lookup.firstRow = unitRow(query);
    }
    m_session.checkRows(query);
    return lookup;
}

// The catalogs every login may read, so that the computers' login can be asked too.
bool AdminDatabase::hasRegistrationIdColumn() {
    // On PostgreSQL, attnum > 0 leaves out system columns and attisdropped leaves out dropped
    // ones.
    return count(forDialect(
               QStringLiteral("select count(*) from pragma_table_info('jl') where name = 'djid'"),
               QStringLiteral("select count(*) from pg_attribute where attrelid = "
                              "to_regclass('jl') and attname = 'djid' and attnum > 0 "
                              "and not attisdropped"),
               QStringLiteral("select count(*) from sys.columns where object_id = "
                              "object_id('dbo.jl') and name = 'djid'"))) > 0;
}

// For SqlDialect::Other, unknownCatalogs throws a Failure instead of returning a text.
QString AdminDatabase::forDialect(const QString& sqlite, const QString& postgresql,
                                  const QString& sqlServer) const {
    switch (m_session.dialect()) {
    case SqlDialect::Sqlite:
        return sqlite;
    case SqlDialect::PostgreSql:
        return postgresql;
    case SqlDialect::SqlServer:
        return sqlServer;
    case SqlDialect::Other:
        break;
    }
    unknownCatalogs();
}

void AdminDatabase::unknownCatalogs() const {
    throw Failure(QCoreApplication::translate(
        "AdminDatabase", "labcard-admin knows the catalogs of SQLite, PostgreSQL and SQL Server; "
                         "this server is none of them"));
}

// nullopt means there is no index named jl_djid. Otherwise the result tells whether that index is
// unique. SQLite's column name is quoted because unique is a keyword.
std::optional<bool> AdminDatabase::registrationIdIndexIsUnique() {
    const QString text = forDialect(
        QStringLiteral("select \"unique\" from pragma_index_list('jl') where name = 'jl_djid'"),
        QStringLiteral("select case when i.indisunique then 1 else 0 end from pg_index i "
                       "join pg_class c on c.oid = i.indexrelid where i.indrelid = "
                       "to_regclass('jl') and c.relname = 'jl_djid'"),
        QStringLiteral("select case when is_unique = 1 then 1 else 0 end from sys.indexes "
                       "where object_id = object_id('dbo.jl') and name = 'jl_djid'"));
    QSqlQuery query = m_session.prepare(text);
    m_session.exec(query);
    if (!query.next()) {
        m_session.checkRows(query);
        return std::nullopt;
    }
    return query.value(0).toInt() != 0;
}

// Inserts a test row with the chosen columns to learn whether this login may insert. The bound
// values follow registrationColumns' order: the unit, seven texts, then a fresh djid and the
// client time when asked.
void AdminDatabase::tryRegistration(qint32 unitId, bool registrationId, bool clientTime) {
    const QStringList columns = registrationColumns(registrationId, clientTime);
    const QString text =
        QStringLiteral("insert into jl (%1) values (%2)")
            .arg(columns.join(QLatin1Char(',')),
                 QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')));
    // Without a transaction the row would stay: then nothing is tried.
    m_session.beginTransaction();
    try {
        QSqlQuery insert = m_session.prepare(text);
        insert.addBindValue(static_cast<int>(unitId));
        for (const char* value : {"127.0.0.1", "", "", "check", "labcard-admin check", "", ""})
            insert.addBindValue(SqlSession::notNull(QString::fromUtf8(value)));
        if (registrationId)
            insert.addBindValue(QUuid::createUuid().toString(QUuid::WithoutBraces));
        if (clientTime)
            insert.addBindValue(m_session.timeValue(QDateTime::currentDateTime()));
        m_session.exec(insert);
    } catch (...) {
        m_session.abandonTransaction();
        throw;
    }
    // Rolled back even when the insert worked, so the test leaves no row.
    m_session.rollback();
}

// Works like tryRegistration for jlend, with a fresh djid, and the insert is always rolled back.
void AdminDatabase::trySessionEnd() {
    m_session.beginTransaction();
    try {
        QSqlQuery insert =
            m_session.prepare(QStringLiteral("insert into jlend (djid,how) values (?,?)"));
        insert.addBindValue(QUuid::createUuid().toString(QUuid::WithoutBraces));
        insert.addBindValue(QStringLiteral("closed"));
        m_session.exec(insert);
    } catch (...) {
        m_session.abandonTransaction();
        throw;
    }
    m_session.rollback();
}

QStringList AdminDatabase::columnsWithoutInsertRight(const QStringList& columns) {
    return lacksInsertRight(columns, QString());
}

// `grantee` is empty for this login, or a quoted role name and a comma (PostgreSQL only). The
// column names are labcard's own, never a user's text.
QStringList AdminDatabase::lacksInsertRight(const QStringList& columns, const QString& grantee) {
    QStringList tests;
    for (const QString& column : columns) {
        // SQL Server is asked only about this login. For a grantee there, and on SQLite, no test
        // is built and the result is empty.
        if (m_session.dialect() == SqlDialect::PostgreSql)
            tests << QStringLiteral("case when has_column_privilege(%1'jl', '%2', 'INSERT') "
                                    "then 1 else 0 end")
                         .arg(grantee, column);
        else if (m_session.dialect() == SqlDialect::SqlServer && grantee.isEmpty())
            tests << QStringLiteral("has_perms_by_name('dbo.jl', 'OBJECT', 'INSERT', '%1', "
                                    "'COLUMN')")
                         .arg(column);
    }
    if (tests.isEmpty())
        return {};
    QSqlQuery query =
        m_session.prepare(QStringLiteral("select ") + tests.join(QLatin1String(", ")));
    m_session.exec(query);
    if (!query.next())
        m_session.fail(query);
    QStringList missing;
    // The select returns one value per column, in the order of columns. Any value other than 1
    // counts as lacking the right.
    for (int i = 0; i < columns.size(); ++i) {
        if (query.value(i).toInt() != 1)
            missing << columns[i];
    }
    return missing;
}
