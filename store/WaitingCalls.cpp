/*
 * Runs a database call on a thread of its own while the user-interface thread waits for it, and
 * tells the display how long the wait has lasted. run hands the call to the single Worker and
 * waits up to busyAfterMs for it. If the call is still running, it shows the wait cursor and
 * passes control to waitWithOffer. waitWithOffer polls the worker until the call ends, the user
 * gives it up, or a time limit is reached. Worker keeps only a pointer to the caller's function,
 * so run must not return while that call still runs. m_running and the file's g_waiting flag mark
 * a wait under way, and a nested call during one fails with busyText.
 */
#include "WaitingCalls.h"

#include "EndSignals.h"
#include "SurkError.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

// One thread that runs the calls, one at a time.
struct WaitingCalls::Worker {
    std::mutex m;
    std::condition_variable cv;
    // This is a pointer to the caller's std::function, not a copy, so it is valid only while the
    // caller of submit waits.
    const std::function<void()>* job = nullptr;
    // Starts true, so waiting or asking before any submit returns at once.
    bool done = true;
    bool stop = false;
    std::exception_ptr error;
    // Declared last, so the mutex, condition variable and flags are built before the thread starts
    // running loop().
    std::thread thread;

    Worker() : thread([this] { loop(); }) {}
    ~Worker() {
        {
            const std::lock_guard<std::mutex> lock(m);
            stop = true;
        }
        // stop is set under the lock, so loop cannot check its predicate and then miss this
        // wake-up.
        cv.notify_all();
        thread.join();
    }

    void loop() {
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            cv.wait(lock, [this] { return stop || job != nullptr; });
            // A pending job is taken before stop is honoured, so a stop wake-up runs any job left
            // first and only then ends the thread.
            if (!job)
                return;
            const std::function<void()>* j = std::exchange(job, nullptr);
            // The lock is released while the call runs, so waitFor, isDone and waitDone can take
            // it meanwhile.
            lock.unlock();
            std::exception_ptr e;
            try {
                (*j)();
            } catch (...) {
                e = std::current_exception();
            }
            lock.lock();
            // The call's outcome is published together with done under the lock, so a waiter that
            // sees done also sees this call's error.
            error = e;
            done = true;
            cv.notify_all();
        }
    }

    void submit(const std::function<void()>& f) {
        const std::lock_guard<std::mutex> lock(m);
        job = &f;
        done = false;
        // Clears the previous call's exception, so it cannot be rethrown for this one.
        error = nullptr;
        cv.notify_all();
    }
    bool waitFor(int ms) {
        std::unique_lock<std::mutex> lock(m);
        // Returns false when ms pass before the call is done.
        return cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done; });
    }
    void waitDone() {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [this] { return done; });
    }
    bool isDone() {
        const std::lock_guard<std::mutex> lock(m);
        return done;
    }
};

namespace {
// Set and cleared only by run on the owner thread; fb::isWaitingForServer reads it.
bool g_waiting = false;
}

WaitingCalls::WaitingCalls(WaitDisplay* display, const Timing& timing)
    : m_display(display), m_timing(timing), m_owner(QThread::currentThread()),
      m_worker(std::make_unique<Worker>()) {}

WaitingCalls::~WaitingCalls() = default;

QString WaitingCalls::busyText() {
    return QStringLiteral("Das Programm wartet noch auf den Datenbankserver. Bitte versuchen Sie es gleich noch "
                          "einmal.");
}

bool fb::isWaitingForServer() {
    return g_waiting;
}

void WaitingCalls::run(const std::function<void()>& call, const std::function<void()>& abort, const Call& what) {
    // Calls from other threads run synchronously where they are made and skip the worker, the
    // display and both flags.
    if (QThread::currentThread() != m_owner) {
        call();
        return;
    }
    // Only an event handled during a wait can get here: it must not use the connection the
    // waiting call holds.
    if (m_running)
        throw SurkError(busyText());
    m_running = true;
    g_waiting = true;
    // Clears both flags on every way out of run, including the rethrow below.
    struct Reset {
        WaitingCalls* self;
        ~Reset() {
            self->m_running = false;
            g_waiting = false;
        }
    } reset{this};

    Worker& w = *m_worker;
    w.submit(call);
    QElapsedTimer clock;
    clock.start();
    bool busyShown = false;
    // With the default busyAfterMs of 100, a call that takes 40 ms returns here unnoticed, and one
    // that takes 500 ms shows the cursor.
    if (!w.waitFor(m_timing.busyAfterMs)) {
        if (m_display) {
            m_display->busy(true);
            busyShown = true;
        }
        // Passes the time already waited, so every limit in waitWithOffer counts from submit and
        // not from here.
        waitWithOffer(w, abort, what.server, clock.elapsed());
    }
    if (busyShown)
        m_display->busy(false);
    if (w.error)
        std::rethrow_exception(w.error);
}

void WaitingCalls::waitWithOffer(Worker& w, const std::function<void()>& abort, const QString& server,
                                 qint64 startedMs) {
    QElapsedTimer clock;
    clock.start();
    const auto elapsed = [&] { return startedMs + clock.elapsed(); };
    bool aborted = false;
    bool abandon = false;
    bool offered = false;
    // Marks the first moment an end was seen. -1 means no end has been requested yet.
    qint64 endSeen = -1;
    const auto doAbort = [&] {
        if (!aborted && abort) {
            aborted = true;
            abort();
        }
    };
    // Whether the wait must end now, without the call's result.
    const auto mustGiveUp = [&] {
        if (abandon || elapsed() >= m_timing.giveUpAfterMs)
            return true;
        if (endRequested()) {
            if (endSeen < 0)
                endSeen = elapsed();
            // With endWithinMs 1000 and the end first seen at 5000 ms, the wait is given up at
            // 6000 ms.
            return elapsed() - endSeen >= m_timing.endWithinMs;
        }
        return false;
    };

    QEventLoop loop;
    QTimer poll;
    poll.setInterval(20);
    // The timer quits the nested loop every 20 ms, so the while loop rechecks the worker and the
    // limits.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop] { loop.quit(); });
    while (!aborted) {
        if (mustGiveUp()) {
            // A call that cannot be cut (a connection attempt) ends by its own time limit.
            doAbort();
            break;
        }
        // The offer is made once, only when an abort exists, and not once the program is ending.
        if (!offered && abort && m_display && elapsed() >= m_timing.offerAfterMs && !endRequested()) {
            offered = true;
            // The callback captures a local by reference; withdraw below is reached before the
            // function returns.
            m_display->offer(server, [&abandon] { abandon = true; });
            poll.start();
        }
        if (offered) {
            // The offer is a modal window: it alone takes input while the loop runs.
            loop.exec();
            if (w.isDone())
                break;
        } else if (w.waitFor(50)) {
            break;
        }
    }
    if (offered)
        m_display->withdraw();
    // After the connection has been cut the call returns at once.
    w.waitDone();
}
