/*
 * Keeps the SQLite queue file that every public method reads or changes. Each method packs its SQL
 * into a job, and onFile runs that job with the shared session on the store's DatabaseThread.
 * Changes go through changeRows, which wraps one statement in its own immediate transaction; reads
 * go through count and rows. The constructor must open and prepare the file before any other call,
 * stripping triggers and views and bringing the table into the current form.
 */
#include "services/offline/OfflineStore.h"

#include "services/Failure.h"
#include "services/database/DatabaseThread.h"
#include "services/database/SqlSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QVariant>
#include <QtDebug>

namespace {

// djid is unique, so inserting the same registration twice leaves a single row. owner defaults to
// '', so older files match the form this program writes.
const QStringList kSchema = {
    QStringLiteral("create table if not exists queue ("
                   "seq integer primary key autoincrement, djid text not null unique, "
                   "dwid integer not null, ip text not null, mac text not null, "
                   "class text not null, jsjbh text not null, name text not null, "
                   "zdy1 text not null, zdy2 text not null, sj text not null, "
                   "attempts integer not null default 0, reason text not null default '', "
                   "refused integer not null default 0, owner text not null default '')"),
};

ConnectionSettings queueFile(const QString& filePath) {
    ConnectionSettings settings;
    settings.kind = DatabaseKind::Sqlite;
    settings.sqlitePath = filePath;
    // kBusyMilliseconds 5000 becomes 5 seconds; integer division drops any part below a whole
    // second.
    settings.commandTimeoutSeconds = OfflineStore::kBusyMilliseconds / 1000;
    return settings;
}

void inTransaction(SqlSession& session, const std::function<void()>& change) {
    // Immediate: the write lock is taken at the start, so two writers never both read and then
    // fail to upgrade; the second waits its turn.
    session.execDirect(QStringLiteral("begin immediate"));
    try {
        change();
        session.execDirect(QStringLiteral("commit"));
    } catch (...) {
        // The rollback result is ignored, so the exception from the change itself is the one the
        // caller gets.
        QSqlQuery(session.database()).exec(QStringLiteral("rollback"));
        throw;
    }
}

void removeWhatRuns(SqlSession& session, const QString& filePath) {
    // Reading the catalogue runs nothing; dropping a trigger or view does not run it either.
    QSqlQuery list = session.prepare(
        QStringLiteral("select type, name from sqlite_master where type in ('trigger', 'view')"));
    session.exec(list);
    // The names are collected and the listing finished before anything is dropped, so the
    // catalogue is not changed while it is still being read.
    QList<QPair<QString, QString>> found;
    while (list.next())
        found.append({list.value(0).toString(), list.value(1).toString()});
    list.finish();
    for (const auto& [type, name] : found) {
        qWarning().noquote() << "offline queue" << filePath << ": removing the" << type << name;
        QString quoted = name;
        // Each embedded double quote is doubled, so a name like a"b becomes "a""b" and stays a
        // single identifier. The type can only be trigger or view, because the listing selects
        // only those.
        quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
        session.execDirect(QStringLiteral("drop %1 \"%2\"").arg(type, quoted));
    }
}

// Brings the file's table into the form this program writes.
void prepareQueue(SqlSession& session, const QString& filePath) {
    // Triggers and views are removed first, so nothing from the file runs during the statements
    // that follow.
    removeWhatRuns(session, filePath);
    for (const QString& text : kSchema) {
        QSqlQuery q = session.prepare(text);
        session.exec(q);
    }
    // A queue made before rows had owners.
    QSqlQuery columns = session.prepare(QStringLiteral("pragma table_info(queue)"));
    session.exec(columns);
    bool hasOwner = false;
    while (columns.next())
        hasOwner = hasOwner || columns.value(1).toString() == QLatin1String("owner");
    columns.finish();
    if (!hasOwner) {
        QSqlQuery add = session.prepare(
            QStringLiteral("alter table queue add column owner text not null default ''"));
        session.exec(add);
    }
    // A row without a proper id could never be delivered exactly once (it would be sent
    // again in every round): it waits aside for the administrator.
    QSqlQuery aside = session.prepare(
        QStringLiteral("update queue set refused = 1, reason = 'no registration id' "
                       "where refused = 0 and (djid is null or length(djid) <> 36)"));
    // Rows that are already refused keep their own reason. An id whose length is not 36
    // characters, or a null id, is set aside here.
    session.exec(aside);
}

// The column positions follow the select list in rows(). A time text that kStoredTimeFormat cannot
// read gives an invalid clientTime.
QueuedRegistration queuedRow(const QSqlQuery& q) {
    QueuedRegistration row;
    row.seq = q.value(0).toLongLong();
    row.id = q.value(1).toString();
    RegistrationRecord& r = row.record;
    r.dwid = q.value(2).toInt();
    r.ip = SqlSession::text(q.value(3));
    r.mac = SqlSession::text(q.value(4));
    r.class_ = SqlSession::text(q.value(5));
    r.jsjbh = SqlSession::text(q.value(6));
    r.name = SqlSession::text(q.value(7));
    r.zdy1 = SqlSession::text(q.value(8));
    r.zdy2 = SqlSession::text(q.value(9));
    row.clientTime = QDateTime::fromString(q.value(10).toString(), kStoredTimeFormat);
    row.attempts = q.value(11).toInt();
    row.lastReason = q.value(12).toString();
    row.refused = q.value(13).toInt() != 0;
    row.owner = q.value(14).toString();
    return row;
}

} // namespace

OfflineStore::OfflineStore(const QString& filePath, bool createIfMissing)
    : m_filePath(filePath), m_session(std::make_shared<SqlSession>(
                                queueFile(filePath), QStringLiteral("labcard-offline"))),
      m_thread(std::make_unique<DatabaseThread>()) {
    // The clean-up job closes the session it captured, the same one the jobs share.
    m_thread->setCleanUp([session = m_session] { session->close(); }, kCallLimit);
    // fail is noreturn, so a missing file with createIfMissing false ends the constructor here.
    if (!createIfMissing && !QFileInfo::exists(filePath))
        fail(QCoreApplication::translate("OfflineStore", "the file does not exist"));
    if (createIfMissing && !QFileInfo::exists(filePath)) {
        // The empty file is made before SQLite opens it, so it carries owner-only rights before
        // any data is written. NewOnly makes the open fail if another process created the file
        // first, and that file's rights are then left alone.
        QDir().mkpath(QFileInfo(filePath).absolutePath());
        // The queue holds every user's registrations: its owner's alone from the first byte
        // (SQLite gives its journal the same rights).
        QFile file(filePath);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // The job captures a copy of the path rather than this, because a job given up at its deadline
    // may still run after the caller has gone.
    const QString path = m_filePath;
    onFile([path](SqlSession& session) {
        session.open();
        // This runs before prepareQueue, so the schema checks and statements that follow already
        // happen with trusted_schema off.
        session.execDirect(QStringLiteral("pragma trusted_schema=off"));
        inTransaction(session, [&] { prepareQueue(session, path); });
    });
}

OfflineStore::~OfflineStore() = default;

void OfflineStore::fail(const QString& reason) const {
    throw Failure(QCoreApplication::translate("OfflineStore", "offline store %1: %2")
                      .arg(QDir::toNativeSeparators(m_filePath), reason));
}

void OfflineStore::onFile(std::function<void(SqlSession&)> job) {
    try {
        m_thread->run([session = m_session, job = std::move(job)] { job(*session); }, kCallLimit);
    } catch (const Failure& failure) {
        fail(failure.message());
    }
}

int OfflineStore::changeRows(const QString& text, const QVariantList& values) {
    // The result lives in shared storage that the job writes to, so a job finishing late still
    // writes into storage that is valid.
    auto changed = std::make_shared<int>(0);
    onFile([text, values, changed](SqlSession& session) {
        inTransaction(session, [&] {
            QSqlQuery q = session.prepare(text);
            for (const QVariant& value : values)
                q.addBindValue(value);
            session.exec(q);
            *changed = q.numRowsAffected();
        });
    });
    return *changed;
}

int OfflineStore::count(const QString& where, const QVariantList& values) {
    auto count = std::make_shared<int>(0);
    onFile([where, values, count](SqlSession& session) {
        QSqlQuery q = session.prepare(QStringLiteral("select count(*) from queue where ") + where);
        for (const QVariant& value : values)
            q.addBindValue(value);
        session.exec(q);
        *count = q.next() ? q.value(0).toInt() : 0;
    });
    return *count;
}

void OfflineStore::append(const QString& id, const RegistrationRecord& record,
                          const QDateTime& clientTime, const QString& owner) {
    // The values are bound in the order of the insert's column list: id, dwid, the seven texts,
    // the time, then the owner. Changing one means changing the other.
    QVariantList values = {id, static_cast<int>(record.dwid)};
    for (const QString* value : {&record.ip, &record.mac, &record.class_, &record.jsjbh,
                                 &record.name, &record.zdy1, &record.zdy2})
        values.append(SqlSession::notNull(*value));
    values << clientTime.toString(kStoredTimeFormat) << SqlSession::notNull(owner);
    // Under insert or ignore, a djid that is already queued changes 0 rows and raises no error.
    changeRows(QStringLiteral(
                   "insert or ignore into queue (djid,dwid,ip,mac,class,jsjbh,name,zdy1,zdy2,sj,"
                   "owner) values (?,?,?,?,?,?,?,?,?,?,?)"),
               values);
}

QList<QueuedRegistration> OfflineStore::rows(const QString& where) {
    auto list = std::make_shared<QList<QueuedRegistration>>();
    onFile([where, list](SqlSession& session) {
        QSqlQuery q = session.prepare(
            QStringLiteral("select seq,djid,dwid,ip,mac,class,jsjbh,name,zdy1,zdy2,sj,attempts,"
                           "reason,refused,owner from queue ") +
            where + QStringLiteral(" order by seq"));
        session.exec(q);
        while (q.next())
            list->append(queuedRow(q));
    });
    return *list;
}

QList<QueuedRegistration> OfflineStore::waiting() {
    return rows(QStringLiteral("where refused = 0"));
}

QList<QueuedRegistration> OfflineStore::all() {
    return rows(QString());
}

int OfflineStore::waitingCount() {
    return count(QStringLiteral("refused = 0"), {});
}

int OfflineStore::waitingCountOf(const QString& owner) {
    return count(QStringLiteral("refused = 0 and owner = ?"), {SqlSession::notNull(owner)});
}

void OfflineStore::remove(const QString& id) {
    // The count that drop returns is discarded, so removing an id that is already gone is not an
    // error.
    drop(id);
}

void OfflineStore::noteAttempt(const QString& id, const QString& reason) {
    // The refused flag stays unchanged, so a row that is still waiting stays in line with its
    // counter raised and its reason replaced.
    changeRows(
        QStringLiteral("update queue set attempts = attempts + 1, reason = ? where djid = ?"),
        {SqlSession::notNull(reason), id});
}

void OfflineStore::setAside(const QString& id, const QString& reason) {
    // Setting a row aside also counts as an attempt, so attempts covers refusals as well as failed
    // deliveries.
    changeRows(QStringLiteral("update queue set attempts = attempts + 1, reason = ?, refused = 1 "
                              "where djid = ?"),
               {SqlSession::notNull(reason), id});
}

int OfflineStore::retryRefused() {
    // Attempts and the last reason are kept, so a row put back in line still shows its history.
    return changeRows(QStringLiteral("update queue set refused = 0 where refused = 1"), {});
}

bool OfflineStore::drop(const QString& id) {
    return changeRows(QStringLiteral("delete from queue where djid = ?"), {id}) > 0;
}
