#include "services/RecordDatabase.h"

#include "services/Dialogs.h"
#include "services/Failure.h"
#include "services/SqlConnection.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

struct RecordDatabase::Impl {
    ConnectionSettings settings;
    QString connectionName;
    QSqlDatabase db;
    std::optional<QSqlQuery> query; // the one statement object, holding at most one result
    QString lastStatement;

    // Releases the held result and sets up the statement object for `text` on the open connection.
    QSqlQuery& newStatement(const QString& text) {
        query.reset();
        lastStatement = text;
        query.emplace(db);
        prepareStatement(*query, text, settings);
        return *query;
    }

    QVariant column(const QSqlQuery& q, const QString& name) const {
        const int index = q.record().indexOf(name);
        if (index < 0)
            throw DatabaseError(QStringLiteral("the result has no column %1").arg(name));
        return q.value(index);
    }

    QString text(const QSqlQuery& q, const QString& name) const {
        const QVariant value = column(q, name);
        return value.isNull() ? QString(QLatin1String("")) : value.toString();
    }

    // Runs the prepared query and counts its rows by reading them all, keeping the first.
    template <typename KeepFirst> int runQuery(QSqlQuery& q, KeepFirst keepFirst) {
        executeStatement(q, settings);
        int count = 0;
        while (q.next()) {
            if (count == 0)
                keepFirst(q);
            ++count;
        }
        if (q.lastError().isValid())
            throw DatabaseError(scrubbedErrorText(q.lastError(), settings));
        return count;
    }
};

RecordDatabase::RecordDatabase(ConnectionSettings settings) : d(std::make_unique<Impl>()) {
    d->settings = std::move(settings);
    d->connectionName = uniqueConnectionName(QStringLiteral("labcard-records"));
    d->db = addConfiguredDatabase(d->settings, d->connectionName);
}

RecordDatabase::~RecordDatabase() {
    try {
        CloseConnection();
    } catch (...) {
        // Closing at the end of the program has no one left to report to.
    }
    d->query.reset();
    d->db = QSqlDatabase();
    QSqlDatabase::removeDatabase(d->connectionName);
}

bool RecordDatabase::CheckConnection() {
    CloseConnection();
    if (!d->db.open()) {
        d->db.close();
        Dialogs::showConnectionFailure();
        return false;
    }
    return true;
}

UnitLookup RecordDatabase::FindUnit(qint32 unitId) {
    QSqlQuery& q =
        d->newStatement(QStringLiteral("select bzid,name,bjlist,zdy from dw where bzid=") +
                        QString::number(unitId));
    UnitLookup lookup;
    lookup.rowCount = d->runQuery(q, [&](const QSqlQuery& row) {
        UnitRow unit;
        unit.bzid = d->column(row, QStringLiteral("bzid")).toInt();
        unit.name = d->text(row, QStringLiteral("name"));
        unit.bjlist = d->text(row, QStringLiteral("bjlist"));
        unit.zdy = d->text(row, QStringLiteral("zdy"));
        lookup.firstRow = unit;
    });
    return lookup;
}

bool RecordDatabase::UnitExists(qint32 unitCode) {
    QSqlQuery& q =
        d->newStatement(QStringLiteral("select 1 from dw where bzid=") + QString::number(unitCode));
    return d->runQuery(q, [](const QSqlQuery&) {}) != 0;
}

void RecordDatabase::InsertRegistration(const RegistrationRecord& record) {
    QSqlQuery& q = d->newStatement(QStringLiteral(
        "insert into jl (dwid,ip,mac,class,jsjbh,name,zdy1,zdy2) values (?,?,?,?,?,?,?,?)"));
    q.addBindValue(QVariant(static_cast<int>(record.dwid)));
    for (const QString* text : {&record.ip, &record.mac, &record.class_, &record.jsjbh,
                                &record.name, &record.zdy1, &record.zdy2})
        q.addBindValue(QVariant(nonNullText(*text)));
    executeStatement(q, d->settings);
    d->query.reset();
}

void RecordDatabase::CloseConnection() {
    if (!d->db.isOpen())
        return;
    d->query.reset();
    d->db.close();
}

bool RecordDatabase::isOpen() const {
    return d->db.isOpen();
}

QString RecordDatabase::lastStatementText() const {
    return d->lastStatement;
}
