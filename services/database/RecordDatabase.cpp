#include "services/database/RecordDatabase.h"

#include "services/Failure.h"
#include "services/SystemLog.h"
#include "services/database/DatabaseThread.h"
#include "services/database/SqlConnection.h"
#include "services/database/SqlSession.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <QtDebug>
#include <atomic>

namespace {

// A driver that keeps its own time-out answers just after it: the client waits that much longer,
// so that the driver's answer (which leaves a usable connection) normally comes first.
constexpr std::chrono::milliseconds kDriverGrace{1000};

// One open connection, made, used and closed on its DatabaseThread only.
class Connection {
public:
    explicit Connection(ConnectionSettings settings)
        : m_session(std::move(settings), QStringLiteral("labcard-records")) {}

    void open() { m_session.open(); }

    void close() {
        m_query.reset();
        m_session.close();
    }

    // Releases the held result and sets up the statement object for `text`.
    QSqlQuery& newStatement(const QString& text) {
        m_query.reset();
        m_query.emplace(m_session.prepare(text));
        return *m_query;
    }

    void releaseStatement() { m_query.reset(); }

    void exec(QSqlQuery& q) { m_session.exec(q); }

    // Runs the prepared query and counts its rows by reading them all, keeping the first.
    template <typename KeepFirst> int runQuery(QSqlQuery& q, KeepFirst keepFirst) {
        m_session.exec(q);
        int count = 0;
        while (q.next()) {
            if (count == 0)
                keepFirst(q);
            ++count;
        }
        m_session.checkRows(q);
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
        return SqlSession::text(column(q, name));
    }

    const SqlSession& session() const { return m_session; }

    // Whether jl has the column djid, asked of the database's catalogue once per connection.
    // Nothing when the catalogue does not show the table at all (a login that may not see it):
    // then nobody can tell.
    std::optional<bool> tableHasRegistrationId() {
        if (!m_hasRegistrationId) {
            m_query.reset();
            const QSqlRecord columns = m_session.database().record(QStringLiteral("jl"));
            if (columns.contains(QStringLiteral("dwid")))
                m_hasRegistrationId = columns.contains(QStringLiteral("djid"));
        }
        return m_hasRegistrationId;
    }

private:
    SqlSession m_session;
    std::optional<QSqlQuery> m_query; // the one statement object, holding at most one result
    std::optional<bool> m_hasRegistrationId;
};

// The columns of one insert into jl: the eight of every registration, then the registration's
// id and its client time where they are written.
struct InsertColumns {
    bool registrationId = true;
    bool clientTime = false;

    QString statementText() const {
        const QStringList columns = registrationColumns(registrationId, clientTime);
        return QStringLiteral("insert into jl (%1) values (%2)")
            .arg(columns.join(u','), QStringList(columns.size(), QStringLiteral("?")).join(u','));
    }
};

void runInsert(Connection& c, const InsertColumns& columns, const RegistrationRecord& record,
               const QString& registrationId, const QDateTime& clientTime) {
    QSqlQuery& q = c.newStatement(columns.statementText());
    q.addBindValue(QVariant(static_cast<int>(record.dwid)));
    for (const QString* value : {&record.ip, &record.mac, &record.class_, &record.jsjbh,
                                 &record.name, &record.zdy1, &record.zdy2})
        q.addBindValue(QVariant(SqlSession::notNull(*value)));
    if (columns.registrationId)
        q.addBindValue(registrationId.isEmpty() ? QVariant(QMetaType::fromType<QString>())
                                                : QVariant(registrationId));
    if (columns.clientTime)
        q.addBindValue(c.session().timeValue(clientTime));
    c.exec(q);
    c.releaseStatement();
}

// The server's answer that a row with this registration's id is there already: an earlier try
// whose answer was lost wrote it. Told by the error code and the index it names, jl_djid (SQLite
// names the column, jl.djid).
bool isSameRegistrationAgain(const DatabaseError& error) {
    return error.cause() == DatabaseError::Cause::DuplicateKey &&
           (error.message().contains(QLatin1String("jl_djid")) ||
            error.message().contains(QLatin1String("jl.djid")));
}

// Said once per run: the table cannot keep a retry from writing twice.
void noteTableWithoutRegistrationId() {
    static std::atomic<bool> said{false};
    if (said.exchange(true))
        return;
    SystemLog::warning(QCoreApplication::translate(
        "RecordDatabase",
        "table jl has no column djid (made by an earlier labcard): registrations are written "
        "without their id, so a try repeated after a lost answer may write a second row; run "
        "labcard-admin upgrade as the database's owner"));
}

} // namespace

QStringList registrationColumns(bool withRegistrationId, bool withClientTime) {
    QStringList columns = {QStringLiteral("dwid"),  QStringLiteral("ip"),    QStringLiteral("mac"),
                           QStringLiteral("class"), QStringLiteral("jsjbh"), QStringLiteral("name"),
                           QStringLiteral("zdy1"),  QStringLiteral("zdy2")};
    if (withRegistrationId)
        columns << QStringLiteral("djid");
    if (withClientTime)
        columns << QStringLiteral("sj");
    return columns;
}

struct RecordDatabase::Impl {
    ConnectionSettings settings;
    // Both set while a connection is open. Jobs hold the connection shared, so a job that
    // finishes after its thread was given up still has it.
    std::unique_ptr<DatabaseThread> thread;
    std::shared_ptr<Connection> connection;
    QString lastStatement;
    QString lastConnectionFailure;
    bool lastConnectionFailureLasts = false;
    std::function<void(bool)> waitIndicator;
    ConnectionFailureNotice connectionFailureNotice;
    // Set while an action's bound is in force (RecordDatabase::ActionBound).
    std::optional<std::chrono::steady_clock::time_point> actionDeadline;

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
        if (actionDeadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                *actionDeadline - std::chrono::steady_clock::now());
            if (left <= std::chrono::milliseconds(0))
                throw ConnectionLost(QCoreApplication::translate(
                    "RecordDatabase", "the database did not answer within the action's time"));
            limit = std::min(limit, left);
        }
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
    // The box says only that the server cannot be reached; the driver's reason is for whoever
    // looks after the computers.
    SystemLog::warning(
        QCoreApplication::translate("RecordDatabase", "the database cannot be reached: %1")
            .arg(d->lastConnectionFailure));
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
    } catch (const Failure& failure) {
        d->lastConnectionFailure = failure.message();
        d->lastConnectionFailureLasts = connectionFailureLasts(failure.message(), d->settings.kind);
        return false;
    }
    d->lastConnectionFailure.clear();
    d->lastConnectionFailureLasts = false;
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
    InsertColumns columns;
    columns.clientTime = clientTime.isValid();
    d->lastStatement = columns.statementText();
    auto lastStatement = std::make_shared<QString>(d->lastStatement);
    d->onConnection(
        [columns, record, registrationId, clientTime, lastStatement](Connection& c) mutable {
            try {
                runInsert(c, columns, record, registrationId, clientTime);
                return;
            } catch (const ConnectionLost&) {
                throw;
            } catch (const StatementTimedOut&) {
                throw;
            } catch (const DatabaseError& error) {
                if (!registrationId.isEmpty() && isSameRegistrationAgain(error))
                    return;
                // A table made by an earlier labcard has no djid: the registration is written with
                // the columns it has, rather than lost. Only the catalogue can say so, whatever the
                // driver's text.
                if (c.tableHasRegistrationId() != false)
                    throw;
            }
            noteTableWithoutRegistrationId();
            columns.registrationId = false;
            *lastStatement = columns.statementText();
            if (!columns.clientTime) {
                runInsert(c, columns, record, registrationId, clientTime);
                return;
            }
            try {
                runInsert(c, columns, record, registrationId, clientTime);
            } catch (const ConnectionLost&) {
                throw;
            } catch (const StatementTimedOut&) {
                throw;
            } catch (const DatabaseError& refused) {
                // The earlier tables did not let the computers set sj either: the row then gets the
                // server's time of its delivery.
                columns.clientTime = false;
                *lastStatement = columns.statementText();
                runInsert(c, columns, record, registrationId, clientTime);
                SystemLog::warning(QCoreApplication::translate(
                                       "RecordDatabase",
                                       "a registration kept on this computer was written with the "
                                       "time of its delivery, as the server refused its own (%1)")
                                       .arg(refused.message()));
            }
        });
    d->lastStatement = *lastStatement;
}

void RecordDatabase::insertSessionEnd(const QString& registrationId, const QString& how,
                                      const QDateTime& clientTime) {
    const bool withTime = clientTime.isValid();
    d->lastStatement = withTime ? QStringLiteral("insert into jlend (djid,how,sj) values (?,?,?)")
                                : QStringLiteral("insert into jlend (djid,how) values (?,?)");
    d->onConnection(
        [text = d->lastStatement, registrationId, how, clientTime, withTime](Connection& c) {
            QSqlQuery& q = c.newStatement(text);
            q.addBindValue(registrationId);
            q.addBindValue(how);
            if (withTime)
                q.addBindValue(c.session().timeValue(clientTime));
            try {
                c.exec(q);
            } catch (const DatabaseError& error) {
                // An earlier try whose answer was lost wrote it: told by the index jlend_djid
                // (SQLite names the column, jlend.djid).
                if (error.cause() != DatabaseError::Cause::DuplicateKey ||
                    !(error.message().contains(QLatin1String("jlend_djid")) ||
                      error.message().contains(QLatin1String("jlend.djid"))))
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

QString RecordDatabase::lastConnectionFailure() const {
    return d->lastConnectionFailure;
}

std::chrono::milliseconds RecordDatabase::actionLimit() const {
    return d->connectLimit() + d->commandLimit();
}

bool RecordDatabase::lastConnectionFailureLasts() const {
    return d->lastConnectionFailureLasts;
}

RecordDatabase::ActionBound::ActionBound(RecordDatabase& database, std::chrono::milliseconds limit)
    : m_database(database), m_outer(database.d->actionDeadline) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    m_database.d->actionDeadline = m_outer ? std::min(*m_outer, deadline) : deadline;
}

RecordDatabase::ActionBound::~ActionBound() {
    m_database.d->actionDeadline = m_outer;
}

QString RecordDatabase::lastStatementText() const {
    return d->lastStatement;
}
