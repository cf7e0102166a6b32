#include "admin/AdminDatabase.h"

#include "services/CustomFields.h"
#include "services/Failure.h"
#include "services/database/RecordDatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDriver>
#include <QSqlRecord>
#include <QUuid>
#include <QVariant>
#include <array>

static void initSchemaResources() {
    Q_INIT_RESOURCE(schema);
}

namespace {

QString timeText(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QDateTime>())
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return value.toString();
}

QString textOf(const QVariant& value) {
    return value.isNull() ? QString(QLatin1String("")) : value.toString();
}

} // namespace

AdminDatabase::AdminDatabase(ConnectionSettings settings, SqliteFileMode mode)
    : m_settings(std::move(settings)) {
    initSchemaResources();
    m_connectionName = uniqueConnectionName(QStringLiteral("labcard-admin"));
    m_db = addConfiguredDatabase(m_settings, m_connectionName, mode);
    if (!m_db.open()) {
        const QString text = scrubbedErrorText(m_db.lastError(), m_settings);
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        throw DatabaseError(
            QCoreApplication::translate("AdminDatabase", "cannot connect to the database: ") +
            text);
    }
    if (m_settings.kind == DatabaseKind::Sqlite)
        m_dialect = QStringLiteral("sqlite");
    else if (m_db.driver()->dbmsType() == QSqlDriver::PostgreSQL)
        m_dialect = QStringLiteral("postgresql");
    else if (m_db.driver()->dbmsType() == QSqlDriver::MSSqlServer)
        m_dialect = QStringLiteral("sqlserver");
}

AdminDatabase::~AdminDatabase() {
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

QString AdminDatabase::dialect() const {
    return m_dialect;
}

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
        if (!inDollarBody && line.startsWith(QLatin1String("--")))
            continue;
        if (!inDollarBody && line.compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0) {
            finish();
            continue;
        }
        if (!line.isEmpty())
            current += line + QLatin1Char('\n');
        if (line.count(QLatin1String("$$")) % 2 == 1)
            inDollarBody = !inDollarBody;
        if (!inDollarBody && line.endsWith(QLatin1Char(';')))
            finish();
    }
    finish();
    return statements;
}

QSqlQuery AdminDatabase::prepared(const QString& text) {
    QSqlQuery query(m_db);
    prepareStatement(query, text, m_settings);
    return query;
}

void AdminDatabase::run(QSqlQuery& query) {
    executeStatement(query, m_settings);
}

void AdminDatabase::runDirect(const QString& text) {
    QSqlQuery query(m_db);
    if (!query.exec(text))
        throw DatabaseError(scrubbedErrorText(query.lastError(), m_settings));
}

QStringList AdminDatabase::schemaStatements() const {
    QFile file(QStringLiteral(":/schema/%1.sql").arg(m_dialect));
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QCoreApplication::translate(
                          "AdminDatabase", "the schema script for %1 is missing from labcard-admin")
                          .arg(m_dialect));
    return splitScript(QString::fromUtf8(file.readAll()));
}

void AdminDatabase::initSchema(bool replace) {
    if (m_dialect.isEmpty())
        throw Failure(QCoreApplication::translate(
            "AdminDatabase",
            "init knows SQLite, PostgreSQL and SQL Server; this server is none of them"));
    const QStringList statements = schemaStatements();
    if (replace) {
        for (const char* table : {"jl", "dw", "jl_sj_window"}) {
            if (m_dialect == QLatin1String("sqlserver"))
                runDirect(QStringLiteral("if object_id('dbo.%1') is not null drop table dbo.%1")
                              .arg(QLatin1String(table)));
            else
                runDirect(QStringLiteral("drop table if exists %1").arg(QLatin1String(table)));
        }
    }
    runSchemaStatements(statements);
}

QStringList AdminDatabase::upgradeSchema() {
    const bool sqlite = m_dialect == QLatin1String("sqlite");
    const bool postgresql = m_dialect == QLatin1String("postgresql");
    if (!sqlite && !postgresql && m_dialect != QLatin1String("sqlserver"))
        throw Failure(QCoreApplication::translate(
            "AdminDatabase",
            "upgrade knows SQLite, PostgreSQL and SQL Server; this server is none of them"));
    const bool column = hasRegistrationIdColumn();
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
    if (postgresql && count(QStringLiteral(
                          "select count(*) from pg_roles where rolname = 'labcard_client'")) > 0) {
        QStringList missing;
        if (column)
            missing = lacksInsertRight({QStringLiteral("djid"), QStringLiteral("sj")},
                                       QStringLiteral("'labcard_client', "));
        else
            missing =
                QStringList{QStringLiteral("djid")} +
                lacksInsertRight({QStringLiteral("sj")}, QStringLiteral("'labcard_client', "));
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
    if (!timeBound) {
        for (const QString& statement : schemaStatements()) {
            if (statement.contains(QLatin1String("jl_sj_window")) ||
                statement.contains(QLatin1String("jl_sj_in_window")))
                statements << statement;
        }
    }
    runSchemaStatements(statements);
    if (!timeBound)
        changes << QCoreApplication::translate(
                       "AdminDatabase",
                       "added trigger jl_sj_in_window: a row's time jl.sj is taken only from %1 "
                       "days before the server's clock up to 5 minutes after it (the days are "
                       "jl_sj_window.max_age_days)")
                       .arg(count(m_dialect == QLatin1String("sqlserver")
                                      ? QStringLiteral("select max_age_days from dbo.jl_sj_window")
                                      : QStringLiteral("select max_age_days from jl_sj_window")));
    return changes;
}

bool AdminDatabase::hasTimeBound() {
    if (m_dialect == QLatin1String("sqlite"))
        return count(QStringLiteral(
                   "select count(*) from sqlite_master where (type = 'trigger' and name = "
                   "'jl_sj_in_window' and tbl_name = 'jl') or (type = 'table' and name = "
                   "'jl_sj_window')")) == 2;
    if (m_dialect == QLatin1String("postgresql"))
        return count(QStringLiteral(
                   "select (select count(*) from pg_trigger where tgrelid = to_regclass('jl') "
                   "and tgname = 'jl_sj_in_window') + case when to_regclass('jl_sj_window') is "
                   "null then 0 else 1 end")) == 2;
    if (m_dialect == QLatin1String("sqlserver"))
        return count(QStringLiteral(
                   "select (select count(*) from sys.triggers where parent_id = "
                   "object_id('dbo.jl') and name = 'jl_sj_in_window') + case when "
                   "object_id('dbo.jl_sj_window', 'U') is null then 0 else 1 end")) == 2;
    unknownCatalogs();
}

QDate AdminDatabase::serverToday() {
    QString text;
    if (m_dialect == QLatin1String("sqlite"))
        text = QStringLiteral("select date('now', 'localtime')");
    else if (m_dialect == QLatin1String("postgresql"))
        text = QStringLiteral("select to_char(current_date, 'YYYY-MM-DD')");
    else if (m_dialect == QLatin1String("sqlserver"))
        text = QStringLiteral("select convert(varchar(10), sysdatetime(), 120)");
    else
        unknownCatalogs();
    QSqlQuery query = prepared(text);
    run(query);
    if (!query.next())
        throwStatementFailure(query, m_settings);
    const QDate today = QDate::fromString(query.value(0).toString(), Qt::ISODate);
    if (!today.isValid())
        throw DatabaseError(
            QCoreApplication::translate("AdminDatabase", "the server's date reads as \"%1\"")
                .arg(query.value(0).toString()));
    return today;
}

// One transaction where the server allows DDL in one, so a failing script leaves nothing half
// made.
void AdminDatabase::runSchemaStatements(const QStringList& statements) {
    const bool transaction = m_dialect != QLatin1String("sqlserver") && m_db.transaction();
    try {
        for (const QString& statement : statements)
            runDirect(statement);
    } catch (...) {
        if (transaction)
            m_db.rollback();
        throw;
    }
    if (transaction && !m_db.commit())
        throw DatabaseError(scrubbedErrorText(m_db.lastError(), m_settings));
}

void AdminDatabase::addUnit(const UnitChange& unit) {
    QSqlQuery exists = prepared(QStringLiteral("select count(*) from dw where bzid=?"));
    exists.addBindValue(static_cast<int>(unit.id));
    run(exists);
    if (exists.next() && exists.value(0).toInt() > 0)
        throw Failure(QCoreApplication::translate("AdminDatabase",
                                                  "unit %1 exists already; change it with unit set")
                          .arg(unit.id));
    exists.finish();
    const CustomFields fields{unit.custom1.value_or(QString()), unit.custom2.value_or(QString()),
                              unit.linkCaption.value_or(QString()),
                              unit.linkUrl.value_or(QString()), unit.startPage.value_or(QString())};
    QSqlQuery insert =
        prepared(QStringLiteral("insert into dw (bzid,name,bjlist,zdy) values (?,?,?,?)"));
    insert.addBindValue(static_cast<int>(unit.id));
    insert.addBindValue(nonNullText(unit.name.value_or(QString())));
    insert.addBindValue(nonNullText(unit.classes.value_or(QString())));
    insert.addBindValue(nonNullText(formatCustomFields(fields)));
    run(insert);
}

void AdminDatabase::setUnit(const UnitChange& change) {
    QSqlQuery select = prepared(QStringLiteral("select name,bjlist,zdy from dw where bzid=?"));
    select.addBindValue(static_cast<int>(change.id));
    run(select);
    if (!select.next()) {
        if (select.lastError().isValid())
            throw DatabaseError(scrubbedErrorText(select.lastError(), m_settings));
        throw Failure(QCoreApplication::translate("AdminDatabase",
                                                  "unit %1 does not exist; add it with unit add")
                          .arg(change.id));
    }
    const QString name = change.name.value_or(textOf(select.value(0)));
    const QString classes = change.classes.value_or(textOf(select.value(1)));
    // The values the client shows stay as they are unless given.
    CustomFields fields = ParseCustomFields(textOf(select.value(2)));
    select.finish();
    fields.Custom1Caption = change.custom1.value_or(fields.Custom1Caption);
    fields.Custom2Caption = change.custom2.value_or(fields.Custom2Caption);
    fields.LinkCaption = change.linkCaption.value_or(fields.LinkCaption);
    fields.LinkUrl = change.linkUrl.value_or(fields.LinkUrl);
    fields.StartPageUrl = change.startPage.value_or(fields.StartPageUrl);
    QSqlQuery update =
        prepared(QStringLiteral("update dw set name=?, bjlist=?, zdy=? where bzid=?"));
    update.addBindValue(nonNullText(name));
    update.addBindValue(nonNullText(classes));
    update.addBindValue(nonNullText(formatCustomFields(fields)));
    update.addBindValue(static_cast<int>(change.id));
    run(update);
}

QList<UnitRow> AdminDatabase::listUnits() {
    QSqlQuery query = prepared(QStringLiteral("select bzid,name,bjlist,zdy from dw order by bzid"));
    run(query);
    QList<UnitRow> units;
    while (query.next())
        units.append({query.value(0).toInt(), textOf(query.value(1)), textOf(query.value(2)),
                      textOf(query.value(3))});
    if (query.lastError().isValid())
        throw DatabaseError(scrubbedErrorText(query.lastError(), m_settings));
    return units;
}

QList<RegistrationListing> AdminDatabase::listRecords(const std::optional<QDateTime>& since,
                                                      const std::optional<qint32>& unit) {
    QString text =
        QStringLiteral("select sj,dwid,ip,mac,class,jsjbh,name,zdy1,zdy2 from jl where 1=1");
    if (since) {
        if (m_dialect == QLatin1String("postgresql"))
            text += QStringLiteral(" and sj >= cast(? as timestamp)");
        else if (m_dialect == QLatin1String("sqlserver"))
            text += QStringLiteral(" and sj >= cast(? as datetime2)");
        else
            text += QStringLiteral(" and sj >= ?");
    }
    if (unit)
        text += QStringLiteral(" and dwid = ?");
    text += QStringLiteral(" order by sj, id");
    QSqlQuery query = prepared(text);
    if (since)
        query.addBindValue(since->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    if (unit)
        query.addBindValue(static_cast<int>(*unit));
    run(query);
    QList<RegistrationListing> rows;
    while (query.next()) {
        RegistrationListing row;
        row.time = timeText(query.value(0));
        row.record.dwid = query.value(1).toInt();
        row.record.ip = textOf(query.value(2));
        row.record.mac = textOf(query.value(3));
        row.record.class_ = textOf(query.value(4));
        row.record.jsjbh = textOf(query.value(5));
        row.record.name = textOf(query.value(6));
        row.record.zdy1 = textOf(query.value(7));
        row.record.zdy2 = textOf(query.value(8));
        rows.append(row);
    }
    if (query.lastError().isValid())
        throw DatabaseError(scrubbedErrorText(query.lastError(), m_settings));
    return rows;
}

UsageCounts AdminDatabase::countRegistrations(const UsageReportFilter& filter) {
    // The time goes out as the text it was stored as, never through a date type that a driver
    // might move into the local time zone. Counting happens here, not in SQL: the date functions
    // of the three servers have nothing in common.
    QString time = QStringLiteral("sj");
    QString bound = QStringLiteral("?");
    if (m_dialect == QLatin1String("postgresql")) {
        time = QStringLiteral("to_char(sj, 'YYYY-MM-DD HH24:MI:SS')");
        bound = QStringLiteral("cast(? as timestamp)");
    } else if (m_dialect == QLatin1String("sqlserver")) {
        time = QStringLiteral("convert(varchar(19), sj, 120)");
        bound = QStringLiteral("cast(? as datetime2)");
    }
    QString text = QStringLiteral("select %1,jsjbh,class from jl where sj >= %2").arg(time, bound);
    // The day after 9999-12-31 has no four-digit year: no stored time is later anyway.
    const std::optional<QDate> until =
        filter.until && filter.until->year() < 9999 ? filter.until : std::nullopt;
    if (until)
        text += QStringLiteral(" and sj < ") + bound;
    if (filter.unit)
        text += QStringLiteral(" and dwid = ?");
    QSqlQuery query = prepared(text);
    const QString dayStart = QStringLiteral("yyyy-MM-dd 00:00:00");
    query.addBindValue(filter.since.toString(dayStart));
    if (until)
        query.addBindValue(until->addDays(1).toString(dayStart));
    if (filter.unit)
        query.addBindValue(static_cast<int>(*filter.unit));
    run(query);
    UsageCounts counts(filter.since, filter.until);
    while (query.next())
        counts.add(timeText(query.value(0)), textOf(query.value(1)), textOf(query.value(2)));
    if (query.lastError().isValid())
        throw DatabaseError(scrubbedErrorText(query.lastError(), m_settings));
    return counts;
}

int AdminDatabase::count(const QString& text) {
    QSqlQuery query = prepared(text);
    run(query);
    if (!query.next())
        throwStatementFailure(query, m_settings);
    return query.value(0).toInt();
}

UnitLookup AdminDatabase::findUnit(qint32 unitId) {
    QSqlQuery query = prepared(QStringLiteral("select bzid,name,bjlist,zdy from dw where bzid=?"));
    query.addBindValue(static_cast<int>(unitId));
    run(query);
    UnitLookup lookup;
    while (query.next()) {
        if (lookup.rowCount++ == 0)
            lookup.firstRow = UnitRow{query.value(0).toInt(), textOf(query.value(1)),
                                      textOf(query.value(2)), textOf(query.value(3))};
    }
    if (query.lastError().isValid())
        throwStatementFailure(query, m_settings);
    return lookup;
}

// The catalogs every login may read, so that the computers' login can be asked too.
bool AdminDatabase::hasRegistrationIdColumn() {
    if (m_dialect == QLatin1String("sqlite"))
        return count(QStringLiteral(
                   "select count(*) from pragma_table_info('jl') where name = 'djid'")) > 0;
    if (m_dialect == QLatin1String("postgresql"))
        return count(QStringLiteral("select count(*) from pg_attribute where attrelid = "
                                    "to_regclass('jl') and attname = 'djid' and attnum > 0 "
                                    "and not attisdropped")) > 0;
    if (m_dialect == QLatin1String("sqlserver"))
        return count(QStringLiteral("select count(*) from sys.columns where object_id = "
                                    "object_id('dbo.jl') and name = 'djid'")) > 0;
    unknownCatalogs();
}

void AdminDatabase::unknownCatalogs() const {
    throw Failure(QCoreApplication::translate(
        "AdminDatabase", "labcard-admin knows the catalogs of SQLite, PostgreSQL and SQL Server; "
                         "this server is none of them"));
}

std::optional<bool> AdminDatabase::registrationIdIndexIsUnique() {
    QString text;
    if (m_dialect == QLatin1String("sqlite"))
        text =
            QStringLiteral("select \"unique\" from pragma_index_list('jl') where name = 'jl_djid'");
    else if (m_dialect == QLatin1String("postgresql"))
        text = QStringLiteral("select case when i.indisunique then 1 else 0 end from pg_index i "
                              "join pg_class c on c.oid = i.indexrelid where i.indrelid = "
                              "to_regclass('jl') and c.relname = 'jl_djid'");
    else if (m_dialect == QLatin1String("sqlserver"))
        text = QStringLiteral("select case when is_unique = 1 then 1 else 0 end from sys.indexes "
                              "where object_id = object_id('dbo.jl') and name = 'jl_djid'");
    else
        unknownCatalogs();
    QSqlQuery query = prepared(text);
    run(query);
    if (!query.next()) {
        if (query.lastError().isValid())
            throwStatementFailure(query, m_settings);
        return std::nullopt;
    }
    return query.value(0).toInt() != 0;
}

void AdminDatabase::tryRegistration(qint32 unitId, bool registrationId, bool clientTime) {
    const QStringList columns = registrationColumns(registrationId, clientTime);
    const QString text =
        QStringLiteral("insert into jl (%1) values (%2)")
            .arg(columns.join(QLatin1Char(',')),
                 QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')));
    // Without a transaction the row would stay: then nothing is tried.
    if (!m_db.transaction())
        throw DatabaseError(scrubbedErrorText(m_db.lastError(), m_settings));
    try {
        QSqlQuery insert = prepared(text);
        insert.addBindValue(static_cast<int>(unitId));
        for (const char* value : {"127.0.0.1", "", "", "check", "labcard-admin check", "", ""})
            insert.addBindValue(nonNullText(QString::fromUtf8(value)));
        if (registrationId)
            insert.addBindValue(QUuid::createUuid().toString(QUuid::WithoutBraces));
        if (clientTime) {
            const QDateTime now = QDateTime::currentDateTime();
            const QDateTime seconds = now.addMSecs(-now.time().msec());
            insert.addBindValue(
                m_settings.kind == DatabaseKind::Sqlite
                    ? QVariant(seconds.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                    : QVariant(seconds));
        }
        run(insert);
    } catch (...) {
        m_db.rollback();
        throw;
    }
    if (!m_db.rollback())
        throw DatabaseError(scrubbedErrorText(m_db.lastError(), m_settings));
}

QStringList AdminDatabase::columnsWithoutInsertRight(const QStringList& columns) {
    return lacksInsertRight(columns, QString());
}

// `grantee` is empty for this login, or a quoted role name and a comma (PostgreSQL only). The
// column names are labcard's own, never a user's text.
QStringList AdminDatabase::lacksInsertRight(const QStringList& columns, const QString& grantee) {
    QStringList tests;
    for (const QString& column : columns) {
        if (m_dialect == QLatin1String("postgresql"))
            tests << QStringLiteral("case when has_column_privilege(%1'jl', '%2', 'INSERT') "
                                    "then 1 else 0 end")
                         .arg(grantee, column);
        else if (m_dialect == QLatin1String("sqlserver") && grantee.isEmpty())
            tests << QStringLiteral("has_perms_by_name('dbo.jl', 'OBJECT', 'INSERT', '%1', "
                                    "'COLUMN')")
                         .arg(column);
    }
    if (tests.isEmpty())
        return {};
    QSqlQuery query = prepared(QStringLiteral("select ") + tests.join(QLatin1String(", ")));
    run(query);
    if (!query.next())
        throwStatementFailure(query, m_settings);
    QStringList missing;
    for (int i = 0; i < columns.size(); ++i) {
        if (query.value(i).toInt() != 1)
            missing << columns[i];
    }
    return missing;
}
