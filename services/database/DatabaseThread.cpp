#include "services/database/DatabaseThread.h"

#include "services/Failure.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMutex>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWaitCondition>
#include <atomic>
#include <deque>
#include <exception>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

std::atomic<int> g_stuckThreads{0};

// One job and how it ended, shared by the thread and the caller waiting for it.
struct Call {
    std::function<void()> job;
    QMutex mutex;
    bool done = false;
    std::exception_ptr failure;
    QEventLoop* waiter = nullptr; // set while the caller waits; cleared before it stops waiting
};

// Waits with events flowing until `call` is done or `deadline` has passed. True when done.
bool waitFor(const std::shared_ptr<Call>& call, QDeadlineTimer deadline) {
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    while (true) {
        {
            QMutexLocker lock(&call->mutex);
            if (call->done || deadline.hasExpired()) {
                call->waiter = nullptr;
                return call->done;
            }
            call->waiter = &loop;
        }
        timer.start(std::chrono::milliseconds(std::max<qint64>(1, deadline.remainingTime())));
        // A loop told to quit by the program's end comes back early; the wait goes on until the
        // job is done or its time is up.
        loop.exec();
    }
}

} // namespace

struct DatabaseThread::Shared {
    QMutex mutex;
    QWaitCondition wake;
    QWaitCondition finished;
    std::deque<std::shared_ptr<Call>> calls;
    std::function<void()> cleanUp;
    std::chrono::milliseconds cleanUpLimit{0};
    bool quit = false;
    bool ended = false;
    std::atomic<bool> givenUp{false};
    std::atomic<bool> countedStuck{false};

    void serve() {
        while (true) {
            std::shared_ptr<Call> call;
            {
                QMutexLocker lock(&mutex);
                while (!quit && calls.empty())
                    wake.wait(&mutex);
                if (calls.empty())
                    break;
                call = std::move(calls.front());
                calls.pop_front();
            }
            std::exception_ptr failure;
            try {
                call->job();
            } catch (...) {
                failure = std::current_exception();
            }
            QMutexLocker lock(&call->mutex);
            call->done = true;
            call->failure = failure;
            if (QEventLoop* loop = call->waiter)
                QMetaObject::invokeMethod(loop, &QEventLoop::quit, Qt::QueuedConnection);
        }
        std::function<void()> last;
        {
            QMutexLocker lock(&mutex);
            last = std::move(cleanUp);
        }
        if (last) {
            try {
                last();
            } catch (...) {
                // Closing a connection at its end has no one left to report to.
            }
        }
        QMutexLocker lock(&mutex);
        ended = true;
        finished.wakeAll();
    }
};

namespace {

QThreadPool* newServingThreads() {
    auto* threads = new QThreadPool;
    threads->setExpiryTimeout(-1);
    threads->setMaxThreadCount(1024); // one per connection open or stuck at a time
    return threads;
}

// The threads that serve connections. They are kept for the program's whole life and never end
// while it runs: a thread ending after it has thrown (as the drivers' failures are) leaves the
// MinGW runtime's thread-key lock held, and the program then hangs in its own end. The pool is
// never destroyed either, so the end never waits for a thread still stuck in a driver call.
QThreadPool& servingThreads() {
#ifdef Q_OS_UNIX
    // A child of fork() has only the thread that forked: its parent's pool would hand a job to
    // an idle thread that is not there, and the job would never run. The child gets a pool of
    // its own, and none of its parent's stuck threads.
    static QMutex mutex;
    static QThreadPool* pool = nullptr;
    static pid_t owner = 0;
    const QMutexLocker lock(&mutex);
    if (owner != ::getpid()) {
        if (pool)
            g_stuckThreads = 0;
        pool = newServingThreads();
        owner = ::getpid();
    }
    return *pool;
#else
    static QThreadPool* const pool = newServingThreads();
    return *pool;
#endif
}

} // namespace

DatabaseThread::DatabaseThread() : m_shared(std::make_shared<Shared>()) {
    // The job holds the shared part itself, so it may outlive this object.
    servingThreads().start([shared = m_shared] {
        shared->serve();
        if (shared->countedStuck)
            --g_stuckThreads;
    });
}

DatabaseThread::~DatabaseThread() {
    QMutexLocker lock(&m_shared->mutex);
    m_shared->quit = true;
    m_shared->wake.wakeAll();
    const QDeadlineTimer deadline(m_shared->cleanUpLimit);
    while (!m_shared->givenUp && !m_shared->ended &&
           m_shared->finished.wait(&m_shared->mutex, deadline)) {
    }
    if (!m_shared->givenUp && !m_shared->ended) {
        m_shared->countedStuck = true;
        ++g_stuckThreads;
    }
}

void DatabaseThread::setCleanUp(std::function<void()> cleanUp,
                                std::chrono::milliseconds cleanUpLimit) {
    QMutexLocker lock(&m_shared->mutex);
    m_shared->cleanUp = std::move(cleanUp);
    m_shared->cleanUpLimit = cleanUpLimit;
}

void DatabaseThread::run(std::function<void()> job, std::chrono::milliseconds limit) {
    if (m_shared->givenUp)
        throw ConnectionLost(QCoreApplication::translate(
            "DatabaseThread", "the connection was given up after a time-out"));
    auto call = std::make_shared<Call>();
    call->job = std::move(job);
    const QDeadlineTimer deadline(limit);
    {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->calls.push_back(call);
        m_shared->wake.wakeAll();
    }
    if (!waitFor(call, deadline)) {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->givenUp = true;
        if (!m_shared->ended && !m_shared->countedStuck.exchange(true))
            ++g_stuckThreads;
        throw ConnectionLost(QCoreApplication::translate("DatabaseThread",
                                                         "the database did not answer within %1 ms")
                                 .arg(limit.count()));
    }
    if (call->failure)
        std::rethrow_exception(call->failure);
}

bool DatabaseThread::givenUp() const {
    return m_shared->givenUp;
}

int DatabaseThread::stuckThreads() {
    return g_stuckThreads;
}

bool DatabaseThread::waitForStuckThreads(std::chrono::milliseconds limit) {
    const QDeadlineTimer deadline(limit);
    while (g_stuckThreads > 0 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return g_stuckThreads == 0;
}
