#pragma once

#include <sys/types.h>

#include <map>
#include <utility>
#include <vector>

namespace fb {

// The network connections a call to the client library opened: the sockets of this process
// that were not there before it (another thread connecting at the same moment may add one of
// its own). Shutting them down makes a call waiting on them return with a network error, as a
// broken connection would, also where the client library's own way of giving a call up does
// not reach it.
class OpenedSockets {
public:
    void before();
    void after();
    // From any thread. A descriptor that no longer holds the same socket is left alone.
    void cut() const;

private:
    std::map<ino_t, int> m_before;
    std::vector<std::pair<int, ino_t>> m_mine;
};

} // namespace fb
