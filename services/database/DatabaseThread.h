#pragma once

#include <chrono>
#include <functional>
#include <memory>

// A thread of its own for one database connection. Qt SQL connections belong to the thread that
// made them, so every job of one connection runs here, one at a time. The caller waits for each
// job with its own events flowing (windows keep painting) until the job is done or its time is up.
//
// A server or network that stops answering can keep a driver call from ever returning, and no
// driver can be relied on to give up by itself. A job that overruns its time is therefore given
// up: the caller goes on, and the thread takes no more jobs. Jobs must only touch what they hold
// shared ownership of, so that a job finishing long after its caller left touches nothing freed.
class DatabaseThread {
public:
    DatabaseThread();
    // Lets the thread run `cleanUp` and end. Waits at most `cleanUpLimit` for that; a thread that
    // takes longer (or was given up already) ends on its own whenever its driver call returns.
    ~DatabaseThread();
    DatabaseThread(const DatabaseThread&) = delete;
    DatabaseThread& operator=(const DatabaseThread&) = delete;

    // The last job, run on the thread when the object goes (also after the thread was given up,
    // once the stuck job has returned).
    void setCleanUp(std::function<void()> cleanUp, std::chrono::milliseconds cleanUpLimit);

    // Runs `job` on the thread and waits for it. Rethrows what the job threw. When `limit` passes
    // first, the thread is given up and ConnectionLost is thrown (at once for every later job).
    void run(std::function<void()> job, std::chrono::milliseconds limit);

    bool givenUp() const;

    // Threads still running a job that was given up (they end when their driver call returns).
    // The program's end must not pull a connection away from under one of them.
    static int stuckThreads();
    // Waits with events flowing until no thread is stuck any more or `limit` has passed.
    static bool waitForStuckThreads(std::chrono::milliseconds limit);

    struct Shared; // what the thread and this object share; the thread may outlive this object

private:
    std::shared_ptr<Shared> m_shared;
};
