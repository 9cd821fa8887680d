#pragma once

#include <QObject>

#include <csignal>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (logout, shutdown, Ctrl+C, a closed terminal) into the Qt
// signal received(), delivered by the event loop, so the program can end cleanly: the handler
// itself only writes the signal's number into a pipe. Handlers are installed by the
// constructor and the former ones restored by the destructor.
//
// A signal interrupts whichever thread it is delivered to, and the embedded database engine
// does not survive that in its own threads (detaching then never ends). So the program blocks
// the signals first thing (blockInThisProcess), every thread inherits that, and one thread of
// this class's own, which does nothing else, takes them.
class EndSignals : public QObject {
    Q_OBJECT
public:
    explicit EndSignals(QObject* parent = nullptr);
    ~EndSignals() override;

    // Blocks the signals in the calling thread and so in every thread it starts later; call
    // it before any other thread exists.
    static void blockInThisProcess();

    // Installs the handlers again (a library loaded later may have put its own in place).
    void install();

    static constexpr int kSignalCount = 3;

Q_SIGNALS:
    void received(int signalNumber);

private:
    void readPipe();

    int m_fds[2] = {-1, -1};
    // What the signals did before, restored by the destructor.
    struct sigaction m_previous[kSignalCount] = {};
    QSocketNotifier* m_notifier = nullptr;
};

// True once one of the signals has arrived; long waits check it to end early.
bool endRequested();
