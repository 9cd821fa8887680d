/*
 * Turns the three end signals into a Qt signal through a self-pipe. The async handler onSignal
 * only sets g_requested and writes the signal number into one end of a socket pair. A
 * QSocketNotifier on the other end lets readPipe emit received() from the event loop. The write
 * end reaches the handler through the file-scope g_writeFd, which the constructor sets and the
 * destructor clears. A detached thread unblocks the signals and only pauses, so once
 * blockInThisProcess has blocked them in every other thread, that thread alone takes them.
 */
#include "EndSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kSignals[EndSignals::kSignalCount] = {SIGTERM, SIGINT, SIGHUP};

volatile std::sig_atomic_t g_requested = 0;
int g_writeFd = -1;

void onSignal(int signalNumber) {
    // write() may change errno, and the interrupted code may still be reading its own errno, so
    // the handler restores it.
    const int savedErrno = errno;
    g_requested = 1;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    if (g_writeFd >= 0) {
        // The write end was made non-blocking, so a full pipe drops the byte instead of hanging
        // the handler; g_requested is set either way.
        [[maybe_unused]] const ssize_t n = ::write(g_writeFd, &byte, 1);
    }
    errno = savedErrno;
}

sigset_t endSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kSignals)
        sigaddset(&set, s);
    return set;
}

// The one thread that takes the signals when the others block them: it only waits.
void* takeSignals(void*) {
    const sigset_t set = endSignalSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    for (;;)
        ::pause();
    return nullptr;
}

void startSignalThread() {
    // The static initialiser starts the thread once per process, however many instances are built.
    static const bool started = [] {
        pthread_t thread;
        if (pthread_create(&thread, nullptr, takeSignals, nullptr) != 0)
            return false;
        pthread_detach(thread);
        return true;
    }();
    (void)started;
}

} // namespace

void EndSignals::blockInThisProcess() {
    const sigset_t set = endSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool endRequested() {
    return g_requested != 0;
}

EndSignals::EndSignals(QObject* parent) : QObject(parent) {
    // On failure the descriptors stay -1 and m_notifier stays null, so install() finds g_writeFd <
    // 0 and the destructor restores nothing.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_fds) != 0)
        return;
    ::fcntl(m_fds[0], F_SETFL, ::fcntl(m_fds[0], F_GETFL) | O_NONBLOCK);
    g_writeFd = m_fds[0];
    m_notifier = new QSocketNotifier(m_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EndSignals::readPipe);
    // The former dispositions are saved before install() overwrites them, so the destructor can
    // put them back.
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], nullptr, &m_previous[i]);
    install();
    startSignalThread();
}

EndSignals::~EndSignals() {
    // m_notifier is set only when the socket pair was made, so handlers are restored only when
    // this instance installed them.
    if (m_notifier)
        for (int i = 0; i < kSignalCount; ++i)
            ::sigaction(kSignals[i], &m_previous[i], nullptr);
    // Cleared before the descriptors are closed, so a signal arriving afterwards writes nothing.
    g_writeFd = -1;
    delete m_notifier;
    for (int fd : m_fds)
        if (fd >= 0)
            ::close(fd);
}

void EndSignals::install() {
    if (g_writeFd < 0)
        return;
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : kSignals)
        ::sigaction(s, &sa, nullptr);
}

void EndSignals::readPipe() {
    unsigned char byte = 0;
    if (::read(m_fds[1], &byte, 1) == 1)
        Q_EMIT received(byte);
}
