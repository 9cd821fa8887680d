#pragma once

#include "FbApi.h"

#include <QString>
#include <functional>
#include <memory>

class QThread;

// How the program shows that it waits for the database server. The window implements it.
class WaitDisplay {
public:
    virtual ~WaitDisplay() = default;
    // A call has waited a moment: show that the program is busy (wait cursor) until
    // busy(false).
    virtual void busy(bool on) = 0;
    // A call has waited several seconds: offer to give the wait up. The offer stays until
    // withdraw(); abandon() gives the wait up (the connection is cut, the call fails with
    // ConnectionLostError, and the program reconnects on the next command).
    virtual void offer(const QString& server, const std::function<void()>& abandon) = 0;
    virtual void withdraw() = 0;
};

// When a call waiting for the server shows it, offers to give up, and is given up.
struct WaitTiming {
    int busyAfterMs = 100;
    int offerAfterMs = 3000;
    int giveUpAfterMs = 120000;
    int endWithinMs = 1000;
};

// The program's way of waiting for a database server: a call runs on a thread of its own while
// the user-interface thread waits for it. A call that ends within a moment is not noticed; a
// longer one shows the wait cursor (the user-interface thread handles no events meanwhile);
// after a few seconds the display offers to give it up. While the offer is shown, events are
// handled again (the window repaints), but only the display's own window takes input (it is
// modal); a database call that such an event would make fails with busyText().
//
// Once the program is asked to end (endRequested), a call still waiting is given up after
// endWithinMs, and so is every call after giveUpAfterMs.
class WaitingCalls : public fb::CallWaiter {
public:
    using Timing = WaitTiming;

    // To be made on the user-interface thread; calls from other threads run where they are made.
    explicit WaitingCalls(WaitDisplay* display, const Timing& timing = Timing());
    ~WaitingCalls() override;
    WaitingCalls(const WaitingCalls&) = delete;
    WaitingCalls& operator=(const WaitingCalls&) = delete;

    void run(const std::function<void()>& call, const std::function<void()>& abort, const Call& what) override;

    // The text of the error when a call is made while another one still waits (only events
    // handled during a wait can try that).
    static QString busyText();

private:
    struct Worker;
    void waitWithOffer(Worker& w, const std::function<void()>& abort, const QString& server, qint64 startedMs);

    WaitDisplay* m_display;
    Timing m_timing;
    QThread* m_owner;
    std::unique_ptr<Worker> m_worker;
    bool m_running = false;
};
