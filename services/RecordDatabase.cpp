#include "services/RecordDatabase.h"

#include "services/DatabaseThread.h"
#include "services/Failure.h"
#include "services/SqlConnection.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <QtDebug>

namespace {

// A driver that keeps its own time-out answers just after it: the client waits that much longer,
// so that the driver's answer (which leaves a usable connection) normally comes first.
constexpr std::chrono::milliseconds kDriverGrace{1000};

// One open connection, made, used and closed on its DatabaseThread only.
class Connection {
public:
    explicit Connection(ConnectionSettings settings) : m_settings(std::move(settings)) {}

    void open() {
        m_name = uniqueConnectionName(QStringLiteral("labcard-records"));
        m_db = addConfiguredDatabase(m_settings, m_name);
        if (!m_db.open())
            throw DatabaseError(scrubbedErrorText(m_db.lastError(), m_settings));
    }

    void close() {
        m_query.reset();
        if (m_name.isEmpty())
            return;
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        m_name.clear();
    }

    // Releases the held result and sets up the statement object for `text`.
    QSqlQuery& newStatement(const QString& text) {
        m_query.reset();
        m_query.emplace(m_db);
        prepareStatement(*m_query, text, m_settings);
        return *m_query;
    }

    void releaseStatement() { m_query.reset(); }

    // Runs the prepared query and counts its rows by reading them all, keeping the first.
    template <typename KeepFirst> int runQuery(QSqlQuery& q, KeepFirst keepFirst) {
        executeStatement(q, m_settings);
        int count = 0;
        while (q.next()) {
            if (count == 0)
                keepFirst(q);
            ++count;
        }
        if (q.lastError().isValid())
            throwStatementFailure(q, m_settings);
        return count;
    }

    static QVariant column(const QSqlQuery& q, const QString& name) {
        const int index = q.record().indexOf(name);
        if (index < 0)
            throw DatabaseError(
                QCoreApplication::translate("RecordDatabase", "the result has no column %1")
                    .arg(name));
        return q.value(index);
    }

    static QString text(const QSqlQuery& q, const QString& name) {
        const QVariant value = column(q, name);
        return value.isNull() ? QString(QLatin1String("")) : value.toString();
    }

    const ConnectionSettings& settings() const { return m_settings; }

private:
    ConnectionSettings m_settings;
    QString m_name;
    QSqlDatabase m_db;
    std::optional<QSqlQuery> m_query; // the one statement object, holding at most one result
};

} // namespace

struct RecordDatabase::Impl {
    ConnectionSettings settings;
    // Both set while a connection is open. Jobs hold the connection shared, so a job that
    // finishes after its thread was given up still has it.
    std::unique_ptr<DatabaseThread> thread;
    std::shared_ptr<Connection> connection;
    QString lastStatement;
    std::function<void(bool)> waitIndicator;
    ConnectionFailureNotice connectionFailureNotice;

    std::chrono::milliseconds connectLimit() const {
        return std::chrono::seconds(settings.connectTimeoutSeconds) + kDriverGrace;
    }
    std::chrono::milliseconds commandLimit() const {
        return std::chrono::seconds(settings.commandTimeoutSeconds) + kDriverGrace;
    }

    // Runs `job` with the open connection on its thread. After a time-out the connection is gone.
    void onConnection(const std::function<void(Connection&)>& job) {
        if (!thread)
            throw DatabaseError(
                QCoreApplication::translate("RecordDatabase", "no database connection is open"));
        runWaiting(
            *thread, [c = connection, job] { job(*c); }, commandLimit());
    }

    void runWaiting(DatabaseThread& on, std::function<void()> job,
                    std::chrono::milliseconds limit) {
        if (waitIndicator)
            waitIndicator(true);
        try {
            on.run(std::move(job), limit);
        } catch (...) {
            if (waitIndicator)
                waitIndicator(false);
            if (on.givenUp() && &on == thread.get())
                forgetConnection();
            throw;
        }
        if (waitIndicator)
            waitIndicator(false);
    }

    // Closes the connection on its thread, waiting with events flowing (a thread given up closes
    // it by itself once its stuck call returns), and lets the thread end.
    void forgetConnection() {
        if (thread && !thread->givenUp()) {
            try {
                thread->run([c = connection] { c->close(); }, commandLimit());
            } catch (const Failure& failure) {
                // Nothing is left to do with a connection that does not close in time.
                qWarning().noquote() << "closing the database connection:" << failure.message();
            }
        }
        connection.reset();
        thread.reset();
    }

    static std::unique_ptr<DatabaseThread> newThread(const std::shared_ptr<Connection>& c,
                                                     std::chrono::milliseconds closeLimit) {
        auto thread = std::make_unique<DatabaseThread>();
        thread->setCleanUp([c] { c->close(); }, closeLimit);
        return thread;
    }
};

RecordDatabase::RecordDatabase(ConnectionSettings settings,
                               ConnectionFailureNotice connectionFailureNotice)
    : d(std::make_unique<Impl>()) {
    d->connectionFailureNotice = std::move(connectionFailureNotice);
    // A connection string that cannot be read is refused here, before any connection is tried.
    const QString probe = uniqueConnectionName(QStringLiteral("labcard-settings"));
    addConfiguredDatabase(settings, probe);
    QSqlDatabase::removeDatabase(probe);
    d->settings = std::move(settings);
}

RecordDatabase::~RecordDatabase() {
    d->forgetConnection();
}

void RecordDatabase::setWaitIndicator(std::function<void(bool)> indicator) {
    d->waitIndicator = std::move(indicator);
}

bool RecordDatabase::CheckConnection() {
    if (connectQuietly())
        return true;
    if (d->connectionFailureNotice)
        d->connectionFailureNotice();
    return false;
}

bool RecordDatabase::connectQuietly() {
    CloseConnection();
    auto connection = std::make_shared<Connection>(d->settings);
    std::unique_ptr<DatabaseThread> thread = Impl::newThread(connection, d->commandLimit());
    try {
        d->runWaiting(
            *thread, [connection] { connection->open(); }, d->connectLimit());
    } catch (const Failure&) {
        return false;
    }
    d->thread = std::move(thread);
    d->connection = std::move(connection);
    return true;
}

UnitLookup RecordDatabase::FindUnit(qint32 unitId) {
    const QString text =
        QStringLiteral("select bzid,name,bjlist,zdy from dw where bzid=") + QString::number(unitId);
    d->lastStatement = text;
    auto lookup = std::make_shared<UnitLookup>();
    d->onConnection([text, lookup](Connection& c) {
        QSqlQuery& q = c.newStatement(text);
        lookup->rowCount = c.runQuery(q, [&](const QSqlQuery& row) {
            UnitRow unit;
            unit.bzid = Connection::column(row, QStringLiteral("bzid")).toInt();
            unit.name = Connection::text(row, QStringLiteral("name"));
            unit.bjlist = Connection::text(row, QStringLiteral("bjlist"));
            unit.zdy = Connection::text(row, QStringLiteral("zdy"));
            lookup->firstRow = unit;
        });
    });
    return *lookup;
}

bool RecordDatabase::UnitExists(qint32 unitCode) {
    const QString text = QStringLiteral("select 1 from dw where bzid=") + QString::number(unitCode);
    d->lastStatement = text;
    auto count = std::make_shared<int>(0);
    d->onConnection([text, count](Connection& c) {
        QSqlQuery& q = c.newStatement(text);
        *count = c.runQuery(q, [](const QSqlQuery&) {});
    });
    return *count != 0;
}

void RecordDatabase::InsertRegistration(const RegistrationRecord& record,
                                        const QString& registrationId,
                                        const QDateTime& clientTime) {
    const QString text =
        clientTime.isValid()
            ? QStringLiteral("insert into jl (dwid,ip,mac,class,jsjbh,name,zdy1,zdy2,djid,sj) "
                             "values (?,?,?,?,?,?,?,?,?,?)")
            : QStringLiteral("insert into jl (dwid,ip,mac,class,jsjbh,name,zdy1,zdy2,djid) "
                             "values (?,?,?,?,?,?,?,?,?)");
    d->lastStatement = text;
    d->onConnection([text, record, registrationId, clientTime](Connection& c) {
        QSqlQuery& q = c.newStatement(text);
        q.addBindValue(QVariant(static_cast<int>(record.dwid)));
        for (const QString* value : {&record.ip, &record.mac, &record.class_, &record.jsjbh,
                                     &record.name, &record.zdy1, &record.zdy2})
            q.addBindValue(QVariant(nonNullText(*value)));
        q.addBindValue(registrationId.isEmpty() ? QVariant(QMetaType::fromType<QString>())
                                                : QVariant(registrationId));
        if (clientTime.isValid()) {
            // SQLite keeps the time as text in the form its own default writes; a server takes
            // a timestamp.
            const QDateTime seconds = clientTime.addMSecs(-clientTime.time().msec());
            q.addBindValue(c.settings().kind == DatabaseKind::Sqlite
                               ? QVariant(seconds.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                               : QVariant(seconds));
        }
        try {
            executeStatement(q, c.settings());
        } catch (const ConnectionLost&) {
            throw;
        } catch (const DatabaseError& error) {
            // Every server names the unique index (jl_djid) or its column (jl.djid) when it
            // refuses a second row with the same id.
            if (registrationId.isEmpty() || !error.message().contains(QLatin1String("djid")))
                throw;
        }
        c.releaseStatement();
    });
}

void RecordDatabase::CloseConnection() noexcept {
    d->forgetConnection();
}

bool RecordDatabase::isOpen() const {
    return d->thread != nullptr;
}

QString RecordDatabase::lastStatementText() const {
    return d->lastStatement;
}
