// The thread each database connection runs on, without a database: jobs that block on a
// semaphore stand in for a driver call that does not come back. A job is done in time, its
// failure comes back to the caller, the caller's events flow while it waits, a job that overruns
// is given up (and the thread with it), and the clean-up runs at the end, also after a stuck job
// has returned at last; a forked child's jobs run on threads of its own.
#include "services/Failure.h"
#include "services/database/DatabaseThread.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <memory>

#ifdef Q_OS_UNIX
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace std::chrono_literals;

namespace {

// What a job shares with the test: it may outlive the test function's frame.
struct Gate {
    QSemaphore open;
    std::atomic<bool> ran{false};
    std::atomic<bool> cleanedUp{false};
};

} // namespace

class TestDatabaseThread : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { QVERIFY(DatabaseThread::waitForStuckThreads(10s)); }

    void jobsRunOneByOneOnTheirOwnThread() {
        DatabaseThread thread;
        auto first = std::make_shared<QThread*>(nullptr);
        auto second = std::make_shared<QThread*>(nullptr);
        thread.run([first] { *first = QThread::currentThread(); }, 5s);
        thread.run([second] { *second = QThread::currentThread(); }, 5s);
        QVERIFY(*first != nullptr);
        QVERIFY(*first != QThread::currentThread());
        QCOMPARE(*second, *first);
        QVERIFY(!thread.givenUp());
    }

    // What a job throws reaches the caller as it was thrown; the thread goes on serving.
    void failureReachesTheCaller_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("a failure with its message") << 0;
        QTest::newRow("a lost connection keeps its type") << 1;
    }
    void failureReachesTheCaller() {
        QFETCH(int, kind);
        DatabaseThread thread;
        try {
            thread.run(
                [kind] {
                    if (kind == 0)
                        throw Failure(QStringLiteral("the driver said no"));
                    throw ConnectionLost(QStringLiteral("the link broke"));
                },
                5s);
            QFAIL("nothing was thrown");
        } catch (const ConnectionLost& lost) {
            QCOMPARE(kind, 1);
            QCOMPARE(lost.message(), QStringLiteral("the link broke"));
        } catch (const Failure& failure) {
            QCOMPARE(kind, 0);
            QCOMPARE(failure.message(), QStringLiteral("the driver said no"));
        }
        QVERIFY(!thread.givenUp());
        auto gate = std::make_shared<Gate>();
        thread.run([gate] { gate->ran = true; }, 5s);
        QVERIFY(gate->ran);
    }

    // The job can only finish when the caller's own timer has fired: the wait lets events in.
    void callersEventsFlowWhileItWaits() {
        DatabaseThread thread;
        auto gate = std::make_shared<Gate>();
        QTimer::singleShot(20ms, [gate] { gate->open.release(); });
        thread.run([gate] { gate->ran = gate->open.tryAcquire(1, 10000); }, 10s);
        QVERIFY(gate->ran);
    }

    // A job that overruns its limit is given up: the caller goes on with ConnectionLost, the
    // thread takes no more jobs and counts as stuck until the job returns at last.
    void overrunGivesTheThreadUp() {
        const int stuckBefore = DatabaseThread::stuckThreads();
        auto gate = std::make_shared<Gate>();
        {
            DatabaseThread thread;
            thread.setCleanUp([gate] { gate->cleanedUp = true; }, 5s);
            QVERIFY_THROWS_EXCEPTION(ConnectionLost,
                                     thread.run([gate] { gate->open.acquire(); }, 50ms));
            QVERIFY(thread.givenUp());
            QCOMPARE(DatabaseThread::stuckThreads(), stuckBefore + 1);
            auto late = std::make_shared<Gate>();
            QVERIFY_THROWS_EXCEPTION(ConnectionLost, thread.run([late] { late->ran = true; }, 5s));
            QVERIFY(!late->ran);
        }
        // The object is gone; the thread is still in its job.
        QCOMPARE(DatabaseThread::stuckThreads(), stuckBefore + 1);
        QVERIFY(!gate->cleanedUp);
        gate->open.release();
        QVERIFY(DatabaseThread::waitForStuckThreads(10s));
        QCOMPARE(DatabaseThread::stuckThreads(), stuckBefore);
        QTRY_VERIFY(gate->cleanedUp);
    }

    // The clean-up runs when the object goes; one that takes longer than its limit leaves the
    // thread stuck rather than holding the caller.
    void cleanUpAtTheEnd_data() {
        QTest::addColumn<bool>("overruns");
        QTest::newRow("in time") << false;
        QTest::newRow("past its limit") << true;
    }
    void cleanUpAtTheEnd() {
        QFETCH(bool, overruns);
        const int stuckBefore = DatabaseThread::stuckThreads();
        auto gate = std::make_shared<Gate>();
        {
            DatabaseThread thread;
            thread.run([gate] { gate->ran = true; }, 5s);
            thread.setCleanUp(
                [gate, overruns] {
                    if (overruns)
                        gate->open.acquire();
                    gate->cleanedUp = true;
                },
                overruns ? 50ms : 10s);
        }
        if (!overruns) {
            QVERIFY(gate->cleanedUp);
            QCOMPARE(DatabaseThread::stuckThreads(), stuckBefore);
            return;
        }
        QVERIFY(!gate->cleanedUp);
        QCOMPARE(DatabaseThread::stuckThreads(), stuckBefore + 1);
        gate->open.release();
        QVERIFY(DatabaseThread::waitForStuckThreads(10s));
        QVERIFY(gate->cleanedUp);
    }

#ifdef Q_OS_UNIX
    // A process forked from one whose threads have served connections (two deliverers of the
    // offline queue in a test, say): the child has none of those threads, yet its jobs run, and
    // a thread stuck in its parent is not counted as stuck in it.
    void childOfAForkServesItsOwnJobs() {
        auto gate = std::make_shared<Gate>();
        DatabaseThread stuck;
        QVERIFY_THROWS_EXCEPTION(ConnectionLost, stuck.run([gate] { gate->open.acquire(); }, 50ms));
        { // and an idle serving thread, waiting for the next connection
            DatabaseThread used;
            used.run([] {}, 5s);
        }
        QThread::msleep(20); // (the pool takes the thread back just after its job has ended)
        const pid_t child = ::fork();
        if (child == 0) {
            int code = 0;
            try {
                DatabaseThread thread;
                auto ran = std::make_shared<Gate>();
                thread.run([ran] { ran->ran = true; }, 5s);
                if (!ran->ran)
                    code = 1;
                else if (DatabaseThread::stuckThreads() != 0)
                    code = 2;
            } catch (...) {
                code = 3;
            }
            ::_exit(code);
        }
        QVERIFY(child > 0);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        gate->open.release();
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }
#endif
};

QTEST_GUILESS_MAIN(TestDatabaseThread)
#include "tst_database_thread.moc"
