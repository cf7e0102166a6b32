#include "services/offline/OfflineStore.h"

#include "services/Failure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>
#include <QtDebug>

namespace {

const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

const QStringList kSchema = {
    QStringLiteral("create table if not exists queue ("
                   "seq integer primary key autoincrement, djid text not null unique, "
                   "dwid integer not null, ip text not null, mac text not null, "
                   "class text not null, jsjbh text not null, name text not null, "
                   "zdy1 text not null, zdy2 text not null, sj text not null, "
                   "attempts integer not null default 0, reason text not null default '', "
                   "refused integer not null default 0, owner text not null default '')"),
};

QString plain(const QString& text) {
    return text.isNull() ? QString(QLatin1String("")) : text;
}

} // namespace

OfflineStore::OfflineStore(const QString& filePath, bool createIfMissing)
    : m_filePath(filePath), m_connectionName(QStringLiteral("labcard-offline-") +
                                             QUuid::createUuid().toString(QUuid::Id128)) {
    if (!createIfMissing && !QFileInfo::exists(filePath))
        fail(QCoreApplication::translate("OfflineStore", "the file does not exist"));
    if (createIfMissing && !QFileInfo::exists(filePath)) {
        QDir().mkpath(QFileInfo(filePath).absolutePath());
        // The queue holds every user's registrations: its owner's alone from the first byte
        // (SQLite gives its journal the same rights).
        QFile file(filePath);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    try {
        open();
    } catch (...) {
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        throw;
    }
}

void OfflineStore::open() {
    m_db.setDatabaseName(m_filePath);
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyMilliseconds));
    if (!m_db.open())
        fail(m_db.lastError().text());
    QSqlQuery trust(m_db);
    if (!trust.exec(QStringLiteral("pragma trusted_schema=off")))
        fail(trust.lastError().text());
    trust.finish();
    inTransaction([this] {
        removeWhatRuns();
        for (const QString& text : kSchema) {
            QSqlQuery q = statement(text);
            run(q);
        }
        // A queue made before rows had owners.
        QSqlQuery columns = statement(QStringLiteral("pragma table_info(queue)"));
        run(columns);
        bool hasOwner = false;
        while (columns.next())
            hasOwner = hasOwner || columns.value(1).toString() == QLatin1String("owner");
        columns.finish();
        if (!hasOwner) {
            QSqlQuery add = statement(
                QStringLiteral("alter table queue add column owner text not null default ''"));
            run(add);
        }
        // A row without a proper id could never be delivered exactly once (it would be sent
        // again in every round): it waits aside for the administrator.
        QSqlQuery aside =
            statement(QStringLiteral("update queue set refused = 1, reason = 'no registration id' "
                                     "where refused = 0 and (djid is null or length(djid) <> 36)"));
        run(aside);
    });
}

void OfflineStore::removeWhatRuns() {
    // Reading the catalogue runs nothing; dropping a trigger or view does not run it either.
    QSqlQuery list = statement(
        QStringLiteral("select type, name from sqlite_master where type in ('trigger', 'view')"));
    run(list);
    QList<QPair<QString, QString>> found;
    while (list.next())
        found.append({list.value(0).toString(), list.value(1).toString()});
    list.finish();
    for (const auto& [type, name] : found) {
        qWarning().noquote() << "offline queue" << m_filePath << ": removing the" << type << name;
        QString quoted = name;
        quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
        QSqlQuery drop = statement(QStringLiteral("drop %1 \"%2\"").arg(type, quoted));
        run(drop);
    }
}

OfflineStore::~OfflineStore() {
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

void OfflineStore::fail(const QString& reason) const {
    throw Failure(QCoreApplication::translate("OfflineStore", "offline store %1: %2")
                      .arg(QDir::toNativeSeparators(m_filePath), reason));
}

QSqlQuery OfflineStore::statement(const QString& text) {
    QSqlQuery q(m_db);
    if (!q.prepare(text))
        fail(q.lastError().text());
    return q;
}

void OfflineStore::run(QSqlQuery& query) {
    if (!query.exec())
        fail(query.lastError().text());
}

void OfflineStore::inTransaction(const std::function<void()>& change) {
    // Immediate: the write lock is taken at the start, so two writers never both read and then
    // fail to upgrade; the second waits its turn.
    QSqlQuery begin(m_db);
    if (!begin.exec(QStringLiteral("begin immediate")))
        fail(begin.lastError().text());
    try {
        change();
    } catch (...) {
        QSqlQuery(m_db).exec(QStringLiteral("rollback"));
        throw;
    }
    QSqlQuery commit(m_db);
    if (!commit.exec(QStringLiteral("commit"))) {
        const QString reason = commit.lastError().text();
        QSqlQuery(m_db).exec(QStringLiteral("rollback"));
        fail(reason);
    }
}

void OfflineStore::append(const QString& id, const RegistrationRecord& record,
                          const QDateTime& clientTime, const QString& owner) {
    inTransaction([&] {
        QSqlQuery q = statement(QStringLiteral(
            "insert or ignore into queue (djid,dwid,ip,mac,class,jsjbh,name,zdy1,zdy2,sj,owner) "
            "values (?,?,?,?,?,?,?,?,?,?,?)"));
        q.addBindValue(id);
        q.addBindValue(static_cast<int>(record.dwid));
        for (const QString* value : {&record.ip, &record.mac, &record.class_, &record.jsjbh,
                                     &record.name, &record.zdy1, &record.zdy2})
            q.addBindValue(plain(*value));
        q.addBindValue(clientTime.toString(kTimeFormat));
        q.addBindValue(plain(owner));
        run(q);
    });
}

QList<QueuedRegistration> OfflineStore::rows(const QString& where) {
    QSqlQuery q = statement(
        QStringLiteral("select seq,djid,dwid,ip,mac,class,jsjbh,name,zdy1,zdy2,sj,attempts,"
                       "reason,refused,owner from queue ") +
        where + QStringLiteral(" order by seq"));
    run(q);
    QList<QueuedRegistration> list;
    while (q.next()) {
        QueuedRegistration row;
        row.seq = q.value(0).toLongLong();
        row.id = q.value(1).toString();
        RegistrationRecord& r = row.record;
        r.dwid = q.value(2).toInt();
        r.ip = plain(q.value(3).toString());
        r.mac = plain(q.value(4).toString());
        r.class_ = plain(q.value(5).toString());
        r.jsjbh = plain(q.value(6).toString());
        r.name = plain(q.value(7).toString());
        r.zdy1 = plain(q.value(8).toString());
        r.zdy2 = plain(q.value(9).toString());
        row.clientTime = QDateTime::fromString(q.value(10).toString(), kTimeFormat);
        row.attempts = q.value(11).toInt();
        row.lastReason = q.value(12).toString();
        row.refused = q.value(13).toInt() != 0;
        row.owner = q.value(14).toString();
        list.append(row);
    }
    return list;
}

QList<QueuedRegistration> OfflineStore::waiting() {
    return rows(QStringLiteral("where refused = 0"));
}

QList<QueuedRegistration> OfflineStore::all() {
    return rows(QString());
}

int OfflineStore::waitingCount() {
    QSqlQuery q = statement(QStringLiteral("select count(*) from queue where refused = 0"));
    run(q);
    return q.next() ? q.value(0).toInt() : 0;
}

int OfflineStore::waitingCountOf(const QString& owner) {
    QSqlQuery q =
        statement(QStringLiteral("select count(*) from queue where refused = 0 and owner = ?"));
    q.addBindValue(plain(owner));
    run(q);
    return q.next() ? q.value(0).toInt() : 0;
}

void OfflineStore::remove(const QString& id) {
    drop(id);
}

void OfflineStore::noteAttempt(const QString& id, const QString& reason) {
    inTransaction([&] {
        QSqlQuery q = statement(
            QStringLiteral("update queue set attempts = attempts + 1, reason = ? where djid = ?"));
        q.addBindValue(plain(reason));
        q.addBindValue(id);
        run(q);
    });
}

void OfflineStore::setAside(const QString& id, const QString& reason) {
    inTransaction([&] {
        QSqlQuery q = statement(QStringLiteral(
            "update queue set attempts = attempts + 1, reason = ?, refused = 1 where djid = ?"));
        q.addBindValue(plain(reason));
        q.addBindValue(id);
        run(q);
    });
}

int OfflineStore::retryRefused() {
    int count = 0;
    inTransaction([&] {
        QSqlQuery q = statement(QStringLiteral("update queue set refused = 0 where refused = 1"));
        run(q);
        count = q.numRowsAffected();
    });
    return count;
}

bool OfflineStore::drop(const QString& id) {
    bool removed = false;
    inTransaction([&] {
        QSqlQuery q = statement(QStringLiteral("delete from queue where djid = ?"));
        q.addBindValue(id);
        run(q);
        removed = q.numRowsAffected() > 0;
    });
    return removed;
}
