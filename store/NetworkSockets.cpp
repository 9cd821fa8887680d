/*
 * Finds the IPv4 and IPv6 sockets a call opened by comparing this process's descriptors before and
 * after the call, and shuts them down on request. before, the call, then after run in that order;
 * cut may follow from another thread.
 */
#include "NetworkSockets.h"

#include <QByteArray>

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace fb {

namespace {

// The network connections of this process, by the inode of their socket.
std::map<ino_t, int> networkSockets() {
    std::map<ino_t, int> found;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return found;
    while (const dirent* entry = ::readdir(dir)) {
        bool ok = false;
        const int fd = QByteArray(entry->d_name).toInt(&ok);
        struct stat st {};
        // The descriptor opendir holds is skipped, and names that are not numbers fail toInt.
        if (!ok || fd == ::dirfd(dir) || ::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode))
            continue;
        int domain = 0;
        socklen_t length = sizeof domain;
        if (::getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &length) == 0 &&
            (domain == AF_INET || domain == AF_INET6))
            found.emplace(st.st_ino, fd);
    }
    ::closedir(dir);
    return found;
}

} // namespace

void OpenedSockets::before() {
    m_before = networkSockets();
}

void OpenedSockets::after() {
    for (const auto& [inode, fd] : networkSockets())
        if (!m_before.count(inode))
            m_mine.emplace_back(fd, inode);
    m_before.clear();
}

void OpenedSockets::cut() const {
    for (const auto& [fd, inode] : m_mine) {
        struct stat st {};
        // The inode is compared again because the number may have been reused for another file
        // since after ran.
        if (::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode) && st.st_ino == inode)
            ::shutdown(fd, SHUT_RDWR);
    }
}

} // namespace fb
