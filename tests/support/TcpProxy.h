#pragma once

// A TCP relay between the program and a test server, for network faults the server itself
// cannot make: holdReplies() keeps what the server sends from reaching the program (the
// server has done the work, the answer is lost on the way); dropNextReply() takes the next
// answer and then cuts the connection, as a network that fails at that moment does.

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

class TcpProxy {
public:
    explicit TcpProxy(int targetPort) : m_target(targetPort) {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(m_listen, 16) != 0 || ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            throw std::runtime_error("proxy: cannot listen");
        m_port = ntohs(a.sin_port);
        m_accept = std::thread([this] { acceptLoop(); });
    }
    ~TcpProxy() {
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        ::close(m_listen);
        m_accept.join();
        for (Relay& r : m_relays)
            r.thread.join();
    }
    TcpProxy(const TcpProxy&) = delete;
    TcpProxy& operator=(const TcpProxy&) = delete;

    int port() const { return m_port; }
    void holdReplies(bool hold) { m_hold = hold; }
    // The next bytes the server sends (the answer to what the program sent last, a commit's
    // say) are taken; once the server has sent nothing more for a moment, the connection is
    // cut. cancelDrop() withdraws a drop that has not begun.
    void dropNextReply() { m_drop = true; }
    void cancelDrop() { m_drop = false; }
    // Answers taken so far.
    int repliesDropped() const { return m_dropped; }

private:
    void acceptLoop() {
        for (;;) {
            const int client = ::accept(m_listen, nullptr, nullptr);
            if (client < 0)
                return;
            const int server = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(static_cast<uint16_t>(m_target));
            if (::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                ::close(client);
                ::close(server);
                continue;
            }
            // Relays of connections that have ended go first: a long run makes many.
            for (auto it = m_relays.begin(); it != m_relays.end();) {
                if (*it->done) {
                    it->thread.join();
                    it = m_relays.erase(it);
                } else {
                    ++it;
                }
            }
            auto done = std::make_shared<std::atomic<bool>>(false);
            m_relays.push_back(Relay{std::thread([this, client, server, done] {
                                         relay(client, server);
                                         *done = true;
                                     }),
                                     done});
        }
    }

    // Copies both ways until one side closes; while replies are held, the server's bytes stay
    // unread.
    void relay(int client, int server) {
        using Clock = std::chrono::steady_clock;
        char buf[16384];
        bool taking = false; // an answer is being dropped
        Clock::time_point lastTaken;
        for (;;) {
            pollfd fds[2] = {{client, POLLIN, 0}, {server, static_cast<short>(m_hold ? 0 : POLLIN), 0}};
            if (m_stop || ::poll(fds, 2, 20) < 0)
                break;
            if (taking && Clock::now() - lastTaken >= std::chrono::milliseconds(150)) {
                m_drop = false;
                ++m_dropped;
                break;
            }
            bool closed = false;
            for (int i = 0; i < 2 && !closed; ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
                if (n > 0 && i == 1 && (taking || m_drop)) {
                    taking = true;
                    lastTaken = Clock::now();
                    continue;
                }
                if (n <= 0 || ::write(i == 0 ? server : client, buf, static_cast<size_t>(n)) != n)
                    closed = true;
            }
            if (closed)
                break;
        }
        ::close(client);
        ::close(server);
    }

    int m_target;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_hold{false};
    std::atomic<bool> m_drop{false};
    std::atomic<int> m_dropped{0};
    std::atomic<bool> m_stop{false};
    struct Relay {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::thread m_accept;
    std::vector<Relay> m_relays;
};
